#pragma once

#include <QDBusConnection>
#include <QFuture>
#include <QString>
#include <QVariantList>

// Calls to desktop services on the session bus (and the login manager on
// the system bus), shared by the system
// controls. Every call is asynchronous with a short timeout and starts on
// the application's thread, whatever thread asks; without a session bus or
// the service it is a logged no-op whose future holds false.
namespace OVSessionServices {

// `method` of org.mpris.MediaPlayer2.Player on the first media player on
// the bus.
QFuture<bool> callMediaPlayer(const QString &method, const QVariantList &args = {});
// `method` of `interface` at `path` of `service` on `bus`.
QFuture<bool> callService(QDBusConnection::BusType bus, const QString &service,
                          const QString &path, const QString &interface, const QString &method,
                          const QVariantList &args = {});
// `method` of the desktop's org.freedesktop.ScreenSaver service.
QFuture<bool> callScreenSaver(const QString &method, const QVariantList &args = {});
// A future that already holds `result`.
QFuture<bool> finished(bool result);
// A logged no-op for a control this platform does not have.
QFuture<bool> unsupported(const char *control);

} // namespace OVSessionServices
