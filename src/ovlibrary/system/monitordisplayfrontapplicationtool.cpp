/*
 * Tracks which process owns the active X11 window and turns each change into signals for
 * registered profile records. startThread opens a private Xlib connection and listens for root
 * property changes, and a socket notifier calls onX11Events on the owning thread. Each
 * _NET_ACTIVE_WINDOW change is resolved through _NET_WM_PID to an executable path.
 * reportFrontApplication matches that path against the records and sends models that no longer
 * match back to their default. The Xlib error handler and the silenced display pointer are
 * process-wide state shared with the watch's destructor.
 */
#include "ovlibrary/system/monitordisplayfrontapplicationtool.h"
#include "ovlibrary/system/ovprocesstable.h"

#include <QSet>

#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QtDebug>

// Xlib defines macros (Bool, None, Status...) that clash with Qt names, so
// it comes after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "ovlibrary/system/ovx11property.h"

namespace {

// Being a QPointer, this turns null when the tool is deleted, by release() or by its parent, so
// instance() then builds a new one.
QPointer<MonitorDisplayFrontApplicationTool> s_instance;

// Errors on our own connection are expected (a window can vanish between
// the notification and the property read) and must not end the process;
// errors on any other connection go to whoever handled them before.
Display *s_watchDisplay = nullptr;
// When this is null, errors on every connection are ignored, not only those on the watch's
// connection.
XErrorHandler s_previousErrorHandler = nullptr;

int ignoreWatchErrors(Display *display, XErrorEvent *event)
{
    if (display == s_watchDisplay || !s_previousErrorHandler)
        return 0;
    return s_previousErrorHandler(display, event);
}

// Installed once and never removed; s_watchDisplay alone decides which connection it silences.
void installErrorHandler()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    s_previousErrorHandler = XSetErrorHandler(ignoreWatchErrors);
}

} // namespace

struct MonitorDisplayFrontApplicationTool::X11Watch
{
    Display *display = nullptr;
    Window root = 0;
    Atom activeWindow = 0;
    Atom windowPid = 0;

    ~X11Watch()
    {
        if (!display)
            return;
        if (s_watchDisplay == display)
            s_watchDisplay = nullptr;
        XCloseDisplay(display);
    }

    // Two reads: the root's _NET_ACTIVE_WINDOW gives the window, and that window's _NET_WM_PID
    // gives the process. The result is empty when no window is active (id 0), when either read
    // fails (as when the window has vanished), or when the process has no readable executable.
    QString frontExecutable() const
    {
        unsigned long window = 0;
        unsigned long pid = 0;
        if (!readSingleX11Item(display, root, activeWindow, XA_WINDOW, window) || window == 0)
            return {};
        if (!readSingleX11Item(display, window, windowPid, XA_CARDINAL, pid))
            return {};
        return OVProcessTable::executableOf(qint64(pid));
    }
};

MonitorDisplayFrontApplicationTool *MonitorDisplayFrontApplicationTool::instance(QObject *parent)
{
    if (!s_instance)
        s_instance = new MonitorDisplayFrontApplicationTool(parent);
    return s_instance;
}

void MonitorDisplayFrontApplicationTool::release()
{
    delete s_instance.data();
}

MonitorDisplayFrontApplicationTool::MonitorDisplayFrontApplicationTool(QObject *parent)
    : QObject(parent)
{
}

// m_started is set before the platform check, so neither an unsupported platform nor a failed
// display open is retried by a later call.
void MonitorDisplayFrontApplicationTool::startThread()
{
    if (m_started)
        return;
    m_started = true;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        startX11Watch();
    else
        qInfo("Front application monitoring is unsupported on this platform");
}

MonitorDisplayFrontApplicationTool::~MonitorDisplayFrontApplicationTool()
{
    delete m_notifier; // before the connection whose socket it watches
}

