// The web engine costs a browser inside the program and processes of its
// own: the main window, its property inspector and the store window start
// it only once a web page is needed. A process of its own, so that no
// earlier test has started the engine already.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

#include "orvanestore/ovstore.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "shell/orvane.h"
#include "OVCommon/src/utilities.h"
#include "testmain.h"
#include "testsupport.h"

namespace {

using namespace TestSupport;

constexpr int kWait = 20000; // the first page starts the web engine

// The web engine's helper processes this process started.
int webEngineChildren()
{
    int children = 0;
    const QHash<qint64, qint64> parents = TestSupport::processParents();
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(it.key()));
        if (it.value() == ::getpid() && command.open(QIODevice::ReadOnly)
            && command.readAll().contains("QtWebEngineProcess"))
            ++children;
    }
    return children;
}

int webEngineObjects(const QObject &root)
{
    return int(root.findChildren<QWebEngineView *>().size() + root.findChildren<QWebEnginePage *>().size()
               + root.findChildren<QWebEngineProfile *>().size());
}

} // namespace

class TestOrvaneWebEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void webEngineStartsWithTheFirstPage();
};

void TestOrvaneWebEngine::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    clearDataFolder();
    QVERIFY(makeDataFolders());
    // The default plugins (a clock whose code is a web page) stay out.
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue("DefaultProfileCopyState/copyState", true);
    settings.setValue("DefaultYV2ProfileCopyState/copyState", true);
}

void TestOrvaneWebEngine::webEngineStartsWithTheFirstPage()
{
    Orvane window(nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    QCOMPARE(webEngineObjects(window), 0);
    QCOMPARE(webEngineObjects(*window.storeWindow()), 0);
    QCOMPARE(webEngineObjects(*OVPluginManager::instance()), 0);
    QCOMPARE(webEngineChildren(), 0);

    window.showStoreWindow(QStringLiteral("discover"));
    QVERIFY(window.storeWindow()->findChild<QWebEngineView *>());
    QTRY_VERIFY_WITH_TIMEOUT(webEngineChildren() > 0, kWait);
}

OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestOrvaneWebEngine)

#include "tst_orvanewebengine.moc"
