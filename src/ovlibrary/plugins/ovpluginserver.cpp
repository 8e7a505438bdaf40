#include "ovlibrary/plugins/ovpluginserver.h"

#include "ovlibrary/plugins/ovjsontextreader.h"
#include "ovlibrary/plugins/ovjsontextwriter.h"
#include "ovlibrary/plugins/ovpluginmanager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <chrono>
#include <cmath>

namespace {

// Created lazily by instance() and reset to null by release(), so a later instance() call builds a
// new server.
OVPluginServer *s_instance = nullptr;

// A plugin that stops reading must not make us buffer without end.
constexpr qint64 kMaxPendingOutput = 16 * 1024 * 1024;
// Lines about unregistered connections per second before they are counted instead.
constexpr int kStrangerLogLines = 5;


// Who may send a request, and what its context must name.
enum class Scope {
    None,       // no context needed
    Action,     // one of the sender's action contexts (an inspector: its own context)
    PluginWide, // the plugin's registration UUID or one of its action contexts
};

// One row of requestRules(): handleRequest checks the sender's role against the two flags, and
// mayAddress applies the scope to the request's context and action.
struct RequestRule
{
    bool fromPlugin;
    bool fromInspector;
    Scope scope;
};

// Built once on first use as a function-local static. An event missing from this table is refused
// as unknown, so a new request needs a row here and a branch in emitRequest. For example,
// sendToPlugin is {false, true, Action}: only an inspector may send it, and only about its own
// context.
const QHash<QString, RequestRule> &requestRules()
{
    static const QHash<QString, RequestRule> rules = {
        {"setTitle", {true, false, Scope::Action}},
        {"setImage", {true, false, Scope::Action}},
        {"setState", {true, false, Scope::Action}},
        {"showAlert", {true, false, Scope::Action}},
        {"showOk", {true, false, Scope::Action}},
        {"getSettings", {true, true, Scope::Action}},
        {"setSettings", {true, true, Scope::Action}},
        {"getGlobalSettings", {true, true, Scope::PluginWide}},
        {"setGlobalSettings", {true, true, Scope::PluginWide}},
        {"switchToProfile", {true, false, Scope::PluginWide}},
        {"sendToPropertyInspector", {true, false, Scope::Action}},
        {"sendToPlugin", {false, true, Scope::Action}},
        {"sendToDevice", {true, false, Scope::Action}},
        {"logMessage", {true, true, Scope::None}},
    };
    return rules;
}

// Folders are compared after QDir::cleanPath, so spellings of one path that differ only in
// separators compare equal. An empty path is returned as an empty QString without being cleaned,
// and empty keeps meaning "no folder" for the isEmpty tests that follow.
QString cleanFolder(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

// Compact JSON text of a payload object, the form in which payloads are handed to the
// application's signals.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Reads an optional whole number within [min, max]; false on a wrong type.
// Member names are Latin-1 views: requests arrive with every key press, and
// a name made into a QString costs an allocation per lookup.
bool readInt(const QJsonObject &object, QLatin1String key, int fallback, int min, int max,
             int &out)
{
    // out holds the fallback on every path, refusals included, so a caller always sees a defined
    // value.
    out = fallback;
    const QJsonValue value = object.value(key);
    // An absent member is accepted and leaves the fallback in place.
    if (value.isUndefined())
        return true;
    // A number sent as the string "3", or a bool, is a wrong type and is not converted.
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Fractions and out-of-range values are refused. With the range [0, 2], a target of 2.5 or 3
    // fails. The floor test also means the int cast below cannot cut off a fraction.
    if (std::floor(number) != number || number < min || number > max)
        return false;
    out = int(number);
    return true;
}

bool readString(const QJsonObject &object, QLatin1String key, QString &out)
{
    // Cleared first so that an absent member reads as an empty string.
    out.clear();
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// A member that, when present, is an array of whole numbers within [0, 255].
bool readByteArray(const QJsonObject &object, const QString &key)
{
    // An absent array is accepted; present, it must be an array whose elements all pass.
    if (!object.contains(key))
        return true;
    if (!object.value(key).isArray())
        return false;
    for (const QJsonValue &value : object.value(key).toArray()) {
        // The isDouble test comes first in the condition, so the -1 default only matters as a
        // placeholder. [0, 128, 255] passes, while [256], [1.5] or ["a"] fails.
        const double number = value.toDouble(-1);
        if (!value.isDouble() || std::floor(number) != number || number < 0 || number > 255)
            return false;
    }
    return true;
}

// What a lamp request may carry; anything else of the wrong shape is refused.
bool isLampRequestWellFormed(const QJsonObject &payload)
{
    // Scratch outputs: only the shape is checked here, and the payload is emitted whole as it
    // arrived.
    QString text;
    int number = 0;
    if (!readString(payload, QLatin1String("controlType"), text)
        || !readString(payload, QLatin1String("lampType"), text)
        || !readString(payload, QLatin1String("lampControlFile"), text)
        || !readByteArray(payload, "lampControlArray"))
        return false;
    // "device" is optional. When present it must be an object whose "vid" and "pid", each also
    // optional, are whole numbers from 0 to 0xFFFF.
    if (!payload.contains("device"))
        return true;
    if (!payload.value("device").isObject())
        return false;
    const QJsonObject device = payload.value("device").toObject();
    return readInt(device, QLatin1String("vid"), 0, 0, 0xFFFF, number)
        && readInt(device, QLatin1String("pid"), 0, 0, 0xFFFF, number);
}

// An event's members before its payload, whose object the caller writes
// and closes; then endObject() closes the event.
OVJsonTextWriter beginEvent(QStringView event, const QString &action, const QString &context,
                            const QString &device)
{
    // The members are written in a fixed order, and "payload" is written last and left open. The
    // caller must write its value as one object and then close the event with endObject();
    // otherwise the text is not a complete event.
    OVJsonTextWriter writer;
    writer.beginObject()
        .key(QLatin1String("action")).string(action)
        .key(QLatin1String("context")).string(context)
        .key(QLatin1String("device")).string(device)
        .key(QLatin1String("event")).string(event)
        .key(QLatin1String("payload"));
    return writer;
}

QString eventText(QStringView event, const QString &action, const QString &context,
                  const QString &device, const QJsonObject &payload = QJsonObject())
{
    // For events whose payload is a ready QJsonObject: writes the payload and closes the event in
    // one chain.
    return beginEvent(event, action, context, device).object(payload).endObject().text();
}

void writeCoordinates(OVJsonTextWriter &writer, int column, int row)
{
    // Coordinates go out as a nested object {"column", "row"} inside the payload.
    writer.key(QLatin1String("coordinates"))
        .beginObject()
        .key(QLatin1String("column")).number(column)
        .key(QLatin1String("row")).number(row)
        .endObject();
}

// The payload of key presses and of the events about a shown key; the
// controller only where the event carries it.
QString keyEventText(QStringView event, const QString &uuid, const QString &context,
                     const QString &device, const QString *controller, QStringView settings,
                     int column, int row, int state, bool isInMultiAction)
{
    // Shared by keyDown, keyUp, willAppear, willDisappear and didReceiveSettings. Only keyDown and
    // keyUp pass a controller; the others pass null and the member is left out.
    OVJsonTextWriter writer = beginEvent(event, uuid, context, device);
    writer.beginObject();
    if (controller)
        writer.key(QLatin1String("controller")).string(*controller);
    writeCoordinates(writer, column, row);
    // settings arrives as compact JSON text (the cached text from settingsText) and goes in
    // through json() rather than being serialised again per event.
    writer.key(QLatin1String("isInMultiAction")).boolean(isInMultiAction)
        .key(QLatin1String("settings")).json(settings)
        .key(QLatin1String("state")).number(state)
        .endObject();
    return writer.endObject().text();
}

QString dialEventText(QStringView event, const QString &uuid, const QString &context,
                      const QString &device, const QString &controller, QStringView settings,
                      int column, int row)
{
    OVJsonTextWriter writer = beginEvent(event, uuid, context, device);
    // Unlike key events, dial events always carry the controller.
    writer.beginObject().key(QLatin1String("controller")).string(controller);
    writeCoordinates(writer, column, row);
    writer.key(QLatin1String("settings")).json(settings).endObject();
    return writer.endObject().text();
}

// What text.toUtf8().size() gives; plain ASCII, most messages, without
// making the bytes: the rate limit counts every message.
qsizetype utf8Size(QStringView text)
{
    // Encodes only on meeting the first non-ASCII character. "hello" counts 5 without encoding,
    // while "héllo" (5 characters) is encoded and counts 6 bytes. For pure ASCII, each UTF-16 unit
    // is one byte.
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return text.toUtf8().size();
    }
    return text.size();
}

// Payload texts come from the application and carry a JSON object.
bool parseObject(const QString &text, QJsonObject &object)
{
    // An empty payload text is taken as an empty object, not as an error.
    if (text.isEmpty()) {
        object = QJsonObject();
        return true;
    }
    // Invalid JSON gives a null document, which isObject() refuses; so does a JSON array.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return false;
    object = document.object();
    return true;
}

} // namespace

// The server's record of one WebSocket, kept in m_connections from its upgrade until it
// disconnects or is pushed out. The record is deleted at once, the socket only later, so every
// callback looks the record up again.
struct OVPluginServer::Connection
{
    // Pending until registerConnection accepts it; only Pending records count in m_unregistered.
    enum class Role { Pending, Plugin, Inspector };

