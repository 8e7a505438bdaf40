#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The system keychain entries of the program, all under one service name.
// Use it from the GUI thread only: every job runs asynchronously there; answers come back through the callbacks, never through logs,
// and no stored text is ever logged.
class OVController : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kService = "keychain.orvane.project.app";

    // ok is false on failure, with the keychain's error text.
    using Done = std::function<void(bool ok, const QString &error)>;
    using ReadDone = std::function<void(bool ok, const QString &text, const QString &error)>;

    // The one controller; made on the first call. The language tables are
    // not used by the keychain.
    static OVController *instance(QObject *languageUtilities, QObject *parent);

    // `done` (optional) runs on this object's thread when the job ends;
    // when `context` is given and destroyed first, it is not called.
    void writeKey(const QString &key, const QString &text, QObject *context = nullptr,
                  Done done = {});
    // A missing entry answers ok with an empty text.
    void readKey(const QString &key, QObject *context, ReadDone done);
    // A missing entry counts as deleted.
    void deleteKey(const QString &key, QObject *context = nullptr, Done done = {});
    // Removes every entry a plugin's global settings may be kept under: the
    // one named by its folder and the one under its registration key (the
    // folder name without ".ovPlugin"). Nothing for a name that is no plugin
    // folder name. `done` runs once, after all; ok only when all succeeded.
    void deletePluginKeys(const QString &pluginName, QObject *context = nullptr, Done done = {});

private:
    explicit OVController(QObject *parent);
};
