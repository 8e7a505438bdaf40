// The system controls against real peers on the private session bus: a
// small media player and a screen saver service made here, each recording
// the calls it gets. Without a bus, display or sound server every control
// is a logged no-op that answers at once (checked in a child process).
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QScopeGuard>
#include <QTest>

#include <functional>

#include "buspeer.h"
#include "childtestrun.h"
#include "ovlibrary/system/ovmediakeys.h"
#include "ovlibrary/system/simulatedkeyboardevent.h"
#include "ovlibrary/system/touchbarcontrol.h"
#include "xvfbserver.h"

// Last: Xlib's macros clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef Bool
#undef Status

namespace {

// Exported under the login manager's D-Bus interface name; each Suspend call is kept in calls as
// text.
class FakeLoginManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QStringList calls;

public slots:
    void Suspend(bool interactive)
    {
        // A call with true is recorded as "Suspend(true)", the exact entry
        // sleepAsksTheLoginManager expects.
        calls << QStringLiteral("Suspend(%1)").arg(interactive ? "true" : "false");
    }
};

class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;

public slots:
    void Lock() { calls << QStringLiteral("Lock"); }
    // Returns true as the D-Bus reply, after recording the argument.
    bool SetActive(bool active)
    {
        calls << QStringLiteral("SetActive(%1)").arg(active ? "true" : "false");
        return true;
    }
};

// The desktop toggle the window manager was asked for: 1 show, 0 hide, -1
// none. Plays the window manager on the root window. The sender synced
// before its future finished, so one round trip here brings the request.
long requestedDesktopToggle(Display *display)
{
    const Atom atom = XInternAtom(display, "_NET_SHOWING_DESKTOP", False);
    // Only events already queued are read; events of other types are discarded, the first matching
    // ClientMessage gives its first data word, and -1 means none came.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == atom)
            return event.xclient.data.l[0];
    }
    return -1;
}

// Wraps isFinished so the QTRY macros can poll a future.
bool settled(const QFuture<bool> &future)
{
    return future.isFinished();
}

} // namespace

class TestTouchBarControl : public QObject
{
    Q_OBJECT

private slots:
    void mediaControlsReachThePlayer_data();
    void mediaControlsReachThePlayer();
    void screenSaverControls();
    void sleepAsksTheLoginManager();
    void showDesktopAsksTheWindowManager();
    void noPlayerIsANoOp();
    void macOnlyControlsAreNoOps();
    void noServicesDegradeWithoutWaiting();
    void degradedChild();
};

using Control = std::function<QFuture<bool>()>;
// Registering the std::function type lets it be a QTest data column.
Q_DECLARE_METATYPE(Control)

void TestTouchBarControl::mediaControlsReachThePlayer_data()
{
    QTest::addColumn<Control>("control");
    QTest::addColumn<QString>("call");
    auto touch = [](QFuture<bool> (TouchBarControl::*op)()) -> Control {
        // Each call builds a fresh TouchBarControl and calls the member on it.
        return [op] { return (TouchBarControl().*op)(); };
    };
    auto key = [](int code) -> Control { return [code] { return OVMediaKeys::dispatch(code); }; };
    QTest::newRow("playpause") << touch(&TouchBarControl::playpause) << "PlayPause";
    QTest::newRow("nextTrack") << touch(&TouchBarControl::nextTrack) << "Next";
    QTest::newRow("previousTrack") << touch(&TouchBarControl::previousTrack) << "Previous";
    // fastForward and fastRewind should send a Seek of the same size with opposite signs.
    QTest::newRow("fastForward") << touch(&TouchBarControl::fastForward) << "Seek(10000000)";
    QTest::newRow("fastRewind") << touch(&TouchBarControl::fastRewind) << "Seek(-10000000)";
    QTest::newRow("key 176") << key(176) << "Next";
    QTest::newRow("key 177") << key(177) << "Previous";
    QTest::newRow("key 178") << key(178) << "Stop";
    QTest::newRow("key 179") << key(179) << "PlayPause";
    // The media keys of key simulation take the same road.
    const Control typed = [] {
        SimulatedKeyboardEvent().sendKey(179, false);
        // sendKey gives nothing back, so a ready future of true is returned and the check rests on
        // the player's call list.
        return QtFuture::makeReadyFuture(true);
    };
    QTest::newRow("sendKey 179") << typed << "PlayPause";
}

