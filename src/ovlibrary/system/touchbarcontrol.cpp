/*
 * Maps each touch-bar action to a desktop service call and returns the outcome as a QFuture<bool>
 * without waiting. Controls with no counterpart go to OVSessionServices::unsupported. Sleep, the
 * screen saver, lock and the media keys go through OVSessionServices D-Bus helpers. The volume
 * keys go to a temporary VolumeController. Show desktop runs an Xlib round trip on Qt's global
 * thread pool.
 */
#include "ovlibrary/system/touchbarcontrol.h"

#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>

#include "ovlibrary/system/ovsessionservices.h"
#include "ovlibrary/system/volumecontroller.h"

// Last: Xlib defines macros (Bool, Status) that clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "ovlibrary/system/ovx11property.h"

using OVSessionServices::callMediaPlayer;
using OVSessionServices::callScreenSaver;
using OVSessionServices::unsupported;

namespace {

// Whether the window manager shows the desktop now (_NET_SHOWING_DESKTOP).
bool showingDesktop(Display *display, Window root, Atom atom)
{
    // A missing or unreadable property counts as not showing, so the toggle then asks to show the
    // desktop.
    unsigned long showing = 0;
    return readSingleX11Item(display, root, atom, XA_CARDINAL, showing) && showing != 0;
}

// Asks the window manager to toggle the desktop, the way pagers do.
bool toggleShowDesktop()
{
    // Opens a connection of its own for each call, and opens and closes it on the worker thread
    // that runs the call.
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        qInfo("No X display: show desktop skipped");
        return false;
    }
    const Window root = DefaultRootWindow(display);
    const Atom atom = XInternAtom(display, "_NET_SHOWING_DESKTOP", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = atom;
    event.xclient.format = 32;
    // data.l[0] is the wanted state: 1 shows the desktop and 0 leaves it. Reading the current
    // state first is what makes this a toggle.
    event.xclient.data.l[0] = showingDesktop(display, root, atom) ? 0 : 1;
    // Sent to the root window with the redirect and notify masks, which is how EWMH client
    // messages reach the window manager.
    const Status sent = XSendEvent(display, root, False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // XSync flushes the request before the display closes. The result only tells that the event
    // was sent, not that the window manager acted on it.
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0;
}

} // namespace

TouchBarControl::TouchBarControl(QObject *parent) : QObject(parent) {}

QFuture<bool> TouchBarControl::dispatchCenter() { return unsupported("The window overview"); }
QFuture<bool> TouchBarControl::focusOnSearch() { return unsupported("Search focus"); }
QFuture<bool> TouchBarControl::siri() { return unsupported("The voice assistant"); }
QFuture<bool> TouchBarControl::notificationCenter() { return unsupported("The notification centre"); }
QFuture<bool> TouchBarControl::doNotDisturbMode() { return unsupported("Do not disturb"); }
QFuture<bool> TouchBarControl::screenshot() { return unsupported("The screenshot control"); }
QFuture<bool> TouchBarControl::dictation() { return unsupported("Dictation"); }
QFuture<bool> TouchBarControl::inputMethod() { return unsupported("The input method switch"); }
QFuture<bool> TouchBarControl::launchpad() { return unsupported("The application launcher"); }
QFuture<bool> TouchBarControl::increaseScreenBrightness() { return unsupported("Screen brightness"); }
QFuture<bool> TouchBarControl::decreaseScreenBrightness() { return unsupported("Screen brightness"); }

// Through the login manager, which asks for authorisation where it must.
QFuture<bool> TouchBarControl::sleep()
{
    const QString login = QStringLiteral("org.freedesktop.login1");
    // The boolean argument of Suspend is login1's interactive flag, so the login manager may ask
    // for authorisation.
    return OVSessionServices::callService(QDBusConnection::SystemBus, login,
                                          QStringLiteral("/org/freedesktop/login1"),
                                          login + QStringLiteral(".Manager"),
                                          QStringLiteral("Suspend"), {true});
}

QFuture<bool> TouchBarControl::showDesktop()
{
    return QtConcurrent::run(&toggleShowDesktop);
}

QFuture<bool> TouchBarControl::desktopSaver()
{
    return callScreenSaver(QStringLiteral("SetActive"), {true});
}

QFuture<bool> TouchBarControl::screenLock()
{
    return callScreenSaver(QStringLiteral("Lock"));
}

QFuture<bool> TouchBarControl::previousTrack()
{
    return callMediaPlayer(QStringLiteral("Previous"));
}

QFuture<bool> TouchBarControl::fastRewind()
{
    // MPRIS Seek is relative, so a negative offset of kSeekStepUsec (10 s) moves back.
    return callMediaPlayer(QStringLiteral("Seek"), {-kSeekStepUsec});
}

QFuture<bool> TouchBarControl::playpause()
{
    return callMediaPlayer(QStringLiteral("PlayPause"));
}

QFuture<bool> TouchBarControl::fastForward()
{
    return callMediaPlayer(QStringLiteral("Seek"), {kSeekStepUsec});
}

QFuture<bool> TouchBarControl::nextTrack()
{
    return callMediaPlayer(QStringLiteral("Next"));
}

QFuture<bool> TouchBarControl::volumeUp()
{
    return VolumeController().increaseOutputVolume(kVolumeStepPercent);
}

QFuture<bool> TouchBarControl::volumeDown()
{
    return VolumeController().decreaseOutputVolume(kVolumeStepPercent);
}

QFuture<bool> TouchBarControl::mute()
{
    // This toggles the mute of the default output device, not of the player.
    return VolumeController().toggleOutputMute();
}
