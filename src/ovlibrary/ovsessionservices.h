#pragma once

#include <QFuture>
#include <QString>
#include <QVariantList>

// Calls to desktop services on the session bus, shared by the system
// controls. Every call is asynchronous with a short timeout and starts on
// the application's thread, whatever thread asks; without a session bus or
// the service it is a logged no-op whose future holds false.
namespace OVSessionServices {

// `method` of org.mpris.MediaPlayer2.Player on the first media player on
// the bus.
QFuture<bool> callMediaPlayer(const QString &method, const QVariantList &args = {});
// `method` of the desktop's org.freedesktop.ScreenSaver service.
QFuture<bool> callScreenSaver(const QString &method, const QVariantList &args = {});
// A future that already holds `result`.
QFuture<bool> finished(bool result);
// A logged no-op for a control this platform does not have.
QFuture<bool> unsupported(const char *control);

} // namespace OVSessionServices
