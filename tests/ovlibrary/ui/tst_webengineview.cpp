// The plugin web view's background: set on the view, kept by the page a
// cache folder brings.
#include <QColor>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include "ovlibrary/ui/webengineview.h"
#include "testmain.h"
#include "testsupport.h"

class TestWebEngineView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void backgroundColour_data();
    void backgroundColour();
};

void TestWebEngineView::initTestCase()
{
    // Fails fast unless the private test home can be set up.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestWebEngineView::backgroundColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::newRow("store grey") << QColor(26, 26, 26);
    QTest::newRow("notes beige") << QColor(212, 208, 200);
    // The transparent row also checks that the alpha channel survives.
    QTest::newRow("transparent") << QColor(Qt::transparent);
}

void TestWebEngineView::backgroundColour()
{
    QFETCH(QColor, colour);
    QTemporaryDir cache;
    QVERIFY(cache.isValid());
    WebEngineView view(QString(), QStringLiteral("Orvane"), QString(), nullptr, nullptr);

    view.setBackgroundColor(colour);
    // The colour set on the view must show on its current page.
    QCOMPARE(view.page()->backgroundColor(), colour);

    // Setting a cache folder can give the view a new page, so the colour is checked again there to
    // prove it is carried over.
    view.setCachePath(cache.path());
    QCOMPARE(view.page()->backgroundColor(), colour);
}

OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestWebEngineView)
#include "tst_webengineview.moc"
