// The drop-down of the OBS editor: when its menu opens, which entry the menu
// marks, what a pick reports and what removing an option shows.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"
#include "menuanswer.h"

namespace {

// The button's menu has no parent: with one button alive it is the only
// top-level menu.
QMenu *menuOf(const OBSDropDownSelectButton &)
{
    // Looks through every top-level widget and returns the first menu it finds, or null.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *menu = qobject_cast<QMenu *>(window))
            return menu;
    }
    return nullptr;
}

} // namespace

class TestOBSDropDownSelectButton : public QObject
{
    Q_OBJECT

private slots:
    void menuMarksThePresentTextAndReportsAChange_data();
    void menuMarksThePresentTextAndReportsAChange();
    void opensNoMenu_data();
    void opensNoMenu();
    void menuIsAtLeastAsWideAsTheButton();
    void removeOption_data();
    void removeOption();
    void clearKeepsTheText();
};

// `defaultEntry`: the menu's default entry, -1 for none; `emitted`: the
// selectChange values.
void TestOBSDropDownSelectButton::menuMarksThePresentTextAndReportsAChange_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("defaultEntry");
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QString>("shown");
    const QStringList abc{"A", "B", "C"};
    // A pick of kDismiss closes the menu without choosing any entry.
    const int dismiss = MenuAnswer::kDismiss;
    // Picking index 2 (C) while B is shown emits C once and shows C.
    QTest::newRow("another option") << abc << "B" << 2 << 1 << true << QStringList{"C"} << "C";
    // Picking the entry already shown, or dismissing the menu, emits nothing.
    QTest::newRow("the shown option") << abc << "B" << 1 << 1 << true << QStringList() << "B";
    QTest::newRow("dismissed") << abc << "B" << dismiss << 1 << true << QStringList() << "B";
    // With empty text the first entry becomes the default, without the marking icon, and picking
    // it emits A.
    QTest::newRow("empty text: first is default, no icon")
        << abc << "" << 0 << 0 << false << QStringList{"A"} << "A";
    QTest::newRow("text that is no option marks nothing")
        << abc << "Z" << dismiss << -1 << false << QStringList() << "Z";
    QTest::newRow("equal options: the first is marked, the second is the same choice")
        << QStringList{"A", "B", "A"} << "A" << 2 << 0 << true << QStringList() << "A";
    // Matching is case-sensitive: "b" marks nothing (-1), and picking B emits it.
    QTest::newRow("case matters") << abc << "b" << 1 << -1 << false << QStringList{"B"} << "B";
}

void TestOBSDropDownSelectButton::menuMarksThePresentTextAndReportsAChange()
{
    QFETCH(QStringList, options);
    QFETCH(QString, text);
    QFETCH(int, pick);
    QFETCH(int, defaultEntry);
    QFETCH(bool, withIcon);
    QFETCH(QStringList, emitted);
    QFETCH(QString, shown);
    OBSDropDownSelectButton button(nullptr);
    button.resize(160, 24);
    button.insertOBSOperation(options);
    button.setText(text);
    QMenu *menu = menuOf(button);
    QVERIFY(menu);
    // -2 is neither a real index nor the -1 of no default, so a menu that never opened fails the
    // comparison.
    int seenDefault = -2;
    bool seenIcon = false;
    connect(menu, &QMenu::aboutToShow, this, [&] {
        // indexOf a null default action gives -1.
        seenDefault = int(menu->actions().indexOf(menu->defaultAction()));
        seenIcon = menu->defaultAction() && !menu->defaultAction()->icon().isNull();
    });
    QSignalSpy changes(&button, &OBSDropDownSelectButton::selectChange);
    // MenuAnswer records each shown menu, with its entry texts and width, and answers it with
    // `pick`.
    MenuAnswer answer(pick);
    QTest::mouseClick(&button, Qt::LeftButton);

    // One click opens exactly one menu, whose entries are the options in order.
    QCOMPARE(answer.shown.size(), 1);
    QCOMPARE(answer.shown.first().texts, options);
    QCOMPARE(seenDefault, defaultEntry);
    QCOMPARE(seenIcon, withIcon);
    QStringList reported;
    // Collects the first argument of every selectChange.
    for (const QList<QVariant> &change : qAsConst(changes))
        reported << change.first().toString();
    QCOMPARE(reported, emitted);
    QCOMPARE(button.text(), shown);
}

