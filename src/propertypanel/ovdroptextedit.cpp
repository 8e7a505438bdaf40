#include "propertypanel/ovdroptextedit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>

#include "keyslot/ovbuiltinactionsettings.h"

namespace {

// The first line that holds a path: a file manager's copy of several files
// gives one a line, and no path holds a line break of its own.
QString singleLine(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    for (const QString &line : text.split(lineBreak, Qt::SkipEmptyParts)) {
        const QString path = OVBuiltInActionSettings::trimmedPath(line);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

} // namespace

// Tab moves on to the next box, as from any one-line box.
OVDropTextEdit::OVDropTextEdit(QWidget *parent) : QTextEdit(parent)
{
    setTabChangesFocus(true);
}

void OVDropTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// Only the text is taken, on one line: formatting has no place in a path.
void OVDropTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    QMimeData line;
    line.setText(singleLine(source->text()));
    QTextEdit::insertFromMimeData(&line);
}

void OVDropTextEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        event->ignore();
    else
        event->acceptProposedAction();
}

// Only "file:///..." texts naming something that exists are taken; an
// executable or a link is replaced by its canonical target.
void OVDropTextEdit::dropEvent(QDropEvent *event)
{
    const QString prefix = QStringLiteral("file:///");
    const QString text = singleLine(event->mimeData()->text());
    if (event->source() == this || !text.startsWith(prefix)) {
        event->ignore();
        return;
    }
    const QString path = text.mid(prefix.size() - 1);
    const QFileInfo info(path);
    if (!info.exists()) {
        event->ignore();
        return;
    }
    const bool resolve = (info.isFile() && info.isExecutable()) || info.isSymLink();
    setPlainText(resolve ? info.canonicalFilePath() : path);
    event->acceptProposedAction();
}
