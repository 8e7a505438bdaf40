// The drop-down select button: its item list, what its menu marks and how
// wide it opens, and which picks it reports.
#include <QFontMetrics>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "menuanswer.h"
#include "widgets/ovbaseselectbutton.h"

namespace {

// An empty string marks the separator's place, so positions in this list match the menu's
// positions; the data of pickReportsOnlyAnotherText turns each empty entry into a separator.
const QStringList kSceneItems{"Previous", "Next", "", "Studio", "Studio B"};

// Two fixed entries, a separator and two profile names, as the scene
// selector of the property panel has them.
void fillAsSceneSelector(OVBaseSelectButton &button)
{
    button.addItem(kSceneItems.at(0));
    button.addItem(kSceneItems.at(1));
    button.addSeparatorItem();
    button.addItem(kSceneItems.at(3));
    button.addItem(kSceneItems.at(4));
}

} // namespace

// Each slot builds its own button. A MenuAnswer in scope records every menu opening in `shown`,
// with the entry marked and the width, and answers the menu with the pick given to it.
class TestOVBaseSelectButton : public QObject
{
    Q_OBJECT

private slots:
    void setItemsDropsRepeats();
    void settersNeverReport_data();
    void settersNeverReport();
    void pickReportsOnlyAnotherText_data();
    void pickReportsOnlyAnotherText();
    void menuMarksTheCurrentEntry_data();
    void menuMarksTheCurrentEntry();
    void insertAndRemoveKeepTheCurrentItem();
    void menuFitsTheLongestItem();
    void onlyALeftReleaseWithItemsOpensTheMenu();
};

void TestOVBaseSelectButton::setItemsDropsRepeats()
{
    OVBaseSelectButton button;
    button.setText("shown");
    // Repeats are dropped and the first occurrence keeps its place, so "A", "B", "A", "C", "B"
    // becomes three items and three menu actions; the text set just before is kept as the current
    // item although it is not in the list.
    button.setItems({"A", "B", "A", "C", "B"});
    QCOMPARE(button.getItems(), (QStringList{"A", "B", "C"}));
    QCOMPARE(button.findChild<QMenu *>()->actions().size(), 3);
    QCOMPARE(button.getDefaultItem(), QString("shown"));
    int index = -1;
    QVERIFY(button.existItem("C", index));
    QCOMPARE(index, 2);
    // A miss leaves the index argument untouched, so it still holds 2 from the hit above.
    QVERIFY(!button.existItem("D", index));
    QCOMPARE(index, 2);
    // A position past the end gives an empty string.
    QCOMPARE(button.getItem(7), QString());
}

// The current item is "Studio" (position 3) before each step.
void TestOVBaseSelectButton::settersNeverReport_data()
{
    // `step` is "text:<name>", "index:<n>", "items" or anything else for clearing; `text` and
    // `index` are the current item expected afterwards.
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("by text") << "text:Next" << "Next" << 1;
    // An unknown text or a position outside 0..4 leaves "Studio" at 3 current, while the separator
    // at 2 can be made current and has an empty text.
    QTest::newRow("unknown text") << "text:Nowhere" << "Studio" << 3;
    QTest::newRow("by position") << "index:4" << "Studio B" << 4;
    QTest::newRow("separator") << "index:2" << "" << 2;
    QTest::newRow("past the last") << "index:5" << "Studio" << 3;
    QTest::newRow("negative") << "index:-1" << "Studio" << 3;
    // New items keep the current text and position; clearing resets them to an empty text at
    // position 0.
    QTest::newRow("new items") << "items" << "Studio" << 3;
    QTest::newRow("cleared") << "clear" << "" << 0;
}