    QWebSocket *socket = nullptr;
    Role role = Role::Pending;
    QString uuid;   // registration or inspector UUID
    QString folder; // a plugin's own folder
    quint64 serial = 0; // order of arrival
    // Start of the current one-second rate window. windowCount and windowBytes are what arrived in
    // it, and windowReported keeps the refusal to one log line per window.
    QElapsedTimer window;
    int windowCount = 0;
    qint64 windowBytes = 0;
    bool windowReported = false;

    // The label used in every log line about this connection.
    QString name() const
    {
        switch (role) {
        case Role::Plugin:
            return QStringLiteral("plugin %1 (%2)").arg(uuid, QDir(folder).dirName());
        case Role::Inspector:
            return QStringLiteral("property inspector %1").arg(uuid);
        case Role::Pending:
            break;
        }
        // A pending connection has no UUID yet, so its peer port identifies it in logs.
        return QStringLiteral("unregistered connection from port %1").arg(socket->peerPort());
    }
};

// A message read by one of two paths: readPlainRequest fills plain and plainPayload, readRequest
// fills object. Handlers read the payload only through the accessors below, so they never depend
// on which path was taken.
struct OVPluginServer::Request
{
    QString event;
    QString context;
    QString action;
    QString device;
    QString uuid;
    // True only when the message carried a "payload" member; setSettings and setGlobalSettings are
    // refused without one.
    bool hasPayload = false;
    // The payload: members read straight from the text (plainPayload is
    // their index there), or else the object of the text's document.
    OVJsonTextReader plain;
    // -1 means the document path was used; each accessor tests it to choose its source.
    int plainPayload = -1;
    QJsonObject object;

    // Payload members, read alike from either; as readString() and readInt().
    bool text(QLatin1String key, QString &out) const;
    bool number(QLatin1String key, int fallback, int min, int max, int &out) const;
    bool has(QLatin1String key) const;
    QJsonObject payload() const;
};

bool OVPluginServer::Request::text(QLatin1String key, QString &out) const
{
    // Document path: the same rules as the free functions.
    if (plainPayload < 0)
        return readString(object, key, out);
    out.clear();
    const OVJsonTextReader::Member *member = plain.find(key, plainPayload);
    if (!member)
        return true;
    // A present member of another JSON type is refused, as readString refuses it.
    if (member->type != OVJsonTextReader::Type::Text)
        return false;
    out = member->text.toString();
    return true;
}

bool OVPluginServer::Request::number(QLatin1String key, int fallback, int min, int max,
                                     int &out) const
{
    if (plainPayload < 0)
        return readInt(object, key, fallback, min, max, out);
    out = fallback;
    const OVJsonTextReader::Member *member = plain.find(key, plainPayload);
    if (!member)
        return true;
    // The same range rule as readInt: for example, a target of 3 against [0, 2] is refused, and
    // the fallback stays in out.
    if (member->type != OVJsonTextReader::Type::Number || member->number < min
        || member->number > max)
        return false;
    out = member->number;
    return true;
}

bool OVPluginServer::Request::has(QLatin1String key) const
{
    return plainPayload < 0 ? object.contains(key) : plain.find(key, plainPayload) != nullptr;
}

// On the plain path, an object is built only when a handler asks for the whole payload; most
// requests read single members and never need it.
QJsonObject OVPluginServer::Request::payload() const
{
    return plainPayload < 0 ? object : plain.object(plainPayload);
}

// Created without a parent on the first call; release() deletes it.
OVPluginServer *OVPluginServer::instance()
{
    if (!s_instance)
        s_instance = new OVPluginServer();
    return s_instance;
}

// Deleting runs the destructor, which aborts every connection before the listener closes.
void OVPluginServer::release()
{
    delete s_instance;
    s_instance = nullptr;
}

OVPluginServer::OVPluginServer(QObject *parent)
    : QObject(parent),
      m_listener(new QTcpServer(this)),
      m_server(new QWebSocketServer(QStringLiteral("Orvane plugin server"),
                                    QWebSocketServer::NonSecureMode, this))
{
    // We accept the connections ourselves, so that an upgrade request is
    // held to the small limits of a stranger too.
    m_server->setHandshakeTimeout(std::chrono::milliseconds(m_registrationTimeout));
    // Every TCP connection goes first to onNewTcpConnection, which bounds it and then hands it to
    // m_server; m_server is not set listening here.
    connect(m_listener, &QTcpServer::newConnection, this, &OVPluginServer::onNewTcpConnection);
    // Plugins run on this machine; nothing from the network may reach them.
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        qCritical().noquote() << "Plugin server cannot listen:" << m_listener->errorString();
    else
        qInfo().noquote() << "Plugin server listening on 127.0.0.1 port" << m_listener->serverPort();
    // Sockets whose upgrade m_server completes arrive at onNewConnection.
    connect(m_server, &QWebSocketServer::newConnection, this, &OVPluginServer::onNewConnection);
}

OVPluginServer::~OVPluginServer()
{
    // The records are copied and every map emptied first, so nothing looks up a record while it is
    // being deleted.
    const QList<Connection *> connections = m_connections.values();
    m_connections.clear();
    m_registered.clear();
    m_pluginByFolder.clear();
    for (Connection *connection : connections) {
        // Disconnected from this before the abort, so the socket's disconnected signal cannot
        // reach onDisconnected for a record being deleted here.
        connection->socket->disconnect(this);
        connection->socket->abort();
        delete connection->socket;
        delete connection;
    }
    // Sockets still waiting for deleteLater go before the listener that
    // accepted their connections.
    qDeleteAll(findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly));
    // Closed last, after the sockets it accepted are gone.
    m_listener->close();
}

quint16 OVPluginServer::getServerPort() const
{
    // QTcpServer gives 0 when listening failed.
    return m_listener->serverPort();
}

QHostAddress OVPluginServer::serverAddress() const
{
    return m_listener->serverAddress();
}

