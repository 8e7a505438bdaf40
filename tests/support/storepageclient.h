#pragma once

#include <QAbstractSocket>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QWebSocket>

// A store page's connection to the store bridge, which keeps every message
// it receives. `Bridge` is anything with getServerPort() and
// getBridgeToken(): the bridge itself or the store window that owns one.
namespace StorePage {

constexpr int kWait = 5000;

inline QJsonObject parse(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

inline QString eventOf(const QString &text)
{
    return parse(text).value("orvaneStoreEvent").toString();
}

inline QJsonObject envelope(const QString &module, const QString &event,
                            const QJsonObject &payload = {})
{
    return {{"orvaneStoreModule", module}, {"orvaneStoreEvent", event}, {"payload", payload}};
}

struct Client
{
    explicit Client(const QString &origin = QString()) : socket(origin) {}
    QWebSocket socket;
    QStringList received;

    // Retries while the bridge may still be moving to another port.
    template <class Bridge>
    bool connectTo(const Bridge &bridge)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { received << text; });
        for (int attempt = 0; attempt < 20; ++attempt) {
            socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(bridge.getServerPort())));
            QSignalSpy connected(&socket, &QWebSocket::connected);
            if (connected.wait(1000) || socket.state() == QAbstractSocket::ConnectedState)
                return true;
            socket.abort();
            QTest::qWait(100);
        }
        return false;
    }
    // One attempt, for a connection the bridge may refuse: true when it
    // stays open until the bridge has had its turn.
    template <class Bridge>
    bool tryConnect(const Bridge &bridge)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { received << text; });
        QSignalSpy closed(&socket, &QWebSocket::disconnected);
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(bridge.getServerPort())));
        if (!QTest::qWaitFor([&] { return !connected.isEmpty() || !closed.isEmpty(); }, kWait))
            return false;
        return !connected.isEmpty() && closed.isEmpty() && !closed.wait(300);
    }
    void send(const QJsonObject &message)
    {
        socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    void send(const QString &module, const QString &event, const QJsonObject &payload = {})
    {
        send(envelope(module, event, payload));
    }
    template <class Bridge>
    void registerWith(const Bridge &bridge, const QString &module = "plugins")
    {
        send(module, "registerIndex", {{"token", bridge.getBridgeToken()}});
    }
    // Connected and greeted.
    template <class Bridge>
    bool open(const Bridge &bridge)
    {
        return connectTo(bridge) && settle(bridge);
    }
    // Asks for a greeting: everything sent before has been handled once it
    // comes.
    template <class Bridge>
    bool settle(const Bridge &bridge)
    {
        const qsizetype before = received.size();
        registerWith(bridge);
        return QTest::qWaitFor(
            [&] { return received.size() > before && eventOf(received.last()) == "hello"; }, kWait);
    }
    QStringList events() const
    {
        QStringList names;
        for (const QString &text : received)
            names << eventOf(text);
        return names;
    }
    QJsonObject last() const { return parse(received.last()); }
    // The first message of that event.
    QJsonObject message(const QString &event) const
    {
        for (const QString &text : received) {
            if (eventOf(text) == event)
                return parse(text);
        }
        return {};
    }
};

} // namespace StorePage
