// Hexadecimal byte entry of the network data box, typed key by key, and
// text that arrives otherwise.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWindow>

#include "ovlibrary/ui/custommessagebox.h"
#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include "actioneditors/ovtextedit.h"
#include "menuanswer.h"

namespace {

// One typed key: a character, or <BS>, <Ret>, <Left>, <C-a>, <C-c>, <C-v>.
void type(QWidget *widget, const QString &key)
{
    // Tokens are matched whole, so only the five named forms are special. A "<C-…>" token sends
    // the character at index 3 with Control held, so "<C-a>" sends 'a' with Control. Any other
    // string sends only its first character as Latin-1.
    if (key == "<BS>")
        QTest::keyClick(widget, Qt::Key_Backspace);
    else if (key == "<Ret>")
        QTest::keyClick(widget, Qt::Key_Return);
    else if (key == "<Left>")
        QTest::keyClick(widget, Qt::Key_Left);
    else if (key.startsWith("<C-"))
        QTest::keyClick(widget, key.at(3).toLatin1(), Qt::ControlModifier);
    else
        QTest::keyClick(widget, key.at(0).toLatin1());
}

// Stored as an int in the data column of textNotTypedStaysAsGiven, so each row picks one of the
// two ways.
enum Arrival { ContextMenuPaste, Drop };

// The separator counts as an entry, so the index matches the position in the list of texts that
// MenuAnswer records. It is also the entry MenuAnswer picks.
constexpr int kPasteEntry = 5; // Undo, Redo, separator, Cut, Copy, Paste

// A right click as the window system delivers it, so that Qt sends the
// context menu event.
void rightClick(OVTextEdit *edit)
{
    // The click aims at the viewport's centre, mapped into the top-level window. QTest::mouseClick
    // on a QWindow takes window coordinates.
    QWidget *viewport = edit->viewport();
    QTest::mouseClick(edit->window()->windowHandle(), Qt::RightButton, {},
                      viewport->mapTo(edit->window(), viewport->rect().center()));
}

// A drop comes after the drag entered.
void drop(OVTextEdit *edit, const QString &text)
{
    // Both events hold only a pointer to this QMimeData, so it must outlive both sendEvent calls;
    // function scope gives that.
    QMimeData data;
    data.setText(text);
    const QPoint at(5, 5);
    // Both events go straight to the viewport with the same point and CopyAction, so no platform
    // drag loop runs.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit->viewport(), &dropped);
}

} // namespace

// A single responder, installed once in initTestCase, feeds m_errors for every test. cleanup
// zeroes it, so each test function and data row counts only its own refusals.
class TestOVTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void typing_data();
    void typing();
    void selectAllAndCopy();
    void textNotTypedStaysAsGiven_data();
    void textNotTypedStaysAsGiven();

private:
    // Count of Critical message boxes whose text names the allowed digits. Each refused key adds
    // one.
    int m_errors = 0;
};

void TestOVTextEdit::initTestCase()
{
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    // The responder below matches on the message text, so the language is pinned to English for
    // the whole run.
    language->setLanguageString("en");
    // The responder answers Ok at once, so no modal box ever blocks a key click. Boxes of another
    // icon or text are answered too, but not counted.
    CustomMessageBox::setResponder([this](QMessageBox::Icon icon, const QString &, const QString &text) {
        if (icon == QMessageBox::Critical && text.contains("0-9 a-f A-F"))
            ++m_errors;
        return QMessageBox::Ok;
    });
}

void TestOVTextEdit::cleanup()
{
    // Needed because the responder keeps adding to the same counter across functions and data
    // rows.
    m_errors = 0;
}

