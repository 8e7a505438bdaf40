// A small plugin for the plugin-host tests and the round-trip benchmark. It
// speaks only the documented protocol (docs/plugin-protocol.md):
//   - registers with the arguments it was started with;
//   - "willAppear": remembers the message (action, device, payload) per context;
//   - "keyDown": answers, in this order,
//       setTitle    title "<action>|<device>|<controller>|<column>,<row>|<state>|<isInMultiAction>",
//                   target 0, state = the event's state;
//       setSettings {"keyDownSettings": the event's settings,
//                    "willAppear": the remembered willAppear message of the context,
//                    "presses": keyDown events seen for the context};
//       setState    the event's state + 1;
//     an action whose UUID ends in ".counter" answers with setTitle only:
//     the number of keyDown events seen for the context ("1", "2", ...);
//   - "sendToPlugin": payload {"command": "quit"} ends the program;
//     {"command": "setTitle", "context": c, "title": t} sends setTitle for c;
//     {"command": "send", "message": m} sends m as it is;
//     {"command": "last", "event": e} sends logMessage with the last message
//     of event e it received, as compact JSON ("{}" when none);
//     {"command": "received"} sends logMessage with {"received": every
//     message other than sendToPlugin since the last such command, in order,
//     "receivedAt": the millisecond this program received each} as compact JSON;
//   - ends when the server closes the connection.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

namespace {

class TestPlugin : public QObject
{
public:
    TestPlugin(quint16 port, const QString &uuid, const QString &registerEvent)
        : m_uuid(uuid), m_registerEvent(registerEvent)
    {
        connect(&m_socket, &QWebSocket::connected, this, &TestPlugin::onConnected);
        connect(&m_socket, &QWebSocket::textMessageReceived, this, &TestPlugin::onMessage);
        connect(&m_socket, &QWebSocket::disconnected, qApp, &QCoreApplication::quit);
        m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        m_clock.start();
    }

private:
    void send(const QJsonObject &message)
    {
        m_socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        // Out now, not when the event loop next looks, as a plugin's
        // WebSocket library writes: an answer does not wait for the next.
        m_socket.flush();
    }

    void onConnected() { send({{"event", m_registerEvent}, {"uuid", m_uuid}}); }

    void onMessage(const QString &text)
    {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString event = message.value("event").toString();
        const QString context = message.value("context").toString();
        const QJsonObject payload = message.value("payload").toObject();
        m_last.insert(event, message);
        if (event != QLatin1String("sendToPlugin")) {
            m_received.append(message);
            m_receivedAt.append(m_clock.elapsed());
        }
        if (event == QLatin1String("willAppear")) {
            m_appeared.insert(context, QJsonObject{{"action", message.value("action")},
                                                   {"device", message.value("device")},
                                                   {"payload", payload}});
        } else if (event == QLatin1String("keyDown")) {
            answerKeyDown(message, context, payload);
        } else if (event == QLatin1String("sendToPlugin")) {
            const QString command = payload.value("command").toString();
            if (command == QLatin1String("quit"))
                qApp->quit();
            else if (command == QLatin1String("setTitle"))
                send({{"event", "setTitle"},
                      {"context", payload.value("context")},
                      {"payload", QJsonObject{{"title", payload.value("title")}}}});
            else if (command == QLatin1String("send"))
                send(payload.value("message").toObject());
            else if (command == QLatin1String("last"))
                sendLast(payload.value("event").toString());
            else if (command == QLatin1String("received"))
                sendReceived();
        }
    }

    void sendLast(const QString &event)
    {
        const QByteArray last = QJsonDocument(m_last.value(event)).toJson(QJsonDocument::Compact);
        send({{"event", "logMessage"},
              {"payload", QJsonObject{{"message", QString::fromUtf8(last)}}}});
    }

    void sendReceived()
    {
        const QByteArray received =
            QJsonDocument(QJsonObject{{"received", m_received}, {"receivedAt", m_receivedAt}})
                .toJson(QJsonDocument::Compact);
        m_received = QJsonArray();
        m_receivedAt = QJsonArray();
        send({{"event", "logMessage"},
              {"payload", QJsonObject{{"message", QString::fromUtf8(received)}}}});
    }

    void answerKeyDown(const QJsonObject &message, const QString &context,
                       const QJsonObject &payload)
    {
        const QJsonObject coordinates = payload.value("coordinates").toObject();
        const int state = payload.value("state").toInt();
        const QString title = QStringList{
            message.value("action").toString(),
            message.value("device").toString(),
            payload.value("controller").toString(),
            QStringLiteral("%1,%2").arg(coordinates.value("column").toInt())
                .arg(coordinates.value("row").toInt()),
            QString::number(state),
            payload.value("isInMultiAction").toBool() ? "true" : "false",
        }.join('|');
        const int presses = ++m_presses[context];
        if (message.value("action").toString().endsWith(QLatin1String(".counter"))) {
            send({{"event", "setTitle"},
                  {"context", context},
                  {"payload", QJsonObject{{"title", QString::number(presses)}}}});
            return;
        }

        send({{"event", "setTitle"},
              {"context", context},
              {"payload", QJsonObject{{"title", title}, {"target", 0}, {"state", state}}}});
        send({{"event", "setSettings"},
              {"context", context},
              {"payload", QJsonObject{{"keyDownSettings", payload.value("settings")},
                                      {"willAppear", m_appeared.value(context)},
                                      {"presses", presses}}}});
        send({{"event", "setState"},
              {"context", context},
              {"payload", QJsonObject{{"state", state + 1}}}});
    }

    QWebSocket m_socket;
    QString m_uuid;
    QString m_registerEvent;
    QHash<QString, QJsonObject> m_appeared;
    QHash<QString, int> m_presses;
    QHash<QString, QJsonObject> m_last;
    QJsonArray m_received;
    QJsonArray m_receivedAt;
    QElapsedTimer m_clock;
};

QString argument(const QStringList &arguments, const QString &name)
{
    const int at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const quint16 port = argument(arguments, "-port").toUShort();
    const QString uuid = argument(arguments, "-pluginUUID");
    const QString registerEvent = argument(arguments, "-registerEvent");
    if (port == 0 || uuid.isEmpty() || registerEvent.isEmpty())
        return 2;
    TestPlugin plugin(port, uuid, registerEvent);
    return app.exec();
}
