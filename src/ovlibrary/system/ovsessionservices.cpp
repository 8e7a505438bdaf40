/*
 * Sends D-Bus method calls asynchronously and turns each reply into a QFuture<bool> that holds
 * whether the call succeeded. Each public call goes through onBus. With no application or bus,
 * onBus hands back a future already holding false. Otherwise it runs a starter on the
 * application's thread with a shared promise. The starter calls send, whose callback settles the
 * promise through succeeded. callMediaPlayer first lists the bus names, then calls the first
 * player among them.
 */
#include "ovlibrary/system/ovsessionservices.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QPromise>
#include <QStringList>

#include <functional>
#include <memory>

using OVSessionServices::finished;

namespace {

constexpr int kCallTimeoutMs = 2000;
const QString kPlayerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");

using Promise = std::shared_ptr<QPromise<bool>>;

// Gives the future its single result and marks it finished.
void settle(const Promise &promise, bool result)
{
    promise->addResult(result);
    promise->finish();
}

QDBusConnection connection(QDBusConnection::BusType bus)
{
    return bus == QDBusConnection::SystemBus ? QDBusConnection::systemBus()
                                             : QDBusConnection::sessionBus();
}

// Sends `message` and hands the reply to `done` on the application's thread.
void send(const QDBusMessage &message, std::function<void(const QDBusMessage &)> done,
          QDBusConnection::BusType type = QDBusConnection::SessionBus)
{
    QDBusConnection bus = connection(type);
    // The watcher has no parent and deletes itself once its reply arrives. The timeout turns a
    // missing answer into an error reply, so a reply always comes.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kCallTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done](QDBusPendingCallWatcher *w) {
                         w->deleteLater();
                         done(w->reply());
                     });
}

bool succeeded(const QDBusMessage &reply, const QString &what)
{
    // Anything but an error reply counts as success, including a reply with no arguments.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return true;
    qInfo().noquote() << what << "failed:" << reply.errorMessage();
    return false;
}

// Runs `start` on the application's thread with a fresh promise, unless
// there is no such bus.
QFuture<bool> onBus(const QString &what, std::function<void(Promise)> start,
                    QDBusConnection::BusType bus = QDBusConnection::SessionBus)
{
    auto *app = QCoreApplication::instance();
    if (!app || !connection(bus).isConnected()) {
        qInfo().noquote() << (bus == QDBusConnection::SystemBus ? "No system bus:"
                                                                 : "No session bus:")
                          << what << "skipped";
        return finished(false);
    }
    // The promise is shared because the queued starter and the reply callbacks it sets up outlive
    // this function.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // This runs directly when already on the application's thread and is queued to it otherwise.
    // Either way the caller gets the future at once.
    QMetaObject::invokeMethod(app, [start, promise] { start(promise); });
    return future;
}

void callFirstPlayer(const Promise &promise, const QString &method, const QVariantList &args,
                     const QStringList &names)
{
    // names is sorted, so the first matching name in order wins. With org.mpris.MediaPlayer2.alpha
    // and org.mpris.MediaPlayer2.beta on the bus, only alpha is called.
    for (const QString &name : names) {
        if (!name.startsWith(kPlayerPrefix))
            continue;
        QDBusMessage call = QDBusMessage::createMethodCall(
            name, QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
        call.setArguments(args);
        const QString what = QStringLiteral("Media player ") + method;
        // Returning here keeps the no-player branch below from settling the promise a second time.
        return send(call, [promise, what](const QDBusMessage &reply) {
            settle(promise, succeeded(reply, what));
        });
    }
    qInfo().noquote() << "No media player on the session bus:" << method << "skipped";
    settle(promise, false);
}

} // namespace

namespace OVSessionServices {

QFuture<bool> finished(bool result)
{
    // The promise is finished before it goes out of scope, so its future keeps the result.
    QPromise<bool> promise;
    promise.start();
    promise.addResult(result);
    promise.finish();
    return promise.future();
}

QFuture<bool> callMediaPlayer(const QString &method, const QVariantList &args)
{
    return onBus(QStringLiteral("media player ") + method, [method, args](Promise promise) {
        const QDBusMessage list = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
        send(list, [promise, method, args](const QDBusMessage &reply) {
            if (!succeeded(reply, QStringLiteral("Listing the bus names")))
                return settle(promise, false);
            // The first argument of the ListNames reply holds the names. If it is missing, the
            // list is empty and the call takes the no-player path.
            QStringList names = reply.arguments().value(0).toStringList();
            names.sort();
            callFirstPlayer(promise, method, args, names);
        });
    });
}

QFuture<bool> callService(QDBusConnection::BusType bus, const QString &service,
                          const QString &path, const QString &interface, const QString &method,
                          const QVariantList &args)
{
    const QString what = interface + QLatin1Char('.') + method;
    // Copies bus, the names and args into the starter, since it may run after this call returns.
    return onBus(what, [=](Promise promise) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(args);
        send(call, [promise, what](const QDBusMessage &reply) {
            settle(promise, succeeded(reply, what));
        }, bus);
    }, bus);
}

QFuture<bool> callScreenSaver(const QString &method, const QVariantList &args)
{
    const QString name = QStringLiteral("org.freedesktop.ScreenSaver");
    return callService(QDBusConnection::SessionBus, name, QStringLiteral("/org/freedesktop/ScreenSaver"),
                       name, method, args);
}

QFuture<bool> unsupported(const char *control)
{
    qInfo("%s is unsupported on this platform", control);
    return finished(false);
}

} // namespace OVSessionServices