void OVPluginServer::setRegistrationTimeout(int milliseconds)
{
    // At least 1 ms. Upgrade and registration timers started before the call keep the delay they
    // were given; later connections use the new one.
    m_registrationTimeout = qMax(1, milliseconds);
    m_server->setHandshakeTimeout(std::chrono::milliseconds(m_registrationTimeout));
}

void OVPluginServer::setMessageRateLimit(int messagesPerSecond)
{
    // At least 1, so a zero or negative setting cannot refuse every message. The byte limit is
    // separate and unchanged by this call.
    m_messageRateLimit = qMax(1, messagesPerSecond);
}

void OVPluginServer::onGetScreenCapture(QWebSocket *, const QString &)
{
    // Only logs; nothing is sent back on the socket.
    qWarning().noquote() << "Plugin server: screen capture requests are unsupported on this platform";
}

void OVPluginServer::onGetSystemAudioVolume(QWebSocket *, const QString &)
{
    // Only logs; nothing is sent back on the socket.
    qWarning().noquote() << "Plugin server: system volume requests are unsupported on this platform";
}

void OVPluginServer::setIsSleeping(bool sleeping)
{
    m_sleeping = sleeping;
    qInfo().noquote() << "Plugin server: system" << (sleeping ? "going to sleep" : "awake");
}

QWebSocket *OVPluginServer::socketForUUID(const QString &uuid) const
{
    // Only registered connections are found; a pending or disconnected socket gives null.
    const Connection *connection = m_registered.value(uuid);
    return connection ? connection->socket : nullptr;
}

QString OVPluginServer::inspectorPluginFolder(const QString &inspectorContext) const
{
    // Empty until sendToPropertyInspector or didReceiveSettings has tied this inspector context to
    // a known key's plugin folder.
    return m_inspectorFolder.value(inspectorContext);
}

// ---- connections -----------------------------------------------------------

// Qt would buffer an unfinished upgrade request of up to 800 KiB for each
// connection; a stranger's request gets the small buffer of its messages,
// and the oldest upgrading connection makes room for a new one.
void OVPluginServer::onNewTcpConnection()
{
    // Drains every connection waiting in the listener, not just one per signal.
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        // m_upgrading holds QPointers, so entries for sockets already deleted read as null; they
        // are removed before counting.
        m_upgrading.removeAll(nullptr);
        // At the limit, the first socket appended (the oldest still upgrading) is aborted before
        // the new one is added, so the count never grows past the limit.
        if (m_upgrading.size() >= kMaxUnregisteredConnections) {
            QTcpSocket *oldest = m_upgrading.takeFirst();
            ++m_crowdedOut;
            logStrangerDropped(QStringLiteral("Plugin server dropped a connection from port %1 "
                                              "before its upgrade: too many unregistered connections")
                                   .arg(oldest->peerPort()));
            oldest->abort();
        }
        // Bounds how much of this stranger's upgrade request Qt will buffer.
        socket->setReadBufferSize(kMaxUnregisteredMessageSize);
        m_upgrading.append(socket);
        // Qt bounds the upgrade in time only for connections it accepts
        // itself; a silent, stalled or oversized request would stay forever.
        QTimer::singleShot(m_registrationTimeout, socket, [this, socket] {
            dropUnfinishedUpgrade(socket);
        });
        // m_server performs the handshake; on success, onNewConnection receives the QWebSocket.
        m_server->handleConnection(socket);
    }
}

void OVPluginServer::dropUnfinishedUpgrade(QTcpSocket *socket)
{
    if (!m_upgrading.contains(socket))
        return; // upgraded meanwhile, or already pushed out
    m_upgrading.removeAll(socket);
    logStrangerDropped(QStringLiteral("Plugin server dropped a connection from port %1: "
                                      "upgrade not complete within %2 ms")
                           .arg(socket->peerPort())
                           .arg(m_registrationTimeout));
    // Aborting, rather than closing, discards any buffered data at once.
    socket->abort();
}

void OVPluginServer::onNewConnection()
{
    // A function-local counter shared by every server object. It only orders connections for
    // makeRoomForStranger, so it only needs to grow.
    static quint64 serial = 0;
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // Upgraded: no longer one to push out before its upgrade.
        m_upgrading.removeIf([socket](const QPointer<QTcpSocket> &tcp) {
            // Matched by peer port and address, since the upgraded entry has to be found from the
            // QWebSocket. Null entries are removed in the same pass.
            return !tcp || (tcp->peerPort() == socket->peerPort() && tcp->peerAddress() == socket->peerAddress());
        });
        // With the limit reached, the oldest pending connection is pushed out before this one is
        // counted.
        if (m_unregistered >= kMaxUnregisteredConnections)
            makeRoomForStranger();
        // Parented to the server so that the destructor's findChildren sweep also deletes sockets
        // still waiting for deleteLater.
        socket->setParent(this);
        // Small until it registers: silent peers must not hold much of our memory.
        socket->setReadBufferSize(kMaxUnregisteredMessageSize);
        socket->setMaxAllowedIncomingFrameSize(kMaxUnregisteredMessageSize);
        socket->setMaxAllowedIncomingMessageSize(kMaxUnregisteredMessageSize);

        // Owned through m_connections; onDisconnected, makeRoomForStranger or the destructor
        // deletes it.
        auto *connection = new Connection;
        connection->socket = socket;
        connection->serial = ++serial;
        connection->window.start();
        m_connections.insert(socket, connection);
        // Counted until it registers, disconnects or is pushed out; each of those paths decrements
        // exactly once.
        ++m_unregistered;

        // The socket outlives its record by a turn of the event loop, so
        // every callback looks the record up again.
        connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
            if (Connection *connection = m_connections.value(socket))
                onTextMessage(connection, text);
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] {
            Connection *connection = m_connections.value(socket);
            if (!connection)
                return;
            // A stranger sending binary data is dropped; a registered peer is only refused, and
            // its connection stays open.
            if (connection->role == Connection::Role::Pending)
                drop(connection, QStringLiteral("binary message instead of registration"));
            else
                refuse(connection, QStringLiteral("binary messages are not part of the protocol"));
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            if (Connection *connection = m_connections.value(socket))
                onDisconnected(connection);
        });
        // The peer must register within the timeout from the upgrade. The timer is on the socket,
        // and a connection that registered in time ignores it.
        QTimer::singleShot(m_registrationTimeout, socket, [this, socket] {
            Connection *connection = m_connections.value(socket);
            if (connection && connection->role == Connection::Role::Pending)
                drop(connection, QStringLiteral("did not register within %1 ms")
                                     .arg(m_registrationTimeout));
        });
    }
}

// The oldest stranger goes: a plugin connects and registers at once, so a
// crowd of silent connections pushes out only its own kind.
void OVPluginServer::makeRoomForStranger()
{
    // The smallest serial is the earliest arrival among pending connections; registered
    // connections are never chosen.
    Connection *oldest = nullptr;
    for (Connection *connection : std::as_const(m_connections)) {
        if (connection->role == Connection::Role::Pending
            && (!oldest || connection->serial < oldest->serial))
            oldest = connection;
    }
    if (!oldest)
        return;
    ++m_crowdedOut;
    logStrangerDropped(QStringLiteral("Plugin server dropped %1: too many unregistered connections")
                           .arg(oldest->name()));
    // Forgotten at once, so that its slot is free now.
    m_connections.remove(oldest->socket);
    --m_unregistered;
    // Disconnecting from this, together with removing the record from m_connections, keeps
    // onDisconnected from counting or deleting it a second time.
    oldest->socket->disconnect(this);
    oldest->socket->abort();
    // Deleted later like every socket here; if the server goes first, its destructor deletes the
    // socket.
    oldest->socket->deleteLater();
    delete oldest;
}

