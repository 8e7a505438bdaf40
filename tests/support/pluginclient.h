#pragma once

#include <QJsonObject>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QWebSocket>

#include <memory>

// A WebSocket client of the plugin server, as a property inspector or a
// misbehaving or foreign peer would be: it sends what the test gives it and
// keeps every text message it receives.
struct PluginClient
{
    static constexpr int kWait = 10000;

    QWebSocket socket;
    std::unique_ptr<QSignalSpy> messages;
    std::unique_ptr<QSignalSpy> disconnected;

    bool open(quint16 port);
    void send(const QJsonObject &object);
    QJsonObject message(int index) const;
    // The messages received with this "event", oldest first.
    QList<QJsonObject> messagesOf(const QString &event) const;
};
