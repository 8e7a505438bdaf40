// The spin box of the title size and the multi-action delays: stepping that
// leaves no highlighted number, and no context menu.
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QWindow>

#include "actioneditors/ovspinbox.h"
#include "menuanswer.h"

namespace {

enum Deselect { Never, Enabled, EnabledThenDisabled };
enum Step { UpKey, UpButton };

// The line edit of a spin box is protected; this one hands it out.
class InspectedSpinBox : public OVSpinBox
{
public:
    using QSpinBox::lineEdit;
};

void step(QSpinBox *box, Step how)
{
    if (how == UpKey) {
        QTest::keyClick(box, Qt::Key_Up);
        return;
    }
    // The up button is the top right corner of the box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, 4));
}

// A right click as the window system delivers it, which is what makes Qt
// send the context menu event.
void rightClick(QWidget *widget)
{
    QWindow *window = widget->window()->windowHandle();
    const QPoint inWindow = widget->mapTo(widget->window(), widget->rect().center());
    QTest::mouseClick(window, Qt::RightButton, {}, inWindow);
}

} // namespace

class TestOVSpinBox : public QObject
{
    Q_OBJECT

private slots:
    void stepLeavesNoSelectionWhenDeselecting_data();
    void stepLeavesNoSelectionWhenDeselecting();
    void rightClickOpensNoMenu_data();
    void rightClickOpensNoMenu();
};

void TestOVSpinBox::stepLeavesNoSelectionWhenDeselecting_data()
{
    QTest::addColumn<int>("deselect");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("selected");
    QTest::newRow("deselecting, up key") << int(Enabled) << int(UpKey) << "";
    QTest::newRow("deselecting, up button") << int(Enabled) << int(UpButton) << "";
    QTest::newRow("plain, up key") << int(Never) << int(UpKey) << "6";
    QTest::newRow("plain, up button") << int(Never) << int(UpButton) << "6";
    QTest::newRow("turned off again") << int(EnabledThenDisabled) << int(UpKey) << "6";
}

void TestOVSpinBox::stepLeavesNoSelectionWhenDeselecting()
{
    QFETCH(int, deselect);
    QFETCH(int, how);
    QFETCH(QString, selected);
    InspectedSpinBox box;
    box.resize(100, 30);
    box.setRange(1, 10);
    box.setValue(5);
    box.setSuffix(QStringLiteral(" pt"));
    if (deselect != Never)
        box.enableDeselect(true);
    if (deselect == EnabledThenDisabled)
        box.enableDeselect(false);
    step(&box, Step(how));
    QCOMPARE(box.value(), 6);
    QCOMPARE(box.lineEdit()->selectedText(), selected);
}

void TestOVSpinBox::rightClickOpensNoMenu_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<int>("menus");
    // The plain box shows that the click does reach a spin box's menu.
    QTest::newRow("plain spin box") << true << 1;
    QTest::newRow("OVSpinBox") << false << 0;
}

void TestOVSpinBox::rightClickOpensNoMenu()
{
    QFETCH(bool, plain);
    QFETCH(int, menus);
    QWidget window;
    window.resize(200, 60);
    QSpinBox *box = plain ? new QSpinBox(&window) : new OVSpinBox(&window);
    box->setGeometry(10, 10, 100, 30);
    box->setValue(5);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MenuAnswer answer;
    rightClick(box->findChild<QLineEdit *>());
    QCOMPARE(answer.shown.size(), menus);
    QCOMPARE(box->value(), 5);
}

QTEST_MAIN(TestOVSpinBox)
#include "tst_ovspinbox.moc"