void OVPluginServer::logStrangerDropped(const QString &text)
{
    // Allows at most kStrangerLogLines lines per one-second window and counts the rest. The count
    // is logged when the first drop after the window ends opens a new window. With 5 lines
    // allowed, 8 drops in one second give 5 lines at once and "dropped 3 more" at the next later
    // drop.
    if (!m_strangerLogWindow.isValid() || m_strangerLogWindow.elapsed() >= 1000) {
        if (m_strangerLogSuppressed > 0)
            qWarning().noquote() << "Plugin server dropped" << m_strangerLogSuppressed
                                 << "more unregistered connections";
        m_strangerLogWindow.start();
        m_strangerLogLines = 0;
        m_strangerLogSuppressed = 0;
    }
    if (++m_strangerLogLines <= kStrangerLogLines)
        qWarning().noquote() << text;
    else
        ++m_strangerLogSuppressed;
}

void OVPluginServer::onDisconnected(Connection *connection)
{
    // Removed first, so any further callback on this socket finds no record.
    m_connections.remove(connection->socket);
    const Connection::Role role = connection->role;
    // This close code means Qt closed the socket for an oversized message. The limit quoted
    // depends on the role, because registration raised it.
    if (connection->socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) {
        const QString text = QStringLiteral("Plugin server dropped %1: a message larger than %2 bytes")
                                 .arg(connection->name())
                                 .arg(role == Connection::Role::Pending ? kMaxUnregisteredMessageSize
                                                                        : kMaxMessageSize);
        if (role == Connection::Role::Pending)
            logStrangerDropped(text);
        else
            qWarning().noquote() << text;
    }
    // Deleted later, because this runs inside the socket's own disconnected signal.
    connection->socket->deleteLater();
    // Copied, because the record is deleted before the UUID is used again below.
    const QString uuid = connection->uuid;
    if (role == Connection::Role::Pending)
        --m_unregistered;
    else if (m_registered.value(uuid) == connection)
        m_registered.remove(uuid);
    // Called before the record is deleted, because it reads the record's folder and compares by
    // pointer.
    if (role == Connection::Role::Plugin)
        forgetPluginConnection(connection);
    delete connection;

    if (role == Connection::Role::Inspector) {
        // An inspector context serves one page load.
        m_inspectorFolder.remove(uuid);
        // Checked with isCreated so that a closing inspector never creates a manager.
        if (OVPluginManager::isCreated())
            OVPluginManager::instance()->forgetInspectorUUID(uuid);
        emit sigPropertyInspectorDidDisappear(uuid);
    } else if (role == Connection::Role::Plugin) {
        qInfo().noquote() << "Plugin server: plugin" << uuid << "disconnected";
    }
}

void OVPluginServer::drop(Connection *connection, const QString &why)
{
    const QString text = QStringLiteral("Plugin server dropped %1: %2").arg(connection->name(), why);
    if (connection->role == Connection::Role::Pending)
        logStrangerDropped(text);
    else
        qWarning().noquote() << text;
    // Closed with a policy-violation code. The record goes away in onDisconnected once the close
    // completes, not here.
    connection->socket->close(QWebSocketProtocol::CloseCodePolicyViolated, why);
}

void OVPluginServer::refuse(const Connection *connection, const QString &why) const
{
    // Only logs; the connection stays open, and the message has no further effect.
    qWarning().noquote() << "Plugin server refused a message of" << connection->name() + ":"
                         << why;
}

// Counts messages and their bytes per second: many small or a few huge
// messages cost the same parsing either way.
bool OVPluginServer::withinRateLimit(Connection *connection, qint64 bytes)
{
    // A new window starts at the first message a second or more after the last reset, and its
    // counts and its report flag start afresh.
    if (connection->window.elapsed() >= 1000) {
        connection->window.restart();
        connection->windowCount = 0;
        connection->windowBytes = 0;
        connection->windowReported = false;
    }
    ++connection->windowCount;
    connection->windowBytes += bytes;
    // Either count over its limit refuses the message. With a limit of 100 messages, the 101st in
    // one window is refused, and so is every later one until the window is reset.
    if (connection->windowCount <= m_messageRateLimit && connection->windowBytes <= m_byteRateLimit)
        return true;
    // Only the first refusal in a window is logged.
    if (!connection->windowReported) {
        connection->windowReported = true;
        refuse(connection, QStringLiteral("more than %1 messages or %2 bytes a second; dropping the rest")
                               .arg(m_messageRateLimit)
                               .arg(m_byteRateLimit));
    }
    return false;
}

// ---- requests --------------------------------------------------------------

void OVPluginServer::onTextMessage(Connection *connection, const QString &text)
{
    // Checked before any parsing, so a flood costs no parse. Counted in UTF-8 bytes, the size of a
    // text frame on the wire.
    if (!withinRateLimit(connection, utf8Size(text)))
        return;
    const bool pending = connection->role == Connection::Role::Pending;
    Request request;
    // The fast reader goes first. On anything it cannot read, the request is reset (the fast path
    // may have filled some members) and read again as a whole document.
    if (!readPlainRequest(text, request)) {
        request = Request();
        const QString why = readRequest(text, request);
        if (!why.isEmpty()) {
            // A stranger's unreadable first message drops the connection; a registered peer's is
            // only refused.
            if (pending)
                drop(connection, why);
            else
                refuse(connection, why);
            return;
        }
    }
    // A pending connection's first readable message must be its registration.
    if (pending)
        registerConnection(connection, request);
    else
        handleRequest(connection, request);
}

// Requests come with every key press and are mostly flat objects of plain
// texts and whole numbers: those are read without building a document.
// False leaves the text to readRequest(), which reads them alike.
bool OVPluginServer::readPlainRequest(const QString &text, Request &request)
{
    const OVJsonTextReader &reader = request.plain;
    // False for texts the plain reader cannot handle; the caller then falls back to readRequest.
    if (!request.plain.read(text))
        return false;
    const OVJsonTextReader::Member *event = reader.find(QLatin1String("event"));
    if (!event || event->type != OVJsonTextReader::Type::Text)
        return false;
    auto readText = [&reader](QLatin1String name, QString &out) {
        const OVJsonTextReader::Member *member = reader.find(name);
        // An absent member stays empty. A present member of another type sends the whole message
        // to readRequest, which refuses it with a reason.
        if (member && member->type != OVJsonTextReader::Type::Text)
            return false;
        if (member)
            out = member->text.toString();
        return true;
    };
    if (!readText(QLatin1String("context"), request.context)
        || !readText(QLatin1String("action"), request.action)
        || !readText(QLatin1String("device"), request.device)
        || !readText(QLatin1String("uuid"), request.uuid))
        return false;
    // Only the payload's index is kept; its members are looked up on demand through Request::text,
    // number and has.
    if (const OVJsonTextReader::Member *payload = reader.find(QLatin1String("payload"))) {
        if (payload->type != OVJsonTextReader::Type::Object)
            return false;
        request.plainPayload = reader.indexOf(payload);
        request.hasPayload = true;
    }
    // The event is set only after every check has passed.
    request.event = event->text.toString();
    return true;
}

