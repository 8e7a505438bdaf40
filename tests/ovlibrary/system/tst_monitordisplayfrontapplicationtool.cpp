/*
 * Tests the monitor that reports which registered application owns the front window. The first
 * class runs headless and covers only bookkeeping: records are keyed by device and folder,
 * replacing and removing keep that key, and release() or a deleted parent lets a new instance be
 * built. The second class runs on a private Xvfb, started by the macro at the end through
 * frontApplicationIsReportedOnX11. It plays the window manager by writing _NET_ACTIVE_WINDOW and
 * expects one sigTargetApplicationDisplayFront per bound record each time the front window really
 * changes. The cleanup slot releases the singleton after every test, so each test starts with an
 * empty monitor.
 */
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "ovlibrary/system/monitordisplayfrontapplicationtool.h"
#include "testmain.h"
#include "xvfbserver.h"

// After every Qt header: Xlib's macros clash with Qt names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Bool
#undef None
#undef Status

namespace {

// Derives the other fields from the folder: "Work" becomes profileName "Work.ovProfile",
// profilePath "/data/profiles/Work.ovProfile" and name "Work", while reserved keeps its default.
ProfileInformation profile(const QString &device, const QString &folder, const QString &appIdentifier)
{
    ProfileInformation info;
    info.deviceUUID = device;
    info.profileName = folder + QStringLiteral(".ovProfile");
    info.profilePath = QStringLiteral("/data/profiles/") + info.profileName;
    info.name = folder;
    info.appIdentifier = appIdentifier;
    return info;
}

// operator== compares folders only; the monitor must hand back every field.
bool sameRecord(const ProfileInformation &a, const ProfileInformation &b)
{
    // Checks every field, including reserved, so a record that was only partly copied still fails.
    return a.deviceUUID == b.deviceUUID && a.profileName == b.profileName && a.profilePath == b.profilePath
        && a.name == b.name && a.appIdentifier == b.appIdentifier && a.reserved == b.reserved;
}

// Flattens records into "device/Work.ovProfile=/usr/bin/editor" strings so that QCOMPARE prints
// readable differences and order is checked too.
QStringList folders(const QList<ProfileInformation> &records)
{
    QStringList result;
    for (const ProfileInformation &info : records)
        result << info.deviceUUID + QLatin1Char('/') + info.profileName + QLatin1Char('=') + info.appIdentifier;
    return result;
}

} // namespace

// Runs headless (offscreen): registration only, no backend.
class TestMonitorDisplayFrontApplicationTool : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every slot, so each test's instance(nullptr) builds a new monitor with no
    // records.
    void cleanup() { MonitorDisplayFrontApplicationTool::release(); }
    void inertWithoutX11();
    void registrationIsKeyedByDeviceAndFolder();
    void releaseAllowsAFreshInstance();
    void frontApplicationIsReportedOnX11();
};

void TestMonitorDisplayFrontApplicationTool::inertWithoutX11()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    // QTest fails the test if this message is not logged, so startThread must report the
    // unsupported platform.
    QTest::ignoreMessage(QtInfoMsg, "Front application monitoring is unsupported on this platform");
    MonitorDisplayFrontApplicationTool *tool = MonitorDisplayFrontApplicationTool::instance(nullptr);
    tool->startThread();
    QVERIFY(!tool->isActive());
    // A later call with a different parent returns the existing instance; the parent counts only
    // when the monitor is first made.
    QCOMPARE(MonitorDisplayFrontApplicationTool::instance(this), tool);
    // Visibility updates on a monitor that never started must be accepted without effect.
    tool->updateAppVisibleState(true);
    tool->updateAppVisibleState(false);
}

