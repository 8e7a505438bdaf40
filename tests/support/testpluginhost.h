#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class OVPluginManager;
class OVPluginServer;

// The test plugin program (tests/ovlibrary/testplugin) installed in a plugin
// folder of its own and started by the real plugin manager on the real
// plugin server.
class TestPluginHost
{
public:
    TestPluginHost();
    ~TestPluginHost();

    // Installs `program` with `manifest` and waits until it has registered.
    bool start(const QString &program, const QJsonObject &manifest, int waitMs);
    // Every message the plugin received since the last call, in order.
    // `action` is any action of the plugin: the question is routed by it.
    QJsonArray received(const QString &action, int waitMs);
    // The "event" of each message.
    static QStringList eventsOf(const QJsonArray &messages);
    QString folder() const { return m_folder; }
    OVPluginServer *server() const { return m_server; }
    OVPluginManager *manager() const { return m_manager; }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    OVPluginServer *m_server = nullptr;
    OVPluginManager *m_manager = nullptr;
};