// Any request through its document; returns what is wrong with it, if anything.
QString OVPluginServer::readRequest(const QString &text, Request &request)
{
    QJsonParseError error;
    // The full parse; the error text ends up in the refusal message.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("malformed JSON (%1)").arg(error.errorString());
    if (!document.isObject())
        return QStringLiteral("the message is not a JSON object");
    const QJsonObject object = document.object();

    const QJsonValue event = object.value(QLatin1String("event"));
    if (!event.isString())
        return QStringLiteral("no \"event\" text");
    request.event = event.toString();
    if (!readString(object, QLatin1String("context"), request.context)
        || !readString(object, QLatin1String("action"), request.action)
        || !readString(object, QLatin1String("device"), request.device)
        || !readString(object, QLatin1String("uuid"), request.uuid))
        return QStringLiteral("%1: a member has the wrong type").arg(request.event);
    const QJsonValue payload = object.value(QLatin1String("payload"));
    // An absent payload leaves hasPayload false: {"event":"getSettings","context":"c"} is read
    // with no payload.
    if (!payload.isUndefined()) {
        if (!payload.isObject())
            return QStringLiteral("%1: \"payload\" is not an object").arg(request.event);
        request.object = payload.toObject();
        request.hasPayload = true;
    }
    return QString();
}

void OVPluginServer::registerConnection(Connection *connection, const Request &request)
{
    // Only these two events are accepted as a first message; anything else drops the connection.
    const bool asPlugin = request.event == QLatin1String("registerPlugin");
    const bool asInspector = request.event == QLatin1String("registerPropertyInspector");
    if (!asPlugin && !asInspector)
        return drop(connection, QStringLiteral("\"%1\" before registering").arg(request.event));
    if (request.uuid.isEmpty())
        return drop(connection, QStringLiteral("registration without \"uuid\""));
    // A UUID can be registered once at a time: a second connection with the same UUID is dropped
    // and the first one kept.
    if (m_registered.contains(request.uuid))
        return drop(connection, QStringLiteral("UUID %1 is already connected").arg(request.uuid));
    if (m_registered.size() >= kMaxRegisteredConnections) {
        ++m_crowdedOut;
        return drop(connection, QStringLiteral("too many registered connections"));
    }

    // existingInstance, so a registration attempt never creates a manager; with none, every
    // registration fails.
    OVPluginManager *manager = OVPluginManager::existingInstance();
    if (asPlugin) {
        // The manager gives the folder of the running plugin started with this UUID. Any other
        // UUID, including an invented one, gives empty and the connection is dropped.
        const QString folder = manager ? manager->pluginFolderForRegistration(request.uuid) : QString();
        if (folder.isEmpty())
            return drop(connection, QStringLiteral("plugin UUID %1 was not issued").arg(request.uuid));
        connection->role = Connection::Role::Plugin;
        connection->folder = cleanFolder(folder);
    } else {
        // Inspector UUIDs come from OVPluginManager::getPluginUUID and stay valid only until
        // forgetInspectorUUID is called on disconnect.
        if (!manager || !manager->isInspectorUUIDIssued(request.uuid))
            return drop(connection,
                        QStringLiteral("inspector UUID %1 was not issued").arg(request.uuid));
        connection->role = Connection::Role::Inspector;
    }
    connection->uuid = request.uuid;
    m_registered.insert(request.uuid, connection);
    // A restarted plugin's new run replaces the folder entry while the old run may still be
    // connected; forgetPluginConnection hands the entry back if the current one leaves.
    if (asPlugin)
        m_pluginByFolder.insert(connection->folder, connection);
    --m_unregistered;
    QWebSocket *socket = connection->socket;
    // A read buffer size of 0 lifts Qt's limit; frames and messages are raised to kMaxMessageSize
    // now that the peer is known.
    socket->setReadBufferSize(0);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageSize);
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageSize);
    qInfo().noquote() << "Plugin server registered" << connection->name();

    const QString uuid = request.uuid;
    if (asPlugin)
        emit sigRegisterPlugin(uuid);
    else
        emit sigRegisterPropertyInspector(uuid);
}

void OVPluginServer::handleRequest(Connection *connection, const Request &request)
{
    // Looked up once; mayAddress looks the same rule up again for its scope.
    const auto rule = requestRules().constFind(request.event);
    if (rule == requestRules().constEnd())
        return refuse(connection, QStringLiteral("unknown event \"%1\"").arg(request.event));
    const bool isPlugin = connection->role == Connection::Role::Plugin;
    // For example, an inspector sending setTitle, or a plugin sending sendToPlugin, is refused
    // here.
    if (isPlugin ? !rule->fromPlugin : !rule->fromInspector)
        return refuse(connection, QStringLiteral("\"%1\" is not a request of a %2")
                                      .arg(request.event, isPlugin ? QStringLiteral("plugin")
                                                                   : QStringLiteral("property inspector")));
    if (!mayAddress(connection, request))
        return refuse(connection, QStringLiteral("%1: context \"%2\" or action \"%3\" is not its own")
                                      .arg(request.event, request.context, request.action));

    // Handlers may answer at once; remember who asked (see didReceiveGlobalSettings).
    m_handlingRequest = true;
    // The origin is the plugin's own folder for a plugin, or the folder recorded for an inspector,
    // which is empty if none has been recorded yet.
    m_originUuid = connection->uuid;
    m_originFolder = isPlugin ? connection->folder : m_inspectorFolder.value(connection->uuid);
    emitRequest(connection, request);
    // Reset only after the signals return; mayReceiveGlobalSettings reads these values while
    // directly connected slots run inside emitRequest.
    m_handlingRequest = false;
    m_originUuid.clear();
    m_originFolder.clear();
}

bool OVPluginServer::mayAddress(const Connection *connection, const Request &request) const
{
    const Scope scope = requestRules().value(request.event).scope;
    if (scope == Scope::None)
        return true;
    if (connection->role == Connection::Role::Inspector) {
        // An inspector's context must be its own UUID.
        if (request.context != connection->uuid)
            return false;
        // An inspector may talk only to the plugin whose action it shows.
        if (request.event == QLatin1String("sendToPlugin")) {
            // An inspector's folder is known only after the application has sent it a message or
            // settings about a key. Before that, its sendToPlugin is refused.
            const QString folder = m_inspectorFolder.value(connection->uuid);
            return !folder.isEmpty() && OVPluginManager::isCreated()
                && cleanFolder(OVPluginManager::instance()->findPluginPathByUUID(request.action)) == folder;
        }
        return true;
    }
    // A plugin may address a context only when that context was learnt from an event about one of
    // its own actions. A key whose action lies in another plugin's folder is refused.
    const ContextInfo *info = knownContext(request.context);
    const bool ownContext = info && info->folder == connection->folder;
    if (scope == Scope::PluginWide)
        return ownContext || request.context == connection->uuid;
    if (!ownContext)
        return false;
    // When an action is named, the plugin that declares it must be the sender as well.
    if (!request.action.isEmpty() && OVPluginManager::isCreated())
        return cleanFolder(OVPluginManager::instance()->findPluginPathByUUID(request.action))
            == connection->folder;
    return true;
}

