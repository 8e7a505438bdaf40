// The delays editor of a multi-action item: clamping, and what it reports.
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "actioneditors/ovmultiactiondelaysconfigwidget.h"

// Each slot runs on a fresh editor, so the signal counts it checks start from the boxes' initial
// values of 1 and 100.
class TestDelaysEditor : public QObject
{
    Q_OBJECT

private slots:
    void setterClampsAndReportsEachChange_data();
    void setterClampsAndReportsEachChange();
    void typedValueCountsWhenEditingEnds();
};

// Each row gives the two delays passed to the setter, the values the boxes should show afterwards,
// and how many sigDelaysChanged reports to expect. The rows show a range of 1 to 5000 and one
// report per box whose value actually changes. For example, "far below" clamps -50 and -1 to 1 and
// 1: the first box already shows 1, so only the second box, moving from 100 to 1, reports.
void TestDelaysEditor::setterClampsAndReportsEachChange_data()
{
    QTest::addColumn<int>("delay1");
    QTest::addColumn<int>("delay2");
    QTest::addColumn<int>("shown1");
    QTest::addColumn<int>("shown2");
    QTest::addColumn<int>("reports");
    QTest::newRow("outside both ends") << 0 << 9000 << 1 << 5000 << 1;
    QTest::newRow("the values shown") << 1 << 100 << 1 << 100 << 0;
    QTest::newRow("both new") << 40 << 7 << 40 << 7 << 2;
    QTest::newRow("far below") << -50 << -1 << 1 << 1 << 1;
}

void TestDelaysEditor::setterClampsAndReportsEachChange()
{
    QFETCH(int, delay1);
    QFETCH(int, delay2);
    QFETCH(int, shown1);
    QFETCH(int, shown2);
    QFETCH(int, reports);
    OVMultiActionDelaysConfigWidget editor(nullptr);
    QSignalSpy changed(&editor, &OVMultiActionDelaysConfigWidget::sigDelaysChanged);
    editor.setMultiActionDelays(delay1, delay2);
    QCOMPARE(editor.pressToRelease(), shown1);
    QCOMPARE(editor.betweenActions(), shown2);
    QCOMPARE(changed.size(), reports);
    // The last report carries both shown values in box order, so it reflects the clamped pair and
    // not the one passed in.
    if (reports > 0)
        QCOMPARE(changed.last(), QVariantList({shown1, shown2}));
    // Only a box's own signal reports.
    editor.onDelaysChanged(0);
    // Calling the slot directly with 0 adds no report to the count from the setter.
    QCOMPARE(changed.size(), reports);
}

void TestDelaysEditor::typedValueCountsWhenEditingEnds()
{
    OVMultiActionDelaysConfigWidget editor(nullptr);
    QSignalSpy changed(&editor, &OVMultiActionDelaysConfigWidget::sigDelaysChanged);
    // The second child spin box is the one whose value comes second in each report.
    QSpinBox *second = editor.findChildren<QSpinBox *>().at(1);
    QCOMPARE(second->suffix(), QStringLiteral(" ms"));
    second->selectAll();
    QTest::keyClicks(second, "250");
    // Typing alone reports nothing. Only Return, which ends the edit, emits, and it emits once
    // with both values, the first box still at its initial 1.
    QCOMPARE(changed.size(), 0);
    QTest::keyClick(second, Qt::Key_Return);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first(), QVariantList({1, 250}));
}

QTEST_MAIN(TestDelaysEditor)
#include "tst_ovmultiactiondelaysconfigwidget.moc"
