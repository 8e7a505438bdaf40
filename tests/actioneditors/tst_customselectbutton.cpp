// The mouse-event editor's drop-down button: where it differs from the
// general select button (an empty menu still opens, the menu keeps the
// button's width) and the picks it reports.
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "actioneditors/customselectbutton.h"
#include "menuanswer.h"

// Checks the custom select button with real clicks, letting MenuAnswer answer the menu and record
// its entries, its marked entry and its width. The current item is set by text through
// setDefaultItem and read back as an index and as text; sigIndexChanged fires only when a
// left-click menu pick lands on an entry other than the current one.
class TestCustomSelectButton : public QObject
{
    Q_OBJECT

private slots:
    void emptyButtonOpensAnEmptyMenu();
    void leftClickPicksAndReports_data();
    void leftClickPicksAndReports();
    void menuKeepsTheButtonsWidth();
};

void TestCustomSelectButton::emptyButtonOpensAnEmptyMenu()
{
    CustomSelectButton button;
    button.resize(120, 32);
    MenuAnswer answer;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(answer.shown.size(), 1);
    QVERIFY(answer.shown.first().texts.isEmpty());
    // With no items nothing is current, so no entry is marked.
    QCOMPARE(answer.shown.first().marked, -1);
}

// Items Left, Right, Wheel with Right current.
void TestCustomSelectButton::leftClickPicksAndReports_data()
{
    QTest::addColumn<int>("mouseButton");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("reported"); // -1: nothing
    QTest::newRow("another entry") << int(Qt::LeftButton) << 2 << 2;
    QTest::newRow("the marked entry") << int(Qt::LeftButton) << 1 << -1;
    QTest::newRow("dismissed") << int(Qt::LeftButton) << int(MenuAnswer::kDismiss) << -1;
    QTest::newRow("right button") << int(Qt::RightButton) << 0 << -1;
}

void TestCustomSelectButton::leftClickPicksAndReports()
{
    QFETCH(int, mouseButton);
    QFETCH(int, pick);
    QFETCH(int, reported);
    CustomSelectButton button;
    button.resize(120, 32);
    // Left appears twice, but the menu lists it only once, giving three entries.
    button.setItems({"Left", "Right", "Wheel", "Left"});
    // Setting Right by text makes index 1 current.
    button.setDefaultItem(QStringLiteral("Right"));
    QSignalSpy changed(&button, &CustomSelectButton::sigIndexChanged);
    MenuAnswer answer(pick);
    QTest::mouseClick(&button, Qt::MouseButton(mouseButton));
    // Only the left button opens the menu; the right one leaves the current item as it was.
    QCOMPARE(answer.shown.size(), mouseButton == Qt::LeftButton ? 1 : 0);
    if (!answer.shown.isEmpty())
        QCOMPARE(answer.shown.first().texts, (QStringList{"Left", "Right", "Wheel"}));
    QCOMPARE(changed.size(), reported < 0 ? 0 : 1);
    // Right at index 1 stays current unless a report moved it, e.g. pick 2 makes Wheel at index 2
    // current.
    const int current = reported < 0 ? 1 : reported;
    QCOMPARE(button.getDefaultItemIndex(), current);
    // The current index and the current text must name the same item.
    QCOMPARE(button.getDefaultItem(), button.getItems().at(current));
    if (reported >= 0)
        QCOMPARE(changed.first().first().toInt(), reported);
}

// Unlike the general button it does not widen to its longest entry.
void TestCustomSelectButton::menuKeepsTheButtonsWidth()
{
    CustomSelectButton button;
    button.resize(200, 32);
    button.setItems({"A", "B"});
    MenuAnswer answer;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(answer.shown.size(), 1);
    QVERIFY(answer.shown.first().width >= 200);
    QVERIFY(answer.shown.first().width < 200 + 64);
}

QTEST_MAIN(TestCustomSelectButton)
#include "tst_customselectbutton.moc"
