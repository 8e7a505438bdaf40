/*
 * Keeps the program's keychain entries through asynchronous QtKeychain jobs, each answering
 * through a callback that is skipped once its optional context object is gone. Writes and deletes
 * are counted from start to answer, so waitForChanges() can run the event loop until all have
 * answered; reads are not counted. deletePluginKeys() fans out one delete per key and joins their
 * answers into a single callback.
 */
#include "ovlibrary/plugins/ovcontroller.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QtGlobal>

#include <memory>

#include "ovlibrary/plugins/ovpluginmanager.h"

#include <qt6keychain/keychain.h>

namespace {

// Runs `callback` unless a context was given and has gone.
template <typename Callback>
auto guarded(QObject *context, Callback callback)
{
    // A QPointer reads null both when no context was given and when the given one was destroyed;
    // hasContext tells the two apart, so a callback without a context always runs.
    const bool hasContext = context != nullptr;
    return [hasContext, guard = QPointer<QObject>(context), callback](auto &&...args) {
        // `callback` is tested as a boolean, so a default, empty callback is never called.
        if (callback && (!hasContext || guard))
            callback(std::forward<decltype(args)>(args)...);
    };
}

} // namespace

OVController::OVController(QObject *parent) : QObject(parent) {}

OVController *OVController::instance(QObject *languageUtilities, QObject *parent)
{
    Q_UNUSED(languageUtilities);
    static QPointer<OVController> controller;
    if (!controller)
        controller = new OVController(parent ? parent : QCoreApplication::instance());
    return controller;
}

void OVController::writeKey(const QString &key, const QString &text, QObject *context, Done done)
{
    auto *job = new QKeychain::WritePasswordJob(serviceName(), this);
    job->setKey(key);
    job->setTextData(text);
    // Counted before the job starts, so waitForChanges() already waits for it.
    changeStarted();
    connect(job, &QKeychain::Job::finished, this,
            [this, key, call = guarded(context, done)](QKeychain::Job *finished) {
                // The guard runs changeAnswered() when the handler returns, after `call`, so a
                // waiter sees the count drop only once the caller's callback has run.
                const auto answered = qScopeGuard([this] { changeAnswered(); });
                const bool ok = finished->error() == QKeychain::NoError;
                if (!ok)
                    qWarning().noquote() << "Write key failed:" << key << finished->errorString();
                call(ok, ok ? QString() : finished->errorString());
            });
    job->start();
}

void OVController::readKey(const QString &key, QObject *context, ReadDone done)
{
    auto *job = new QKeychain::ReadPasswordJob(serviceName(), this);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this,
            [call = guarded(context, done)](QKeychain::Job *finished) {
                auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
                // A missing entry is no error: it reads as ok with empty text.
                if (read->error() == QKeychain::EntryNotFound)
                    return call(true, QString(), QString());
                const bool ok = read->error() == QKeychain::NoError;
                call(ok, ok ? read->textData() : QString(), ok ? QString() : read->errorString());
            });
    job->start();
}

void OVController::deleteKey(const QString &key, QObject *context, Done done)
{
    auto *job = new QKeychain::DeletePasswordJob(serviceName(), this);
    job->setKey(key);
    changeStarted();
    connect(job, &QKeychain::Job::finished, this,
            [this, key, call = guarded(context, done)](QKeychain::Job *finished) {
                const auto answered = qScopeGuard([this] { changeAnswered(); });
                // Deleting an entry that is not there counts as success, so deleting twice is
                // harmless.
                const bool ok = finished->error() == QKeychain::NoError
                                || finished->error() == QKeychain::EntryNotFound;
                if (!ok)
                    qWarning().noquote() << "Delete key failed:" << key << finished->errorString();
                call(ok, ok ? QString() : finished->errorString());
            });
    job->start();
}

void OVController::deletePluginKeys(const QString &pluginName, QObject *context, Done done)
{
    const QStringList keys = OVPluginManager::globalSettingsKeys(pluginName);
    if (keys.isEmpty()) {
        qWarning().noquote() << "No plugin keys to delete for" << pluginName;
        guarded(context, done)(false, QStringLiteral("not a plugin folder name"));
        return;
    }
    struct Pending
    {
        int left = 0;
        bool ok = true;
        QString error;
    };
    // Shared by every per-key callback; the last to answer calls `done`. Example: keys
    // "foo.ovPlugin" and "foo", the first failing with error E: left goes 2, 1, 0 and `done` gets
    // (false, E). With several failures the last error answered is kept.
    auto pending = std::make_shared<Pending>();
    pending->left = int(keys.size());
    auto call = guarded(context, done);
    for (const QString &key : keys) {
        // No context here, so each inner answer is always counted; only the final call is guarded.
        deleteKey(key, nullptr, [pending, call](bool ok, const QString &error) {
            if (!ok) {
                pending->ok = false;
                pending->error = error;
            }
            if (--pending->left == 0)
                call(pending->ok, pending->error);
        });
    }
}

bool OVController::waitForChanges(int timeoutMs)
{
    if (m_changesPending == 0)
        return true;
    QEventLoop loop;
    // The timer and the connection both have the local loop as context, so neither outlives it.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(this, &OVController::changesAnswered, &loop, &QEventLoop::quit);
    loop.exec();
    return m_changesPending == 0;
}

void OVController::changeStarted()
{
    ++m_changesPending;
}

void OVController::changeAnswered()
{
    if (--m_changesPending == 0)
        emit changesAnswered();
}

QString OVController::serviceName()
{
    return qEnvironmentVariable("ORVANE_KEYCHAIN_SERVICE", QString::fromLatin1(kService));
}