void TestOBSDropDownSelectButton::opensNoMenu_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("how");
    QTest::newRow("no options") << QStringList() << "click";
    QTest::newRow("press without release") << QStringList{"A"} << "press";
    QTest::newRow("right button") << QStringList{"A"} << "right";
    QTest::newRow("keyboard") << QStringList{"A"} << "space";
}

void TestOBSDropDownSelectButton::opensNoMenu()
{
    QFETCH(QStringList, options);
    QFETCH(QString, how);
    OBSDropDownSelectButton button(nullptr);
    button.resize(160, 24);
    button.insertOBSOperation(options);
    QSignalSpy changes(&button, &OBSDropDownSelectButton::selectChange);
    MenuAnswer answer(0);
    // The four rows use these four ways of operating the button; none of them may open a menu.
    if (how == "click")
        QTest::mouseClick(&button, Qt::LeftButton);
    else if (how == "press")
        QTest::mousePress(&button, Qt::LeftButton);
    else if (how == "right")
        QTest::mouseClick(&button, Qt::RightButton);
    else
        QTest::keyClick(&button, Qt::Key_Space);
    // A menu runs inside the event that opens it, so it would be seen by now.
    QCoreApplication::processEvents();
    // No menu was seen and nothing was reported.
    QCOMPARE(answer.shown.size(), 0);
    QCOMPARE(changes.size(), 0);
}

void TestOBSDropDownSelectButton::menuIsAtLeastAsWideAsTheButton()
{
    OBSDropDownSelectButton button(nullptr);
    button.resize(300, 24);
    // One short option, so only the button's 300-pixel width can make the menu that wide.
    button.insertOBSOperation(QStringList{"A"});
    MenuAnswer answer;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(answer.shown.size(), 1);
    QVERIFY(answer.shown.first().width >= 300);
}

void TestOBSDropDownSelectButton::removeOption_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("shown");
    // Removing the shown option shows the first one left; removing the only option leaves empty
    // text.
    QTest::newRow("the shown option") << QStringList{"A", "B", "C"} << "B" << "B"
                                      << QStringList{"A", "C"} << "A";
    QTest::newRow("the last option") << QStringList{"A"} << "A" << "A" << QStringList() << "";
    // Removing an option that is not shown keeps the text; of two equal options, the first is
    // removed.
    QTest::newRow("an option not shown") << QStringList{"A", "B"} << "B" << "A"
                                         << QStringList{"B"} << "B";
    QTest::newRow("the first of two equal") << QStringList{"A", "B", "A"} << "B" << "A"
                                            << QStringList{"B", "A"} << "B";
    // Removing the empty string is expected to leave both the list and the text as they were.
    QTest::newRow("empty string") << QStringList{"", "A"} << "" << ""
                                  << QStringList{"", "A"} << "";
}

void TestOBSDropDownSelectButton::removeOption()
{
    QFETCH(QStringList, options);
    QFETCH(QString, text);
    QFETCH(QString, removed);
    QFETCH(QStringList, left);
    QFETCH(QString, shown);
    OBSDropDownSelectButton button(nullptr);
    button.insertOBSOperation(options);
    button.setText(text);
    // The removal is checked through both the remaining options and the shown text.
    button.removeOBSOperation(removed);
    QCOMPARE(button.getOperations(), left);
    QCOMPARE(button.text(), shown);
}

void TestOBSDropDownSelectButton::clearKeepsTheText()
{
    OBSDropDownSelectButton button(nullptr);
    button.resize(160, 24);
    button.insertOBSOperation(QStringList{"A", "B"});
    button.setText("B");
    // Clearing empties the options but leaves the shown text B.
    button.clearOBSOperation();
    QCOMPARE(button.getOperations(), QStringList());
    QCOMPARE(button.text(), QString("B"));

    // Options inserted later are in the next menu.
    button.insertOBSOperation(QString("C"));
    MenuAnswer answer;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(answer.shown.size(), 1);
    // The next menu lists only the option added after the clear.
    QCOMPARE(answer.shown.first().texts, QStringList{"C"});
}

QTEST_MAIN(TestOBSDropDownSelectButton)
#include "tst_obsdropdownselectbutton.moc"
