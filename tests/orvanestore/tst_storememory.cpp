// What opening and closing the store costs the program for good: its
// private memory and all it maps once the closed store has let go of its page, against
// before it opened, with the web engine already running as at start-up
// (the clock plugin's page) and its views' one-time set-up done (the
// program has shown web views by then). Offscreen, and again on Xvfb,
// where the window composes the view through OpenGL.
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "orvanestore/ovstore.h"
#include "testmain.h"
#include "testsupport.h"
#include "xvfbserver.h"

#include <memory>

#include <malloc.h>

namespace {

using namespace TestSupport;

constexpr int kStartWait = 30000; // the first page starts the web engine
constexpr int kWait = 15000;      // the heap is trimmed 3 s after the page goes
// Generous: the machine's other programs decide how much of the libraries'
// pages count as ours.
constexpr qint64 kAllowedGrowthKb = 20 * 1024;
// Everything mapped: the library pages only the page's drawing used are
// unmapped too.
constexpr qint64 kAllowedRssGrowthKb = 10 * 1024;
#ifdef ORVANE_SANITIZE
constexpr const char *kUnderAddressSanitizer =
    "memory growth not measured: AddressSanitizer keeps freed memory in quarantine, so what the "
    "closed store let go of does not come back";
#endif

// The process's memory from /proc/self/smaps_rollup, in kB.
struct Memory
{
    qint64 rss = 0;
    qint64 pss = 0;
    qint64 privateDirty = 0; // with swap: what the program wrote itself
    qint64 privateClean = 0; // mostly library pages no other process maps

    qint64 owned() const { return privateClean + privateDirty; }
    static Memory now();
};

Memory Memory::now()
{
    Memory memory;
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return memory;
    const QList<QByteArray> lines = rollup.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const qint64 kb = fields.at(1).toLongLong();
        if (fields.first() == "Rss:")
            memory.rss = kb;
        else if (fields.first() == "Pss:")
            memory.pss = kb;
        else if (fields.first() == "Private_Clean:")
            memory.privateClean = kb;
        else if (fields.first() == "Private_Dirty:" || fields.first() == "Swap:")
            memory.privateDirty += kb;
    }
    return memory;
}

QString describe(const char *when, const Memory &memory, const Memory &before)
{
    return QStringLiteral("%1: private %2 MB (%3 MB written, %4 MB clean), RSS %5 MB, PSS %6 MB; "
                          "%7 MB private, %8 MB RSS against before")
        .arg(QLatin1String(when))
        .arg(memory.owned() / 1024.0, 0, 'f', 1)
        .arg(memory.privateDirty / 1024.0, 0, 'f', 1)
        .arg(memory.privateClean / 1024.0, 0, 'f', 1)
        .arg(memory.rss / 1024.0, 0, 'f', 1)
        .arg(memory.pss / 1024.0, 0, 'f', 1)
        .arg((memory.owned() - before.owned()) / 1024.0, 0, 'f', 1)
        .arg((memory.rss - before.rss) / 1024.0, 0, 'f', 1);
}

// Opens the store, closes it and waits for its memory to come back; the
// same on any display.
class StoreMemoryTest : public QObject
{
    Q_OBJECT

protected:
    void startEngine();
    void openAndClose();

    std::unique_ptr<QWebEnginePage> m_enginePage;
};

void StoreMemoryTest::startEngine()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    clearDataFolder();
    QVERIFY(makeDataFolders());
    // A page that stays, as the clock plugin's does in the program.
    m_enginePage = std::make_unique<QWebEnginePage>();
    QSignalSpy loaded(m_enginePage.get(), &QWebEnginePage::loadFinished);
    m_enginePage->setHtml(QStringLiteral("<html><body>12:00</body></html>"));
    QVERIFY(loaded.wait(kStartWait));
    // A web view shown once, as the program's windows have by the time the
    // store opens: what the first view sets up for good is not the store's.
    QWebEngineView view;
    view.setHtml(QStringLiteral("<html><body>Key</body></html>"));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY_WITH_TIMEOUT(!view.page()->isLoading(), kStartWait);
}

void StoreMemoryTest::openAndClose()
{
    OVStore store(nullptr, 0);
    // Freed memory left in the heap would hide what the store keeps.
    malloc_trim(0);
    const Memory before = Memory::now();
    QVERIFY(before.rss > 0);

    store.loadStore("discover");
    QTRY_VERIFY_WITH_TIMEOUT(store.isPageConnected() && store.isVisible(), kStartWait);
    qInfo().noquote() << describe("open", Memory::now(), before);

    store.close();
    QTRY_VERIFY_WITH_TIMEOUT(!store.findChild<QWebEngineView *>(), kWait);
    QVERIFY(!store.windowHandle());
#ifdef ORVANE_SANITIZE
    // Opened and closed all the same, for the sanitizers to watch.
    QSKIP(kUnderAddressSanitizer);
#endif
    QTRY_VERIFY_WITH_TIMEOUT(Memory::now().owned() - before.owned() < kAllowedGrowthKb, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(Memory::now().rss - before.rss < kAllowedRssGrowthKb, kWait);
    qInfo().noquote() << describe("closed", Memory::now(), before);
}

} // namespace

class TestStoreMemory : public StoreMemoryTest
{
    Q_OBJECT

private slots:
    void initTestCase() { startEngine(); }
    void cleanupTestCase() { m_enginePage.reset(); }
    void closedStoreGivesItsMemoryBack() { openAndClose(); }
    // The copy on Xvfb reports its figures; they are passed on.
    void closedStoreGivesItsMemoryBackOnX11();
};

void TestStoreMemory::closedStoreGivesItsMemoryBackOnX11()
{
    QByteArray output;
    const XvfbServer::Outcome outcome = XvfbServer::runThisProgramOnNewServer(&output);
    if (outcome == XvfbServer::Outcome::Missing)
        QSKIP("Xvfb is not installed");
    QVERIFY2(outcome == XvfbServer::Outcome::Passed, output.constData());
#ifdef ORVANE_SANITIZE
    QSKIP(kUnderAddressSanitizer);
#endif
    for (const QByteArray &line : output.split('\n')) {
        if (line.contains("against before"))
            qInfo().noquote() << "on X11:" << line.mid(line.indexOf(") ") + 2);
    }
}

class TestStoreMemoryX11 : public StoreMemoryTest
{
    Q_OBJECT

private slots:
    void initTestCase() { startEngine(); }
    void cleanupTestCase() { m_enginePage.reset(); }
    void closedStoreGivesItsMemoryBack() { openAndClose(); }
};

OV_TEST_MAIN_WITH_X11_RERUN(TestStoreMemory, TestStoreMemoryX11,
                            TestMain::Application::WidgetsSharingGlContexts)

#include "tst_storememory.moc"