void TestOVBaseSelectButton::settersNeverReport()
{
    QFETCH(QString, step);
    QFETCH(QString, text);
    QFETCH(int, index);
    OVBaseSelectButton button;
    fillAsSceneSelector(button);
    button.setDefaultItem(3);
    // The spy is made after the starting choice, so only the step under test is counted.
    QSignalSpy changed(&button, &OVBaseSelectButton::sigIndexChanged);
    // The text after the first colon, so "index:-1" gives "-1"; "items" and "clear" give an empty
    // string, which is not used.
    const QString argument = step.section(':', 1);
    if (step.startsWith("text:"))
        button.setDefaultItem(argument);
    else if (step.startsWith("index:"))
        button.setDefaultItem(argument.toInt());
    else if (step == "items")
        button.setItems({"X", "Y"});
    else
        button.clearItems();
    QCOMPARE(button.getDefaultItem(), text);
    QCOMPARE(button.getDefaultItemIndex(), index);
    QCOMPARE(changed.size(), 0);
}

// The scene selector with "Next" (position 1) current; `pick` -1 dismisses.
void TestOVBaseSelectButton::pickReportsOnlyAnotherText_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("reported"); // -1: nothing
    // `pick` is a menu position, separator included. In the last row position 3 carries "Next",
    // the current text, and nothing is reported: the check compares texts, not positions.
    QTest::newRow("the second name") << kSceneItems << 4 << 4;
    QTest::newRow("a fixed entry") << kSceneItems << 0 << 0;
    QTest::newRow("the marked entry") << kSceneItems << 1 << -1;
    QTest::newRow("dismissed") << kSceneItems << int(MenuAnswer::kDismiss) << -1;
    QTest::newRow("another entry of the same text")
        << QStringList{"Previous", "Next", "", "Next"} << 3 << -1;
}

void TestOVBaseSelectButton::pickReportsOnlyAnotherText()
{
    QFETCH(QStringList, items);
    QFETCH(int, pick);
    QFETCH(int, reported);
    OVBaseSelectButton button;
    // Empty entries become separators so every item keeps its list position in the menu.
    for (const QString &item : items)
        item.isEmpty() ? button.addSeparatorItem() : button.addItem(item);
    button.setDefaultItem(1);
    QSignalSpy changed(&button, &OVBaseSelectButton::sigIndexChanged);
    MenuAnswer answer(pick);
    button.showMenu();
    QCOMPARE(answer.shown.size(), 1);
    if (reported < 0) {
        QCOMPARE(changed.size(), 0);
        QCOMPARE(button.getDefaultItem(), QString("Next"));
        QCOMPARE(button.getDefaultItemIndex(), 1);
        return;
    }
    QCOMPARE(changed.size(), 1);
    // sigIndexChanged carries the picked position as its first argument, and that position then
    // becomes the current one.
    QCOMPARE(changed.first().first().toInt(), reported);
    QCOMPARE(button.getDefaultItemIndex(), reported);
    QCOMPARE(button.getDefaultItem(), items.at(reported));
}

void TestOVBaseSelectButton::menuMarksTheCurrentEntry_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("marked"); // -1: none
    // With nothing chosen the mark goes to position 0.
    QTest::newRow("nothing chosen yet") << "" << 0;
    QTest::newRow("chosen by position") << "index:4" << 4;
    QTest::newRow("chosen by text") << "text:Studio" << 3;
    // The current position left the list: the text decides, and it is gone too.
    QTest::newRow("current removed") << "remove:Studio B" << -1;
    // Position 4 is removed and the shown text becomes "Studio", so the mark follows the text to
    // position 3.
    QTest::newRow("current position gone, text moved") << "moved" << 3;
}

