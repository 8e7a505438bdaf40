#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "ovlibrary/ovlibrarytypes.h"

class QSocketNotifier;

// Watches which application owns the front window and reports the profiles
// bound to it. One instance per process.
//
// An application is identified by the absolute path of its executable (what
// the application selector offers); symbolic links in a registered
// identifier are resolved before comparing. Records whose identifier is
// empty or "*" are kept but never reported.
//
// Backends, from startThread() on: on X11 (platform "xcb") a connection of
// its own follows the root window's _NET_ACTIVE_WINDOW and maps the
// window's _NET_WM_PID to /proc/<pid>/exe. Elsewhere (Wayland, offscreen)
// there is no general way to learn the front window, so the monitor stays
// inert.
class MonitorDisplayFrontApplicationTool : public QObject
{
    Q_OBJECT

public:
    // Created on the first call, with `parent`; later calls ignore it.
    static MonitorDisplayFrontApplicationTool *instance(QObject *parent);
    static void release();

    // Records are keyed by device, folder name and folder path: adding a
    // record again replaces the earlier one in place.
    void addMonitorApplication(const ProfileInformation &info);
    void removeMonitorApplication(const ProfileInformation &info);
    QList<ProfileInformation> monitoredApplications() const;

    // The main window reports whether it is shown; kept for the application.
    void updateAppVisibleState(bool visible);

    // Starts watching the front window; later calls do nothing.
    void startThread();
    // Whether a backend watches the front window.
    bool isActive() const;

signals:
    // Once per change of the front application, for each registered record
    // bound to the application that came to the front.
    void sigTargetApplicationDisplayFront(const ProfileInformation &info);
    // The application a model's profile followed is no longer in front.
    void sigSwitchToDefaultScene(const QString &model);

private:
    explicit MonitorDisplayFrontApplicationTool(QObject *parent);
    ~MonitorDisplayFrontApplicationTool() override;

    struct X11Watch;

    void startX11Watch();
    void onX11Events();
    void onActiveWindowChanged();
    void reportFrontApplication(const QString &executable);
    static bool isApplicationBound(const ProfileInformation &info);
    static bool identifierMatches(const QString &identifier, const QString &executable);
    int indexOf(const ProfileInformation &info) const;

    QList<ProfileInformation> m_applications;
    std::unique_ptr<X11Watch> m_x11;
    QSocketNotifier *m_notifier = nullptr;
    QString m_frontExecutable;
    // Models whose profile follows the application now in front.
    QSet<QString> m_followingModels;
    bool m_appVisible = false;
    bool m_started = false;
};
