#pragma once

#include <QObject>
#include <QString>

#include "ovlibrary/system/ovkeychain.h"

// The system keychain entries of the program, all under one service name.
// Use it from the GUI thread only: every job runs asynchronously there; answers come back through the callbacks, never through logs,
// and no stored text is ever logged.
class OVController : public QObject, public OVKeychain
{
    Q_OBJECT

public:
    static constexpr auto kService = "keychain.orvane.project.app";
    // kService, unless ORVANE_KEYCHAIN_SERVICE names another: tests running
    // side by side on one session keychain each keep entries of their own.
    static QString serviceName();

    using Done = OVKeychain::Done;
    using ReadDone = OVKeychain::ReadDone;

    // The one controller; made on the first call. The language tables are
    // not used by the keychain.
    static OVController *instance(QObject *languageUtilities, QObject *parent);

    // The jobs answer on this object's thread.
    void writeKey(const QString &key, const QString &text, QObject *context = nullptr,
                  Done done = {}) override;
    void readKey(const QString &key, QObject *context, ReadDone done) override;
    void deleteKey(const QString &key, QObject *context = nullptr, Done done = {}) override;
    // Removes every entry a plugin's global settings may be kept under: the
    // one named by its folder and the one under its registration key (the
    // folder name without ".ovPlugin"). Nothing for a name that is no plugin
    // folder name. `done` runs once, after all; ok only when all succeeded.
    void deletePluginKeys(const QString &pluginName, QObject *context = nullptr, Done done = {});

    // Runs the event loop until every write and delete started so far has
    // answered, or `timeoutMs` passed: the program's end waits with it for
    // an edit sent as it quits. True when none is left.
    bool waitForChanges(int timeoutMs);

private:
    explicit OVController(QObject *parent);
    void changeStarted();
    void changeAnswered();

    int m_changesPending = 0;

signals:
    void changesAnswered();
};
