#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The real test plugin (tests/ovlibrary/testplugin) installed as the only
// plugin of a folder and run by the process's plugin manager and server.
namespace TestPluginRun {

// Copies `program` with `manifest` into `root`/plugins/`folderName`, points
// the plugin manager at `root`/plugins (and an empty `root`/builtin) and
// loads it; the plugin folder once the plugin has registered and is
// connected, else empty.
QString start(const QString &root, const QString &folderName, const QString &program,
              const QJsonObject &manifest, int waitMs);
// Every message other than "sendToPlugin" that the plugin received since the
// last call, in order, asked for through one of its actions.
QJsonArray received(const QString &actionUuid, int waitMs);
QStringList eventsOf(const QJsonArray &messages);

} // namespace TestPluginRun
