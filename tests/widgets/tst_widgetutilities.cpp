// The statics that take widgets: a label that wraps and grows, the icon of an
// application file.
#include <QLabel>
#include <QSizePolicy>
#include <QTest>

#include "widgets/widgetutilities.h"

class TestWidgetUtilities : public QObject
{
    Q_OBJECT

private slots:
    void labelDisplaysTextAdaptively();
    void applicationIconOfMissingPath();
};

void TestWidgetUtilities::labelDisplaysTextAdaptively()
{
    // A null label gives false.
    QVERIFY(!WidgetUtilities::QLabelDisplaysTextAdaptively(nullptr));

    QLabel label("a rather long text");
    QSizePolicy policy = label.sizePolicy();
    policy.setHeightForWidth(true);
    // Height-for-width and a stretch of 3 are set first, so the checks below show which parts are
    // kept and which are reset.
    policy.setHorizontalStretch(3);
    label.setSizePolicy(policy);

    QVERIFY(WidgetUtilities::QLabelDisplaysTextAdaptively(&label));
    const QSizePolicy adapted = label.sizePolicy();
    QCOMPARE(adapted.horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(adapted.verticalPolicy(), QSizePolicy::Expanding);
    // The stretch is reset to 0, while height-for-width and word wrap end up on.
    QCOMPARE(adapted.horizontalStretch(), 0);
    QCOMPARE(adapted.controlType(), QSizePolicy::DefaultType);
    QVERIFY(adapted.hasHeightForWidth());
    QVERIFY(label.wordWrap());
}

void TestWidgetUtilities::applicationIconOfMissingPath()
{
    // A path that does not exist gives a null icon.
    QVERIFY(WidgetUtilities::getApplicationIcon("/no/such/application").isNull());
}

QTEST_MAIN(TestWidgetUtilities)
#include "tst_widgetutilities.moc"