void OVPluginServer::emitRequest(const Connection *connection, const Request &request)
{
    const QString &event = request.event;
    const QString &context = request.context;
    // Refusals name the event and only log; nothing is emitted.
    auto wrong = [&](const QString &what) { refuse(connection, event + ": " + what); };

    if (event == QLatin1String("setTitle") || event == QLatin1String("setImage")) {
        const bool title = event == QLatin1String("setTitle");
        QString text;
        int target = 0;
        int state = -1;
        // target is 0 to 2 (default 0), state is -1 to 1000000 (default -1).
        // {"title":"A","state":2} on an action with two states passes here but is refused below,
        // since states count from 0.
        if (!request.text(QLatin1String(title ? "title" : "image"), text)
            || !request.number(QLatin1String("target"), 0, 0, 2, target)
            || !request.number(QLatin1String("state"), -1, -1, 1000000, state))
            return wrong(QStringLiteral("wrong title, image, target or state"));
        // The default of -1 is below any count and always passes.
        if (state >= stateCount(context))
            return wrong(QStringLiteral("the action has no state %1").arg(state));
        if (title)
            emit sigSetTitle(context, text, target, state);
        else
            emit sigSetImage(context, text, target, state);
    } else if (event == QLatin1String("setState")) {
        int state = -1;
        // A state indexes the action's states; a negative one means nothing.
        if (!request.has(QLatin1String("state"))
            || !request.number(QLatin1String("state"), 0, 0, 1000000, state))
            return wrong(QStringLiteral("\"state\" must be a whole number from 0"));
        if (state >= stateCount(context))
            return wrong(QStringLiteral("the action has no state %1").arg(state));
        emit sigSetState(context, state);
    } else if (event == QLatin1String("showAlert")) {
        emit sigShowAlert(context);
    } else if (event == QLatin1String("showOk")) {
        emit sigShowOk(context);
    } else if (event == QLatin1String("getSettings")) {
        emit sigGetSettings(context);
    } else if (event == QLatin1String("setSettings")) {
        // Only the presence of a payload object is checked; its content is passed on as it came.
        if (!request.hasPayload)
            return wrong(QStringLiteral("no settings object"));
        emit sigSetSettings(context, request.payload());
    } else if (event == QLatin1String("getGlobalSettings")) {
        emit sigGetGlobalSettings(context);
    } else if (event == QLatin1String("setGlobalSettings")) {
        if (!request.hasPayload)
            return wrong(QStringLiteral("no settings object"));
        emit sigSetGlobalSettings(context, request.payload());
    } else if (event == QLatin1String("switchToProfile")) {
        QString profile;
        int page = 0;
        // "profile" must be non-empty text; "page" is optional.
        if (!request.text(QLatin1String("profile"), profile) || profile.isEmpty()
            || !request.number(QLatin1String("page"), 0, 0, 1000000, page))
            return wrong(QStringLiteral("needs a \"profile\" text and an optional \"page\" number"));
        // The page is forwarded as text only when it was given, so "page": 0 and no page at all
        // reach the application differently.
        emit sigSwitchToProfile(context, request.device, profile,
                                request.has(QLatin1String("page")) ? QString::number(page) : QString());
    } else if (event == QLatin1String("sendToPropertyInspector")) {
        if (request.action.isEmpty())
            return wrong(QStringLiteral("needs an \"action\""));
        // With no payload, an empty object's text is passed.
        emit sigSendToPropertyInspector(context, compact(request.payload()), request.action);
    } else if (event == QLatin1String("sendToPlugin")) {
        if (request.action.isEmpty())
            return wrong(QStringLiteral("needs an \"action\""));
        const QJsonObject payload = request.payload();
        // The payload goes out both as compact text and as the object.
        emit sigSendToPlugin(context, compact(payload), request.action, payload);
    } else if (event == QLatin1String("sendToDevice")) {
        if (request.action.isEmpty())
            return wrong(QStringLiteral("needs an \"action\""));
        const QJsonObject payload = request.payload();
        // Only this request has its payload checked member by member.
        if (!isLampRequestWellFormed(payload))
            return wrong(QStringLiteral("wrong lamp control members"));
        emit sigSendToDevice(context, request.action, payload);
    } else if (event == QLatin1String("logMessage")) {
        QString message;
        if (!request.text(QLatin1String("message"), message) || message.isEmpty())
            return wrong(QStringLiteral("needs a \"message\" text"));
        // Prefixed with the connection's name so that the log shows which plugin or inspector
        // wrote it.
        emit sigPrintLog(connection->name() + ": " + message);
    }
}

// ---- routing ---------------------------------------------------------------

// The states the action on a key has; an action without "States" has one.
int OVPluginServer::stateCount(const QString &context) const
{
    // An action whose manifest lists two "States" gives 2, so states 0 and 1 are valid. An unknown
    // context, or no manager, gives 1.
    const ContextInfo *info = knownContext(context);
    if (!info || !OVPluginManager::isCreated())
        return 1;
    const QJsonObject entry = OVPluginManager::instance()->findActionDataFromPluginByUUID(info->action);
    // An empty or missing "States" still counts as one state.
    return qMax(1, int(entry.value(QLatin1String("States")).toArray().size()));
}

// Records which action a key context shows and the cleaned folder of its plugin; this record is
// what lets mayAddress accept that plugin's later requests about the context. Gives null for empty
// input, no manager, or an action no plugin declares.
OVPluginServer::ContextInfo *OVPluginServer::learnContext(const QString &uuid,
                                                          const QString &context)
{
    if (uuid.isEmpty() || context.isEmpty() || !OVPluginManager::isCreated())
        return nullptr;
    const QString path = OVPluginManager::instance()->findPluginPathByUUID(uuid);
    if (path.isEmpty())
        return nullptr;
    // operator[] creates the record on first sight of a context.
    ContextInfo &info = m_contexts[context];
    // Events about a key come with every press: clean the path only when
    // the key's action or its plugin moved.
    if (info.action != uuid || info.pluginPath != path) {
        info.action = uuid;
        info.pluginPath = path;
        info.folder = cleanFolder(path);
    }
    return &info;
}

// The pointer is into m_contexts and is valid only until the hash changes; a learnContext call
// that inserts a new context can move records.
const OVPluginServer::ContextInfo *OVPluginServer::knownContext(const QString &context) const
{
    if (context.isEmpty())
        return nullptr;
    const auto found = m_contexts.constFind(context);
    return found == m_contexts.cend() ? nullptr : &found.value();
}

QString OVPluginServer::contextFolder(const QString &context) const
{
    const ContextInfo *info = knownContext(context);
    return info ? info->folder : QString();
}

QString OVPluginServer::settingsText(ContextInfo *info, const QJsonObject &settings)
{
    // Without a record, the settings are serialised on every call.
    if (!info)
        return OVJsonTextWriter::compactText(settings);
    // A key's settings are mostly the very object of its record, which
    // compares by one pointer.
    if (info->settingsText.isNull() || info->settings != settings) {
        // The same settings sent with every press of a key are serialised once and the cached text
        // reused; a different object replaces both.
        info->settings = settings;
        info->settingsText = OVJsonTextWriter::compactText(settings);
    }
    return info->settingsText;
}

OVPluginServer::Connection *OVPluginServer::pluginConnection(const QString &folder) const
{
    // An empty folder never matches, whatever the map holds.
    return folder.isEmpty() ? nullptr : m_pluginByFolder.value(folder);
}

// A plugin restarted while its old run is still connected shares its folder
// with it; the one that stays takes over.
void OVPluginServer::forgetPluginConnection(const Connection *connection)
{
    // Only when this record is the folder's current connection; an older run leaving changes
    // nothing.
    if (m_pluginByFolder.value(connection->folder) != connection)
        return;
    m_pluginByFolder.remove(connection->folder);
    // The first other plugin connection of the same folder found takes over, in hash order rather
    // than by arrival.
    for (Connection *other : std::as_const(m_registered)) {
        if (other != connection && other->role == Connection::Role::Plugin
            && other->folder == connection->folder) {
            m_pluginByFolder.insert(other->folder, other);
            return;
        }
    }
}

QString OVPluginServer::folderOfReceiver(const QString &receiver) const
{
    // A receiver is either a registered UUID (a plugin gives its folder, an inspector the folder
    // recorded for it) or a key context learnt earlier.
    if (const Connection *connection = m_registered.value(receiver)) {
        return connection->role == Connection::Role::Plugin ? connection->folder
                                                            : m_inspectorFolder.value(receiver);
    }
    return contextFolder(receiver);
}

OVPluginServer::Connection *OVPluginServer::actionConnection(const ContextInfo *info) const
{
    return info ? pluginConnection(info->folder) : nullptr;
}