void TestMonitorDisplayFrontApplicationTool::registrationIsKeyedByDeviceAndFolder()
{
    MonitorDisplayFrontApplicationTool *tool = MonitorDisplayFrontApplicationTool::instance(nullptr);
    const ProfileInformation work = profile("Orvane[K15]", "Work", "/usr/bin/editor");
    const ProfileInformation otherDevice = profile("Orvane[Q58]", "Work", "/usr/bin/editor");
    const ProfileInformation game = profile("Orvane[K15]", "Game", "/usr/games/game");
    tool->addMonitorApplication(work);
    // The same folder on another device is a separate record, so three are stored.
    tool->addMonitorApplication(otherDevice);
    tool->addMonitorApplication(game);
    QCOMPARE(tool->monitoredApplications().size(), 3);

    ProfileInformation rebound = work;
    rebound.appIdentifier = "/usr/bin/browser";
    rebound.name = "Work renamed";
    // Same device and folder as work, so this replaces it: the size stays 3 and the new binding
    // and name sit at work's old index 0.
    tool->addMonitorApplication(rebound);
    const QList<ProfileInformation> afterReplace = tool->monitoredApplications();
    QCOMPARE(afterReplace.size(), 3);
    QVERIFY(sameRecord(afterReplace.at(0), rebound)); // replaced in place
    QVERIFY(sameRecord(afterReplace.at(1), otherDevice));

    ProfileInformation withdrawn = work;
    withdrawn.appIdentifier.clear(); // the binding does not take part in the key
    tool->removeMonitorApplication(withdrawn);
    // A folder that was never registered removes nothing; the records left keep their order.
    tool->removeMonitorApplication(profile("Orvane[K15]", "Unknown", "/usr/bin/editor"));
    QCOMPARE(folders(tool->monitoredApplications()),
             folders({otherDevice, game}));
}

void TestMonitorDisplayFrontApplicationTool::releaseAllowsAFreshInstance()
{
    QObject owner;
    // QPointer turns null when the monitor is deleted, which shows that release() destroyed it.
    QPointer<MonitorDisplayFrontApplicationTool> tool = MonitorDisplayFrontApplicationTool::instance(&owner);
    tool->addMonitorApplication(profile("Orvane[K15]", "Work", "/usr/bin/editor"));
    MonitorDisplayFrontApplicationTool::release();
    // release() deletes the monitor even though its parent is still alive.
    QVERIFY(tool.isNull());
    // The next instance starts with no records; the work record did not carry over.
    QVERIFY(MonitorDisplayFrontApplicationTool::instance(nullptr)->monitoredApplications().isEmpty());
    // Drops that instance so the block below starts with no monitor.
    MonitorDisplayFrontApplicationTool::release();

    // Deleted with its parent, the next call builds a new one.
    {
        QObject parent;
        tool = MonitorDisplayFrontApplicationTool::instance(&parent);
    }
    // Deleting the parent deleted the monitor, and the singleton must not hand out the dead
    // pointer afterwards.
    QVERIFY(tool.isNull());
    QVERIFY(MonitorDisplayFrontApplicationTool::instance(nullptr));
}

// Runs this binary on a private Xvfb, where TestFrontApplicationOnX11 does
// the real check.
void TestMonitorDisplayFrontApplicationTool::frontApplicationIsReportedOnX11()
{
    OV_RERUN_ON_XVFB_OR_SKIP();
}

// Runs on Xvfb with platform "xcb": plays the window manager by setting the
// root window's _NET_ACTIVE_WINDOW to windows carrying chosen pids.
class TestFrontApplicationOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void boundApplicationIsReportedOncePerChange();

private:
    Window windowOfProcess(qint64 pid);
    void activate(Window window);

    // Own Xlib connection used to create windows and set root properties the way a window manager
    // would.
    Display *m_display = nullptr;
    // A cat process whose pid is bound to the last window activated, so its report marks the end
    // of the sequence.
    QProcess m_marker;
    // Holds the symbolic link to this binary used by the second binding.
    QTemporaryDir m_dir;
};

void TestFrontApplicationOnX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // A null name opens the display named by DISPLAY, which here is the Xvfb this run was started
    // on.
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    QVERIFY(m_dir.isValid());
}

void TestFrontApplicationOnX11::cleanupTestCase()
{
    // The monitor is released before the display closes and the marker is killed.
    MonitorDisplayFrontApplicationTool::release();
    m_marker.kill();
    m_marker.waitForFinished(5000);
    if (m_display)
        XCloseDisplay(m_display);
}

