/*
 * Opens a WebSocket to the loopback port, sends compact JSON objects and reads back the recorded
 * text messages in the order they arrived.
 */
#include "pluginclient.h"

#include <QJsonDocument>
#include <QUrl>

bool PluginClient::open(quint16 port)
{
    // Both spies are made before the connection starts, so nothing received is missed; a second
    // open() starts fresh recordings.
    messages = std::make_unique<QSignalSpy>(&socket, &QWebSocket::textMessageReceived);
    disconnected = std::make_unique<QSignalSpy>(&socket, &QWebSocket::disconnected);
    QSignalSpy connected(&socket, &QWebSocket::connected);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    return connected.wait(kWait);
}

void PluginClient::send(const QJsonObject &object)
{
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

QJsonObject PluginClient::message(int index) const
{
    // index must lie below messages->size(), and open() must have run first.
    return QJsonDocument::fromJson(messages->at(index).at(0).toString().toUtf8()).object();
}

QList<QJsonObject> PluginClient::messagesOf(const QString &event) const
{
    QList<QJsonObject> found;
    for (int i = 0; i < messages->size(); ++i) {
        const QJsonObject received = message(i);
        if (received.value("event").toString() == event)
            found.append(received);
    }
    return found;
}