void TestOVTextEdit::typing_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("errors");
    QTest::newRow("pairs") << "" << QStringList{"0", "a", "0", "F"} << "0a 0F" << 0;
    // After "12" the text ends in two digits, so '3' gets a space first. The same happens before
    // '5', which ends alone.
    QTest::newRow("odd count") << "" << QStringList{"1", "2", "3", "4", "5"} << "12 34 5" << 0;
    QTest::newRow("G refused") << "" << QStringList{"G"} << "" << 1;
    QTest::newRow("g refused") << "" << QStringList{"g"} << "" << 1;
    QTest::newRow("f taken") << "" << QStringList{"f"} << "f" << 0;
    QTest::newRow("third digit") << "ab" << QStringList{"c"} << "ab c" << 0;
    QTest::newRow("fourth digit") << "ab c" << QStringList{"d"} << "ab cd" << 0;
    QTest::newRow("fifth digit") << "ab cd" << QStringList{"e"} << "ab cd e" << 0;
    // Each refused key counts once, so the space and Return give two errors and leave the text as
    // it was.
    QTest::newRow("space and Return refused") << "ab" << QStringList{" ", "<Ret>"} << "ab" << 2;
    // typing() puts "zz" on the clipboard first. A paste would change the text or raise a refusal;
    // this row expects neither.
    QTest::newRow("paste by key does nothing") << "ab" << QStringList{"<C-v>"} << "ab" << 0;
    // Backspace leaves "ab c", which ends in a single digit after a space, so 'e' joins it without
    // a space. Nothing earlier is regrouped.
    QTest::newRow("no regrouping after a deletion") << "ab cd" << QStringList{"<BS>", "e"}
                                                    << "ab ce" << 0;
    // The grouping looks at the end of the text, not at the cursor.
    QTest::newRow("digit inside the text") << "ab" << QStringList{"<Left>", "c"} << "a cb" << 0;
}

void TestOVTextEdit::typing()
{
    QFETCH(QString, start);
    QFETCH(QStringList, keys);
    QFETCH(QString, result);
    QFETCH(int, errors);
    // "zz" is not hex, so any paste by key would show up in the row's result or error count.
    QApplication::clipboard()->setText("zz");
    OVTextEdit edit;
    edit.setPlainText(start);
    // The keys then go in as if typed after the given text. The "<Left>" row relies on starting
    // from the end.
    edit.moveCursor(QTextCursor::End);
    for (const QString &key : keys)
        type(&edit, key);
    QCOMPARE(edit.toPlainText(), result);
    QCOMPARE(m_errors, errors);
}

void TestOVTextEdit::selectAllAndCopy()
{
    OVTextEdit edit;
    edit.setPlainText("0a 0f");
    type(&edit, "<C-a>");
    type(&edit, "<C-c>");
    // Ctrl+A and Ctrl+C keep their usual actions, and neither counts as a refused character.
    QCOMPARE(edit.textCursor().selectedText(), QString("0a 0f"));
    QCOMPARE(QApplication::clipboard()->text(), QString("0a 0f"));
    QCOMPARE(m_errors, 0);
}

void TestOVTextEdit::textNotTypedStaysAsGiven_data()
{
    QTest::addColumn<int>("arrival");
    QTest::newRow("pasted through the context menu") << int(ContextMenuPaste);
    QTest::newRow("dropped") << int(Drop);
}

// No key rule applies: neither refused characters nor regrouping.
void TestOVTextEdit::textNotTypedStaysAsGiven()
{
    QFETCH(int, arrival);
    // Letters outside hex, a comma, stray spaces and ungrouped digits: any key rule applied here
    // would change the text or count an error.
    const QString given = QStringLiteral("Zz 1 ,0a0F");
    OVTextEdit edit;
    edit.resize(200, 80);
    // The context-menu row needs a shown window, because rightClick sends through its window
    // handle.
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    if (arrival == ContextMenuPaste) {
        QApplication::clipboard()->setText(given);
        // The text edit's menu does not run modally: wait for the pick.
        MenuAnswer answer(kPasteEntry);
        rightClick(&edit);
        QTRY_COMPARE(answer.shown.size(), 1);
        const QStringList menu = answer.shown.first().texts;
        // value() gives an empty string past the end, so a short menu fails here instead of
        // crashing. The message lists every entry joined with '|'.
        QVERIFY2(menu.value(kPasteEntry).startsWith("&Paste"), qPrintable(menu.join('|')));
        // The paste lands only after the menu's pick is handled, so the text is polled too.
        QTRY_COMPARE(edit.toPlainText(), given);
    } else {
        drop(&edit, given);
    }
    // For the drop this is the only check of the text; for the paste it repeats the polled result.
    QCOMPARE(edit.toPlainText(), given);
    QCOMPARE(m_errors, 0);
}

QTEST_MAIN(TestOVTextEdit)
#include "tst_ovtextedit.moc"