void OVPluginServer::deliver(Connection *connection, const QString &text, Delivery delivery)
{
    // With no connection, nothing is sent and nothing is logged.
    if (!connection)
        return;
    // A connection whose socket already holds more than 16 MiB of unsent data loses this event;
    // later events go out again once it has read enough.
    if (connection->socket->bytesToWrite() > kMaxPendingOutput) {
        // Rare: the event's name is read back only for the log line.
        const QString event =
            QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("event")).toString();
        qWarning().noquote() << "Plugin server: dropped" << event << "for" << connection->name()
                             << "which is not reading";
        return;
    }
    connection->socket->sendTextMessage(text);
    // Key and dial events are flushed at once; the others are written when control next returns to
    // the event loop.
    if (delivery == Delivery::AtOnce)
        connection->socket->flush();
}

void OVPluginServer::sendToAction(const QString &uuid, const QString &context, const QString &text)
{
    // Learning the context here is also what lets the plugin request things about it afterwards.
    deliver(actionConnection(learnContext(uuid, context)), text);
}

void OVPluginServer::sendToReceiver(const QString &receiver, const QString &text)
{
    if (receiver.isEmpty())
        return;
    // The receiver is tried first as a registered UUID, then as a key context whose plugin is
    // connected.
    Connection *connection = m_registered.value(receiver);
    if (!connection)
        connection = pluginConnection(contextFolder(receiver));
    deliver(connection, text);
}

bool OVPluginServer::mayReceiveGlobalSettings(const QString &receiver) const
{
    // Outside request handling, no check applies. Inside it, when plugin A's getGlobalSettings is
    // being handled, only A's UUID or a receiver in A's folder may get the answer.
    if (!m_handlingRequest || receiver == m_originUuid)
        return true;
    return !m_originFolder.isEmpty() && folderOfReceiver(receiver) == m_originFolder;
}

// ---- events ----------------------------------------------------------------

void OVPluginServer::sendKeyEvent(QStringView event, const QString &uuid, const QString &context,
                                  const QString &device, const QString *controller,
                                  const QJsonObject &settings, int column, int row, int state,
                                  bool isInMultiAction, Delivery delivery)
{
    // The context is learnt even when the plugin is not connected. The settings text is built only
    // when there is a connection to send to.
    ContextInfo *info = learnContext(uuid, context);
    if (Connection *connection = actionConnection(info))
        deliver(connection, keyEventText(event, uuid, context, device, controller,
                                         settingsText(info, settings), column, row, state,
                                         isInMultiAction),
                delivery);
}

void OVPluginServer::sendDialEvent(QStringView event, const QString &uuid, const QString &context,
                                   const QString &device, const QString &controller,
                                   const QJsonObject &settings, int column, int row)
{
    ContextInfo *info = learnContext(uuid, context);
    if (Connection *connection = actionConnection(info))
        deliver(connection, dialEventText(event, uuid, context, device, controller,
                                          settingsText(info, settings), column, row),
                Delivery::AtOnce);
}

void OVPluginServer::keyDown(const QString &uuid, const QString &context, const QString &device,
                             const QString &controller, const QJsonObject &settings, int column,
                             int row, int state, bool isInMultiAction)
{
    // The controller goes by pointer so that key presses carry it and the appearance events can
    // pass null.
    sendKeyEvent(u"keyDown", uuid, context, device, &controller, settings, column, row, state,
                 isInMultiAction, Delivery::AtOnce);
}

void OVPluginServer::keyUp(const QString &uuid, const QString &context, const QString &device,
                           const QString &controller, const QJsonObject &settings, int column,
                           int row, int state, bool isInMultiAction)
{
    sendKeyEvent(u"keyUp", uuid, context, device, &controller, settings, column, row, state,
                 isInMultiAction, Delivery::AtOnce);
}

void OVPluginServer::dialDown(const QString &uuid, const QString &context, const QString &device,
                              const QString &controller, const QJsonObject &settings, int column,
                              int row)
{
    sendDialEvent(u"dialDown", uuid, context, device, controller, settings, column, row);
}

void OVPluginServer::dialUp(const QString &uuid, const QString &context, const QString &device,
                            const QString &controller, const QJsonObject &settings, int column,
                            int row)
{
    sendDialEvent(u"dialUp", uuid, context, device, controller, settings, column, row);
}

void OVPluginServer::dialRotate(const QString &uuid, const QString &context,
                                const QString &device, const QJsonObject &settings, int column,
                                int row, int ticks, bool pressed)
{
    // Built inline because its payload carries "pressed" and "ticks" instead of a controller and
    // state.
    ContextInfo *info = learnContext(uuid, context);
    Connection *connection = actionConnection(info);
    if (!connection)
        return;
    OVJsonTextWriter writer = beginEvent(u"dialRotate", uuid, context, device);
    writer.beginObject();
    writeCoordinates(writer, column, row);
    writer.key(QLatin1String("pressed")).boolean(pressed)
        .key(QLatin1String("settings")).json(settingsText(info, settings))
        .key(QLatin1String("ticks")).number(ticks)
        .endObject();
    deliver(connection, writer.endObject().text(), Delivery::AtOnce);
}

void OVPluginServer::willAppear(const QString &uuid, const QString &context,
                                const QString &device, const QJsonObject &settings, int column,
                                int row, int state, bool isInMultiAction)
{
    // No controller, and not flushed at once, unlike key presses.
    sendKeyEvent(u"willAppear", uuid, context, device, nullptr, settings, column, row, state,
                 isInMultiAction, Delivery::WithTheEventLoop);
}

void OVPluginServer::willDisappear(const QString &uuid, const QString &context,
                                   const QString &device, const QJsonObject &settings, int column,
                                   int row, int state, bool isInMultiAction)
{
    sendKeyEvent(u"willDisappear", uuid, context, device, nullptr, settings, column, row, state,
                 isInMultiAction, Delivery::WithTheEventLoop);
}

void OVPluginServer::titleParametersDidChange(const QString &uuid, const QString &context,
                                              const QString &device, const QJsonObject &settings,
                                              int column, int row, int state,
                                              const QString &title, const QString &fontFamily,
                                              int fontSize, bool italic, bool bold,
                                              bool underline, bool showTitle,
                                              const QString &alignment, const QString &colour)
{
    ContextInfo *info = learnContext(uuid, context);
    Connection *connection = actionConnection(info);
    if (!connection)
        return;
    OVJsonTextWriter writer = beginEvent(u"titleParametersDidChange", uuid, context, device);
    writer.beginObject();
    writeCoordinates(writer, column, row);
    writer.key(QLatin1String("settings")).json(settingsText(info, settings))
        .key(QLatin1String("state")).number(state)
        .key(QLatin1String("title")).string(title)
        .key(QLatin1String("titleParameters"))
        .beginObject()
        .key(QLatin1String("alignment")).string(alignment)
        .key(QLatin1String("bold")).boolean(bold)
        .key(QLatin1String("colour")).string(colour)
        .key(QLatin1String("fontFamily")).string(fontFamily)
        .key(QLatin1String("fontSize")).number(fontSize)
        .key(QLatin1String("italic")).boolean(italic)
        .key(QLatin1String("showTitle")).boolean(showTitle)
        .key(QLatin1String("underline")).boolean(underline)
        .endObject()
        .endObject();
    // Default delivery: the text is not flushed at once.
    deliver(connection, writer.endObject().text());
}

void OVPluginServer::propertyInspectorDidAppear(const QString &uuid, const QString &context,
                                                const QString &device)
{
    // Told to the plugin of the action, not to the inspector itself.
    sendToAction(uuid, context, eventText(u"propertyInspectorDidAppear", uuid, context, device));
}