Window TestFrontApplicationOnX11::windowOfProcess(qint64 pid)
{
    // A small window that is never mapped; only its _NET_WM_PID property is read.
    const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
    // Xlib passes format-32 property data as an array of long, even where long is 64 bits, so the
    // pid is widened first.
    const long value = long(pid);
    XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&value), 1);
    return window;
}

void TestFrontApplicationOnX11::activate(Window window)
{
    const long value = long(window);
    XChangeProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False),
                    XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(&value), 1);
    // Flushes the request out of Xlib's buffer at once, so the change reaches the server now
    // rather than on some later call.
    XFlush(m_display);
}

void TestFrontApplicationOnX11::boundApplicationIsReportedOncePerChange()
{
    // The canonical path of the running test, which is bound below both directly and through a
    // link.
    const QString ownExecutable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // A second application to end the sequence with: its report shows that
    // every earlier change has been handled.
    m_marker.start(QStandardPaths::findExecutable("cat"), {});
    QVERIFY(m_marker.waitForStarted(5000));
    const QString markerExecutable = QFileInfo(QStandardPaths::findExecutable("cat")).canonicalFilePath();
    const QString ownLink = m_dir.filePath("linked-app");
    QVERIFY(QFile::link(ownExecutable, ownLink));

    MonitorDisplayFrontApplicationTool *tool = MonitorDisplayFrontApplicationTool::instance(nullptr);
    // Watching starts when asked to, not when the monitor is made.
    QVERIFY(!tool->isActive());
    tool->startThread();
    // A second start must not start a second watcher or undo the first.
    tool->startThread();
    QVERIFY(tool->isActive());
    const ProfileInformation own = profile("Orvane[K15]", "Own", ownExecutable);
    const ProfileInformation ownByLink = profile("Orvane[Q58]", "Own", ownLink);
    const ProfileInformation marker = profile("Orvane[K15]", "Marker", markerExecutable);
    tool->addMonitorApplication(own);
    // The "*", empty and nonexistent bindings must never be reported; the count checked at the end
    // proves it.
    tool->addMonitorApplication(profile("Orvane[K15]", "Default", "*"));
    tool->addMonitorApplication(profile("Orvane[K15]", "Unbound", ""));
    tool->addMonitorApplication(profile("Orvane[K15]", "Other", "/nonexistent/app"));
    // Same folder as own but on another device, bound through the link; it must match the same pid
    // as own.
    tool->addMonitorApplication(ownByLink);
    tool->addMonitorApplication(marker);
    // Created after registration, so only reports caused by the activations below are counted.
    QSignalSpy spy(tool, &MonitorDisplayFrontApplicationTool::sigTargetApplicationDisplayFront);

    const Window ownWindow = windowOfProcess(getpid());
    // pid 1 is not bound to any record, so activating this window must report nothing.
    const Window unregisteredWindow = windowOfProcess(1);
    const Window markerWindow = windowOfProcess(m_marker.processId());

    activate(unregisteredWindow);
    activate(ownWindow);
    // Two reports for the own window: own and ownByLink, in the order they were registered.
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, 5000);

    activate(ownWindow); // the same window again is no change
    activate(markerWindow);
    // Waits for the marker's report; because it comes last, every earlier change has been handled
    // by then.
    QTRY_VERIFY_WITH_TIMEOUT(spy.size() >= 3 && sameRecord(spy.last().at(0).value<ProfileInformation>(), marker),
                             5000);

    const QList<ProfileInformation> expected{own, ownByLink, marker};
    // Exactly three reports means the repeated activation added none and the unbound records never
    // fired.
    QCOMPARE(spy.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(sameRecord(spy.at(i).at(0).value<ProfileInformation>(), expected.at(i)),
                 qPrintable(spy.at(i).at(0).value<ProfileInformation>().profileName));
}

// Generates main() for both classes with a GUI application; the headless class runs first and the
// X11 class runs in the Xvfb rerun.
OV_TEST_MAIN_WITH_X11_RERUN(TestMonitorDisplayFrontApplicationTool, TestFrontApplicationOnX11,
                            TestMain::Application::Gui)

#include "tst_monitordisplayfrontapplicationtool.moc"