void TestOVBaseSelectButton::menuMarksTheCurrentEntry()
{
    QFETCH(QString, setup);
    QFETCH(int, marked);
    OVBaseSelectButton button;
    fillAsSceneSelector(button);
    const QString argument = setup.section(':', 1);
    if (setup.startsWith("index:"))
        button.setDefaultItem(argument.toInt());
    else if (setup.startsWith("text:"))
        button.setDefaultItem(argument);
    else if (setup.startsWith("remove:")) {
        // Chosen by text first, then that item removed, so neither the position nor the text is
        // found.
        button.setDefaultItem(argument);
        button.removeItem(argument);
    } else if (setup == "moved") {
        button.setDefaultItem(4);
        button.removeItem("Studio B");
        button.setText("Studio");
    }
    MenuAnswer answer;
    button.showMenu();
    // A second opening moves the mark, never doubles it.
    button.showMenu();
    QCOMPARE(answer.shown.size(), 2);
    // Counts from the second opening: the mark is an icon, and exactly one action, or none, may
    // carry it.
    QCOMPARE(answer.shown.last().marked, marked);
    int icons = 0;
    for (QAction *entry : button.findChild<QMenu *>()->actions())
        icons += entry->icon().isNull() ? 0 : 1;
    QCOMPARE(icons, marked < 0 ? 0 : 1);
}

void TestOVBaseSelectButton::insertAndRemoveKeepTheCurrentItem()
{
    OVBaseSelectButton button;
    button.setItems({"A", "B", "C"});
    button.setDefaultItem("B");
    button.insertItem(0, "Z");
    // A position past the end appends.
    button.insertItem(9, "END");
    QCOMPARE(button.getItems(), (QStringList{"Z", "A", "B", "C", "END"}));
    button.removeItem("C");
    button.removeItem("absent");
    QCOMPARE(button.getItems(), (QStringList{"Z", "A", "B", "END"}));
    QStringList menuTexts;
    for (QAction *entry : button.findChild<QMenu *>()->actions())
        menuTexts.append(entry->text());
    // The menu actions follow every insert and remove in the same order as the items.
    QCOMPARE(menuTexts, button.getItems());
    QCOMPARE(button.getDefaultItem(), QString("B"));
    QCOMPARE(button.getDefaultItemIndex(), 1);
    button.addItem("A");
    int index = -1;
    QVERIFY(button.existItem("A", index));
    // existItem gives the first position of "A", which is 1, whether or not the repeat was added.
    QCOMPARE(index, 1);
}

void TestOVBaseSelectButton::menuFitsTheLongestItem()
{
    const QString longest = "An entry long enough to be wider than the button";
    // 80 is narrower than the longest text and 600 is wider, so each bound in the check below
    // decides once.
    for (int buttonWidth : {80, 600}) {
        OVBaseSelectButton button;
        button.setItems({"A", longest, "B"});
        button.resize(buttonWidth, 32);
        MenuAnswer answer;
        button.showMenu();
        QCOMPARE(answer.shown.size(), 1);
        const int advance =
            QFontMetrics(button.findChild<QMenu *>()->font()).horizontalAdvance(longest);
        // The menu is at least the text's advance plus 64 and at least the button's width; with an
        // advance of 300 that is 364 at width 80 and 600 at width 600.
        QVERIFY2(answer.shown.first().width >= qMax(advance + 64, buttonWidth),
                 qPrintable(QString::number(answer.shown.first().width)));
    }
}

void TestOVBaseSelectButton::onlyALeftReleaseWithItemsOpensTheMenu()
{
    OVBaseSelectButton button;
    button.resize(120, 32);
    button.setItems({"A", "B"});
    QSignalSpy clicked(&button, &QPushButton::clicked);
    MenuAnswer answer(1);
    // A right click opens no menu and chooses nothing.
    QTest::mouseClick(&button, Qt::RightButton);
    QCOMPARE(answer.shown.size(), 0);
    QCOMPARE(button.getDefaultItem(), QString());

    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(answer.shown.size(), 1);
    // The left release opens the menu once; the answer 1 makes "B" current and the button's own
    // clicked signal is not emitted.
    QCOMPARE(button.getDefaultItem(), QString("B"));
    QCOMPARE(clicked.size(), 0);

    button.clearItems();
    QTest::mouseClick(&button, Qt::LeftButton);
    // With no items a left click opens no menu, so the count stays at one.
    QCOMPARE(answer.shown.size(), 1);
}

QTEST_MAIN(TestOVBaseSelectButton)
#include "tst_ovbaseselectbutton.moc"
