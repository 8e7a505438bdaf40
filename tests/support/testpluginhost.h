#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class OVPluginServer;

// The real test plugin (tests/ovlibrary/testplugin) in a plugin folder made
// here, started by the real plugin manager and reached through the real
// plugin server; and what it received.
class TestPluginHost
{
public:
    TestPluginHost();
    ~TestPluginHost();

    // Writes the folder with `manifest` and a copy of the `program` (the
    // test plugin's executable) as its code, loads it and waits until the
    // plugin has registered.
    bool start(const QString &program, const QJsonObject &manifest, int waitMs);
    // Stops the plugin, the manager and the server.
    void stop();
    QString folder() const { return m_folder; }

    struct Received
    {
        QJsonArray messages;
        QList<qint64> atMs; // when the plugin received each, on its own clock
        QStringList events() const;
    };
    // What the plugin received since the last call, in order. Asked through
    // `action`, one of the plugin's actions.
    Received received(const QString &action, int waitMs);
    // The same question through `server`, for plugins started otherwise.
    static Received probe(OVPluginServer *server, const QString &action, int waitMs);
    // Appends what the plugin receives to `all` until a message of `event`
    // for `context` has come; false when none came in time.
    bool receiveUntil(const QString &action, const QString &context, const QString &event,
                      Received &all, int waitMs);

    // Takes the manifest away (the plugin counts as removed) until restored.
    bool removeManifest();
    bool restoreManifest();

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QByteArray m_manifest;
    OVPluginServer *m_server = nullptr;
};