void MonitorDisplayFrontApplicationTool::startX11Watch()
{
    auto watch = std::make_unique<X11Watch>();
    watch->display = XOpenDisplay(nullptr);
    if (!watch->display) {
        qWarning("Front application monitoring: cannot open the X display");
        return;
    }
    // The handler and s_watchDisplay are in place before the first request on this connection, so
    // errors from the reads below are ignored rather than passed to the previous handler.
    installErrorHandler();
    s_watchDisplay = watch->display;
    watch->root = DefaultRootWindow(watch->display);
    watch->activeWindow = XInternAtom(watch->display, "_NET_ACTIVE_WINDOW", False);
    watch->windowPid = XInternAtom(watch->display, "_NET_WM_PID", False);
    XSelectInput(watch->display, watch->root, PropertyChangeMask);
    XSync(watch->display, False);
    // Whatever is in front already counts as known: only later changes report.
    m_frontExecutable = watch->frontExecutable();

    m_notifier = new QSocketNotifier(ConnectionNumber(watch->display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MonitorDisplayFrontApplicationTool::onX11Events);
    m_x11 = std::move(watch);
}

void MonitorDisplayFrontApplicationTool::onX11Events()
{
    // Property reads also pull events into Xlib's queue, so drain the queue
    // rather than trusting the socket alone.
    while (XPending(m_x11->display) > 0) {
        XEvent event;
        XNextEvent(m_x11->display, &event);
        if (event.type == PropertyNotify && event.xproperty.window == m_x11->root
            && event.xproperty.atom == m_x11->activeWindow)
            onActiveWindowChanged();
    }
}

void MonitorDisplayFrontApplicationTool::onActiveWindowChanged()
{
    const QString executable = m_x11->frontExecutable();
    // Only a different path reports, so moving between two windows of one program emits nothing;
    // an empty path counts as a change and sends every following model back to its default.
    if (executable == m_frontExecutable)
        return;
    m_frontExecutable = executable;
    reportFrontApplication(executable);
}

void MonitorDisplayFrontApplicationTool::reportFrontApplication(const QString &executable)
{
    // A copy: a receiver may register or withdraw records while we report.
    const QList<ProfileInformation> applications = m_applications;
    // Example: models A and B followed the old application, and only a record of A matches the new
    // one. followed becomes {A} and left is {B}, so A's record is announced and B gets
    // sigSwitchToDefaultScene.
    QSet<QString> followed;
    for (const ProfileInformation &info : applications) {
        if (!executable.isEmpty() && isApplicationBound(info)
            && identifierMatches(info.appIdentifier, executable)) {
            followed.insert(info.deviceUUID);
            emit sigTargetApplicationDisplayFront(info);
        }
    }
    // A model that followed the application now left goes back to its
    // default profile.
    const QSet<QString> left = m_followingModels - followed;
    m_followingModels = followed;
    for (const QString &model : left)
        emit sigSwitchToDefaultScene(model);
}

bool MonitorDisplayFrontApplicationTool::isApplicationBound(const ProfileInformation &info)
{
    return !info.appIdentifier.isEmpty() && info.appIdentifier != QLatin1String("*");
}

bool MonitorDisplayFrontApplicationTool::identifierMatches(const QString &identifier, const QString &executable)
{
    // Exact text matches first. Otherwise only an absolute identifier is resolved, so a record for
    // /usr/bin/app that links to /opt/app/bin/app matches that executable. A file that no longer
    // exists has an empty canonical path and never matches.
    if (identifier == executable)
        return true;
    const QFileInfo file(identifier);
    if (!file.isAbsolute())
        return false;
    const QString canonical = file.canonicalFilePath();
    return !canonical.isEmpty() && canonical == executable;
}

int MonitorDisplayFrontApplicationTool::indexOf(const ProfileInformation &info) const
{
    // appIdentifier is not part of the key, so adding a record with a new application for the same
    // device and profile replaces the old one.
    for (int i = 0; i < m_applications.size(); ++i) {
        const ProfileInformation &entry = m_applications.at(i);
        if (entry.deviceUUID == info.deviceUUID && entry.profileName == info.profileName
            && entry.profilePath == info.profilePath)
            return i;
    }
    return -1;
}

void MonitorDisplayFrontApplicationTool::addMonitorApplication(const ProfileInformation &info)
{
    const int index = indexOf(info);
    if (index < 0)
        m_applications.append(info);
    else
        m_applications[index] = info;
}

void MonitorDisplayFrontApplicationTool::removeMonitorApplication(const ProfileInformation &info)
{
    const int index = indexOf(info);
    if (index >= 0)
        m_applications.removeAt(index);
}

QList<ProfileInformation> MonitorDisplayFrontApplicationTool::monitoredApplications() const
{
    return m_applications;
}

void MonitorDisplayFrontApplicationTool::updateAppVisibleState(bool visible)
{
    m_appVisible = visible;
}

bool MonitorDisplayFrontApplicationTool::isActive() const
{
    return m_x11 != nullptr;
}
