/*
 * Checks OVRadioButton: its text lives in a label it exposes, which wraps, and a click anywhere on
 * the button, the wrapped text included, checks it; buttons with the same parent exclude each
 * other without a button group.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "widgets/ovradiobutton.h"

class TestOVRadioButton : public QObject
{
    Q_OBJECT

private slots:
    void textIsSharedWithTheLabel();
    void clickOnTheTextChecks();
    void siblingsAreExclusive();
};

void TestOVRadioButton::textIsSharedWithTheLabel()
{
    OVRadioButton button(nullptr);
    button.setText("ScreensaverMode");
    QCOMPARE(button.text(), QString("ScreensaverMode"));
    QCOMPARE(button.label()->text(), button.text());
    QVERIFY(button.label()->wordWrap());
    // The button offers no size hint of its own, so its size is set from outside.
    QVERIFY(!button.sizeHint().isValid());
}

void TestOVRadioButton::clickOnTheTextChecks()
{
    QWidget parent;
    auto *button = new OVRadioButton(&parent);
    button->setText("a text long enough to wrap over more than a single line of the label");
    button->setFixedSize(200, 72);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    // (190, 60) lies in the lower right of the 200 x 72 button, over the second line of the
    // wrapped text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(190, 60));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).toBool(), true);
    QVERIFY(button->isChecked());
}

void TestOVRadioButton::siblingsAreExclusive()
{
    QWidget parent;
    OVRadioButton *buttons[3] = {new OVRadioButton(&parent), new OVRadioButton(&parent),
                                 new OVRadioButton(&parent)};
    buttons[0]->setChecked(true);
    buttons[2]->setChecked(true);
    // Checking the third sibling unchecked the first.
    QVERIFY(!buttons[0]->isChecked());
    QVERIFY(buttons[2]->isChecked());
}

QTEST_MAIN(TestOVRadioButton)
#include "tst_ovradiobutton.moc"
