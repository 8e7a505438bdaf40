#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

// The versions and abilities of OBS Studio and its WebSocket server: the
// response data of GetVersion.
class OBSVersion
{
public:
    explicit OBSVersion(const QString &messageText = QString());

    QString pluginVersion() const;
    QString obsVersion() const;
    double rpcVersion() const;
    QList<QString> availableRequests() const;
    QList<QString> supportedImageFormats() const;
    QString platform() const;
    QString platformDescription() const;

private:
    QJsonObject m_data;
};

Q_DECLARE_METATYPE(OBSVersion)
