/*
 * Filters each key press on a hexadecimal byte editor. Editing and cursor keys, and Ctrl+A or
 * Ctrl+C, reach QTextEdit as usual, and Ctrl+V is swallowed. Any other key must carry exactly one
 * hex digit as its text, or it is refused with a translated error box. Accepted digits go through
 * insertHexDigit, which adds a separating space once a pair is complete.
 */
#include "actioneditors/ovtextedit.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextCursor>

#include "ovlibrary/ui/custommessagebox.h"
#include "OVCommon/src/language/languageutilities.h"

namespace {

// Keys that edit or move as in any text edit.
bool isEditingKey(int key)
{
    switch (key) {
    case Qt::Key_Tab: case Qt::Key_Backspace: case Qt::Key_Insert: case Qt::Key_Delete:
    case Qt::Key_Pause: case Qt::Key_Home: case Qt::Key_End: case Qt::Key_Left:
    case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down: case Qt::Key_PageUp:
    case Qt::Key_PageDown: case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta:
    case Qt::Key_Alt: case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock:
    case Qt::Key_Menu:
        return true;
    default:
        return false;
    }
}

bool isHexDigit(const QString &text)
{
    static const QRegularExpression digit(QStringLiteral("\\A[0-9a-fA-F]\\z"));
    return digit.match(text).hasMatch();
}

void showFormatError()
{
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    CustomMessageBox::showError(
        language, nullptr, language->getTranslation(QStringLiteral("Error"), QStringLiteral("错误"), QString()),
        language->getTranslation(QStringLiteral("PleaseEnterCorrectFormat"),
                                 QStringLiteral("请输入正确的格式 0-9 a-f A-F 例如01 0a 0F"), QString()),
        QMessageBox::Ok, QMessageBox::NoButton);
}

} // namespace

OVTextEdit::OVTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
}

void OVTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Checked before any modifier test, so Ctrl or Shift with an arrow, Home or End still moves or
    // selects.
    if (isEditingKey(event->key())) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    // Matches only Ctrl on its own; Ctrl with other modifiers, or with other keys, falls through
    // to the digit check below.
    if (event->modifiers() == Qt::ControlModifier) {
        if (event->key() == Qt::Key_A || event->key() == Qt::Key_C)
            QTextEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_A || event->key() == Qt::Key_C || event->key() == Qt::Key_V)
            return;
    }
    // A key with no text, such as a function key not in the list, also fails the single-character
    // match and raises the box.
    if (!isHexDigit(event->text())) {
        event->ignore();
        showFormatError();
        return;
    }
    insertHexDigit(event->text());
    event->accept();
}

// Pairs are judged at the end of the whole text, wherever the cursor is.
void OVTextEdit::insertHexDigit(const QString &digit)
{
    const QString text = toPlainText();
    const qsizetype n = text.size();
    // Example: "ab" (n 2) inserts " c" to give "ab c"; "ab c" (n 4, space two back) inserts a
    // plain "d" to give "ab cd"; "a" inserts a plain "b".
    const bool startsPair = n == 2 || (n >= 3 && text.at(n - 2) != QLatin1Char(' '));
    QTextCursor cursor = textCursor();
    cursor.insertText(startsPair ? QStringLiteral(" ") + digit : digit);
    setTextCursor(cursor);
}