void OVPluginServer::propertyInspectorDidDisappear(const QString &uuid, const QString &context,
                                                   const QString &device)
{
    sendToAction(uuid, context,
                 eventText(u"propertyInspectorDidDisappear", uuid, context, device));
}

void OVPluginServer::sendToPlugin(const QString &uuid, const QString &context,
                                  const QString &payload)
{
    QJsonObject object;
    // The payload text must be an object or empty; anything else is logged and not sent.
    if (!parseObject(payload, object)) {
        qWarning().noquote() << "Plugin server: sendToPlugin payload is not a JSON object";
        return;
    }
    // This event carries an empty device.
    sendToAction(uuid, context, eventText(u"sendToPlugin", uuid, context, QString(), object));
}

void OVPluginServer::sendToPropertyInspector(const QString &inspectorContext,
                                             const QString &context, const QString &payload)
{
    if (inspectorContext.isEmpty())
        return;
    QJsonObject object;
    if (!parseObject(payload, object)) {
        qWarning().noquote() << "Plugin server: sendToPropertyInspector payload is not a JSON object";
        return;
    }
    const ContextInfo *info = knownContext(context);
    // Ties the inspector to the key's plugin folder; mayAddress needs this before it accepts the
    // inspector's sendToPlugin.
    if (info)
        m_inspectorFolder.insert(inspectorContext, info->folder);
    Connection *connection = m_registered.value(inspectorContext);
    // The role check means a plugin's UUID given as the inspector context receives nothing.
    if (connection && connection->role == Connection::Role::Inspector)
        deliver(connection, eventText(u"sendToPropertyInspector", info ? info->action : QString(),
                                      context, QString(), object));
}

void OVPluginServer::deviceDidConnect(const QString &receiver, const QString &device,
                                      const QString &displayName)
{
    // No action; the receiver is written as the context.
    OVJsonTextWriter writer = beginEvent(u"deviceDidConnect", QString(), receiver, device);
    writer.beginObject().key(QLatin1String("displayName")).string(displayName).endObject();
    sendToReceiver(receiver, writer.endObject().text());
}

void OVPluginServer::didReceiveSettings(const QString &inspectorContext, const QString &uuid,
                                        const QString &context, const QString &device,
                                        const QJsonObject &settings, int column, int row,
                                        int state, bool isInMultiAction)
{
    ContextInfo *info = learnContext(uuid, context);
    const QString text = keyEventText(u"didReceiveSettings", uuid, context, device, nullptr,
                                      settingsText(info, settings), column, row, state,
                                      isInMultiAction);
    // With an empty inspector context, the event goes to the plugin of the action; otherwise it
    // goes only to that inspector.
    if (inspectorContext.isEmpty())
        return deliver(actionConnection(info), text);

    // Records the inspector's folder as sendToPropertyInspector does.
    if (info)
        m_inspectorFolder.insert(inspectorContext, info->folder);
    Connection *connection = m_registered.value(inspectorContext);
    if (connection && connection->role == Connection::Role::Inspector)
        deliver(connection, text);
}

void OVPluginServer::didReceiveGlobalSettings(const QString &receiver, const QJsonObject &settings)
{
    // Refused when the request being handled came from a plugin other than the receiver's.
    if (!mayReceiveGlobalSettings(receiver)) {
        qWarning().noquote() << "Plugin server refused to pass global settings of" << m_originUuid
                             << "to" << receiver << "of another plugin";
        return;
    }
    OVJsonTextWriter writer = beginEvent(u"didReceiveGlobalSettings", QString(), receiver, QString());
    writer.beginObject().key(QLatin1String("settings")).object(settings).endObject();
    sendToReceiver(receiver, writer.endObject().text());
}

void OVPluginServer::didReceiveGlobalSettings(const PluginCodeInfo &receiver,
                                              const QJsonObject &settings)
{
    // Passes on the code info's UUID as the receiver.
    didReceiveGlobalSettings(receiver.uuid, settings);
}

namespace {

QString applicationEventText(QStringView event, const QString &receiver,
                             const QString &application)
{
    // Action and device stay empty; the receiver is written as the context.
    OVJsonTextWriter writer = beginEvent(event, QString(), receiver, QString());
    writer.beginObject().key(QLatin1String("application")).string(application).endObject();
    return writer.endObject().text();
}

} // namespace

void OVPluginServer::applicationDidLaunch(const QString &receiver, const QString &application)
{
    // Unlike applicationDidTerminate, this can also reach an inspector that was registered under
    // the receiver UUID.
    sendToReceiver(receiver, applicationEventText(u"applicationDidLaunch", receiver, application));
}

// Only plugins hear that an application ended; inspectors are not told.
void OVPluginServer::applicationDidTerminate(const QString &receiver, const QString &application)
{
    if (receiver.isEmpty())
        return;
    Connection *connection = m_registered.value(receiver);
    if (!connection)
        connection = pluginConnection(contextFolder(receiver));
    // Only a plugin's connection is sent the event, even when the receiver names an inspector.
    if (connection && connection->role == Connection::Role::Plugin)
        deliver(connection, applicationEventText(u"applicationDidTerminate", receiver, application));
}

void OVPluginServer::sendGlobalEvent(const QString &event, const QString &device,
                                     const QString &payload)
{
    QJsonObject object;
    // The payload text must be an object or empty, as for sendToPlugin.
    if (!parseObject(payload, object)) {
        qWarning().noquote() << "Plugin server:" << event << "payload is not a JSON object";
        return;
    }
    const QString text = eventText(event, QString(), QString(), device, object);
    // Every registered plugin connection gets the same text, including both runs of a plugin
    // restarted while its old run is still connected; inspectors get nothing.
    for (Connection *connection : std::as_const(m_registered)) {
        if (connection->role == Connection::Role::Plugin)
            deliver(connection, text);
    }
}

void OVPluginServer::multiActionItemKeyDown(const QString &uuid, const QString &itemContext,
                                            const QString &deviceId, const QJsonObject &settings,
                                            int column, int row, int state)
{
    sendMultiActionItemKey("keyDown", uuid, itemContext, deviceId, settings, column, row, state);
}

void OVPluginServer::multiActionItemKeyUp(const QString &uuid, const QString &itemContext,
                                          const QString &deviceId, const QJsonObject &settings,
                                          int column, int row, int state)
{
    sendMultiActionItemKey("keyUp", uuid, itemContext, deviceId, settings, column, row, state);
}

// The item's context is not learnt: it names no key, so nothing may be
// requested about it.
void OVPluginServer::sendMultiActionItemKey(const QString &event, const QString &uuid,
                                            const QString &itemContext, const QString &deviceId,
                                            const QJsonObject &settings, int column, int row,
                                            int state)
{
    if (uuid.isEmpty() || !OVPluginManager::isCreated())
        return;
    const OVPluginManager *manager = OVPluginManager::instance();
    // userDesiredState is 1 only when the action's manifest sets "SupportedInMultiActions" to
    // false; it is 0 when the member is absent, true, or not a bool.
    const QJsonValue supported = manager->findActionDataFromPluginByUUID(uuid).value("SupportedInMultiActions");
    OVJsonTextWriter writer = beginEvent(event, uuid, itemContext, deviceId);
    writer.beginObject();
    writeCoordinates(writer, column, row);
    writer.key(QLatin1String("isInMultiAction")).boolean(true)
        .key(QLatin1String("settings")).object(settings)
        .key(QLatin1String("state")).number(state)
        .key(QLatin1String("userDesiredState"))
        .number(supported.isBool() && !supported.toBool() ? 1 : 0)
        .endObject();
    // The plugin is found directly through the action's folder, not through a context record.
    deliver(pluginConnection(cleanFolder(manager->findPluginPathByUUID(uuid))),
            writer.endObject().text());
}