void TestTouchBarControl::mediaControlsReachThePlayer()
{
    QFETCH(Control, control);
    QFETCH(QString, call);
    FakeMediaPlayer player;
    // The player joins the session bus under its service name and object path; registered is false
    // when that fails.
    BusPeer peer(QStringLiteral("ovtest-player"), FakeMediaPlayer::serviceName(),
                 FakeMediaPlayer::objectPath(), &player);
    QVERIFY2(peer.registered, "the test player could not join the session bus");

    const QFuture<bool> future = control();
    QTRY_VERIFY_WITH_TIMEOUT(settled(future), 5000);
    QVERIFY(future.result());
    // The call reaches the player asynchronously, so its list is polled until it holds exactly the
    // one expected call.
    QTRY_COMPARE_WITH_TIMEOUT(player.calls, QStringList{call}, 5000);
}

void TestTouchBarControl::screenSaverControls()
{
    FakeScreenSaver saver;
    BusPeer peer(QStringLiteral("ovtest-saver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                 QStringLiteral("/org/freedesktop/ScreenSaver"), &saver);
    QVERIFY2(peer.registered, "the test screen saver could not join the session bus");

    const QFuture<bool> lock = TouchBarControl().screenLock();
    QTRY_VERIFY_WITH_TIMEOUT(settled(lock), 5000);
    const QFuture<bool> activate = TouchBarControl().desktopSaver();
    QTRY_VERIFY_WITH_TIMEOUT(settled(activate), 5000);
    QVERIFY(lock.result() && activate.result());
    // Both futures are awaited before comparing, and the calls must arrive in order: Lock, then
    // SetActive(true).
    QCOMPARE(saver.calls, (QStringList{"Lock", "SetActive(true)"}));
}

void TestTouchBarControl::sleepAsksTheLoginManager()
{
    // Never against a real login manager: only where the headless
    // environment points the system bus at its private session bus.
    if (qgetenv("DBUS_SYSTEM_BUS_ADDRESS") != qgetenv("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("needs the system bus of scripts/headless-env.sh");
    FakeLoginManager manager;
    // The fake joins the system bus, which the environment check above makes the same private bus.
    BusPeer peer(QStringLiteral("ovtest-login"), QStringLiteral("org.freedesktop.login1"),
                 QStringLiteral("/org/freedesktop/login1"), &manager,
                 QDBusConnection::SystemBus);
    QVERIFY2(peer.registered, "the test login manager could not join the bus");
    const QFuture<bool> future = TouchBarControl().sleep();
    QTRY_VERIFY_WITH_TIMEOUT(settled(future), 5000);
    QVERIFY(future.result());
    QCOMPARE(manager.calls, QStringList{"Suspend(true)"});
}

void TestTouchBarControl::showDesktopAsksTheWindowManager()
{
    XvfbServer xvfb;
    QString error;
    bool missing = false;
    // The test is skipped only when Xvfb is missing; any other start failure fails it.
    if (!xvfb.start(&error, &missing)) {
        if (missing)
            QSKIP("Xvfb is not installed");
        QFAIL(qPrintable(error));
    }
    const QByteArray name = xvfb.display().toLocal8Bit();
    const QByteArray previous = qgetenv("DISPLAY");
    qputenv("DISPLAY", name);
    // DISPLAY points TouchBarControl at this server; the guard puts it back when the scope ends,
    // even on failure.
    auto restore = qScopeGuard([&] { qputenv("DISPLAY", previous); });
    Display *display = XOpenDisplay(name.constData());
    QVERIFY(display);
    auto close = qScopeGuard([display] { XCloseDisplay(display); });
    const Window root = DefaultRootWindow(display);
    // Selecting SubstructureRedirectMask on the root window makes this connection act as the
    // window manager, so the desktop request sent to the root reaches it.
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);

    const QFuture<bool> show = TouchBarControl().showDesktop();
    QTRY_VERIFY_WITH_TIMEOUT(settled(show), 5000);
    QVERIFY(show.result());
    QCOMPARE(requestedDesktopToggle(display), 1L);
    // Once the desktop shows, the same control asks to hide it again.
    const Atom atom = XInternAtom(display, "_NET_SHOWING_DESKTOP", False);
    const long showing = 1;
    // Setting _NET_SHOWING_DESKTOP to 1 on the root window makes the control see the desktop as
    // shown, so it asks for 0.
    XChangeProperty(display, root, atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&showing), 1);
    XSync(display, False);
    const QFuture<bool> hide = TouchBarControl().showDesktop();
    QTRY_VERIFY_WITH_TIMEOUT(settled(hide), 5000);
    QCOMPARE(requestedDesktopToggle(display), 0L);
}

void TestTouchBarControl::noPlayerIsANoOp()
{
    QTest::ignoreMessage(QtInfoMsg, "No media player on the session bus: PlayPause skipped");
    const QFuture<bool> future = TouchBarControl().playpause();
    QTRY_VERIFY_WITH_TIMEOUT(settled(future), 5000);
    // With no player, the future finishes with false and the skip is logged.
    QVERIFY(!future.result());
    QVERIFY(!OVMediaKeys::send(36));
}

void TestTouchBarControl::macOnlyControlsAreNoOps()
{
    QTest::ignoreMessage(QtInfoMsg, "The voice assistant is unsupported on this platform");
    QTest::ignoreMessage(QtInfoMsg, "The application launcher is unsupported on this platform");
    QTest::ignoreMessage(QtInfoMsg, "Dictation is unsupported on this platform");
    TouchBarControl control;
    // These futures are already finished when returned, each with false.
    for (const QFuture<bool> &f : {control.siri(), control.launchpad(), control.dictation()}) {
        QVERIFY(f.isFinished());
        QVERIFY(!f.result());
    }
}

// Runs degradedChild in a process with no bus, display or sound server.
void TestTouchBarControl::noServicesDegradeWithoutWaiting()
{
    QString output;
    // The child runs degradedChild; its output must contain each control's skip message.
    QVERIFY2(ChildTestRun::passesWithoutServices("degradedChild", &output), qPrintable(output));
    QVERIFY2(output.contains("No session bus: media player PlayPause skipped"), qPrintable(output));
    QVERIFY2(output.contains("Sound server unavailable: sound output control skipped"),
             qPrintable(output));
    QVERIFY2(output.contains("No X display: show desktop skipped"), qPrintable(output));
    QVERIFY2(output.contains("No system bus: org.freedesktop.login1.Manager.Suspend skipped"),
             qPrintable(output));
}

void TestTouchBarControl::degradedChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs only in the child process of noServicesDegradeWithoutWaiting");
    QElapsedTimer clock;
    clock.start();
    TouchBarControl control;
    // Seven controls started together, covering the session bus, sound server, X display and
    // system bus.
    const QList<QFuture<bool>> futures{control.playpause(), control.screenLock(),
                                       control.mute(), control.volumeUp(),
                                       control.showDesktop(), control.sleep(),
                                       OVMediaKeys::dispatch(176)};
    // The calls only start the work: the caller's thread is free at once.
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    for (const QFuture<bool> &f : futures) {
        // Each future must finish within 10 s, and all of them with false.
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 10000);
        QVERIFY(!f.result());
    }
}

QTEST_GUILESS_MAIN(TestTouchBarControl)
#include "tst_touchbarcontrol.moc"
