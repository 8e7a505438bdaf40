/*
 * Serves a line-based text protocol on a local socket for driving and inspecting an
 * OVVirtualKeypad. listen claims the path and starts a QLocalServer; each new client's complete
 * lines go to reply(), which picks a handler by command word and word count. Each line gets
 * exactly one reply line, and binary data is sent as Base64 so a reply never spans lines. "quit"
 * replies "ok" before sigQuitRequested is emitted, and the destructor closes the server and
 * removes its socket file.
 */
#include "ovkeypadcontrolserver.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>

#include <utility>

#include "ovlibrary/device/ovdeviceprotocol.h"
#include "ovvirtualkeypad.h"

namespace {

// Commands are short; a client that sends more without a line end is not
// speaking this protocol.
constexpr int kMaxLineLength = 4096;

// Any int is accepted here; keyReply leaves the range to the keypad, and imageReply checks it with
// hasLocation.
bool parseLocation(const QString &text, int *location)
{
    bool ok = false;
    *location = text.toInt(&ok);
    return ok;
}

// Decimal or 0x-prefixed hexadecimal, 0 to 65535.
bool parseUnsigned16(const QString &text, quint16 *value)
{
    bool ok = false;
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    // E.g. "0x1F" gives 31 and "65535" passes, while "65536", "-1" and "0x" fail.
    const uint number = hex ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    if (!ok || number > 0xFFFF)
        return false;
    *value = quint16(number);
    return true;
}

} // namespace

OVKeypadControlServer::OVKeypadControlServer(OVVirtualKeypad *keypad, QObject *parent)
    : QObject(parent), m_keypad(keypad)
{
}

OVKeypadControlServer::~OVKeypadControlServer()
{
    // The server is closed first, then its socket file is removed so a later listen on the path
    // can work.
    if (m_server)
        m_server->close();
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

bool OVKeypadControlServer::listen(const QString &path, QString *error)
{
    // The path must be claimed before a server is made; its error text goes straight to the
    // caller.
    if (!OVVirtualKeypad::claimSocketPath(path, error))
        return false;
    m_server = new QLocalServer(this);
    // UserAccessOption restricts access to the socket to the user who runs this program.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        *error = QStringLiteral("cannot listen on %1: %2").arg(path, m_server->errorString());
        return false;
    }
    // m_path is set only after a successful listen, so the destructor removes only a path this
    // server listened on.
    m_path = path;
    connect(m_server, &QLocalServer::newConnection, this,
            &OVKeypadControlServer::onNewConnection);
    return true;
}

void OVKeypadControlServer::onNewConnection()
{
    // One newConnection can stand for several clients, so every pending one is taken.
    while (QLocalSocket *client = m_server->nextPendingConnection()) {
        connect(client, &QLocalSocket::readyRead, this,
                &OVKeypadControlServer::onClientReadyRead);
        // Each client deletes itself after it disconnects.
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        if (client->bytesAvailable() > 0)
            onClientReadyRead();
    }
}

void OVKeypadControlServer::onClientReadyRead()
{
    QLocalSocket *client = qobject_cast<QLocalSocket *>(sender());
    if (!client)
        return;
    // Only complete lines are handled; a partial line stays buffered until its line end arrives.
    while (client->canReadLine()) {
        const QString line = QString::fromUtf8(client->readLine()).trimmed();
        client->write(reply(line).toUtf8() + '\n');
        client->flush();
        // After quit, any further buffered lines are left unanswered.
        if (line == QLatin1String("quit")) {
            emit sigQuitRequested();
            return;
        }
    }
    // A partial line longer than 4096 bytes ends the connection.
    if (client->bytesAvailable() > kMaxLineLength)
        client->abort();
}

QString OVKeypadControlServer::reply(const QString &line)
{
    // SkipEmptyParts makes "press   5" the same as "press 5"; an empty line gives no words and so
    // "error unknown command".
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0);
    // Commands with an argument are matched first by word count; all the rest must be a single
    // word.
    if (words.size() == 2 && (command == QLatin1String("press")
                              || command == QLatin1String("release")
                              || command == QLatin1String("click")))
        return keyReply(command, words.at(1));
    if (words.size() == 3 && command == QLatin1String("raw"))
        return rawKeyReply(words.at(1), words.at(2));
    if (words.size() == 2 && command == QLatin1String("image"))
        return imageReply(words.at(1));
    if (words.size() == 2 && command == QLatin1String("picture"))
        return pictureReply(words.at(1));
    if (words.size() != 1)
        return QStringLiteral("error unknown command");
    if (command == QLatin1String("images"))
        return visibleLocationsReply();
    if (command == QLatin1String("log"))
        return QString::fromLatin1(m_keypad->commandLog().join(QLatin1Char('\n')).toUtf8().toBase64());
    if (command == QLatin1String("profile"))
        return QString::fromLatin1(m_keypad->storedProfile().toBase64());
    if (command == QLatin1String("lamp"))
        return lampReply();
    if (command == QLatin1String("brightness"))
        return QString::number(m_keypad->brightness());
    if (command == QLatin1String("mode"))
        return QString::number(m_keypad->mode());
    if (command == QLatin1String("status"))
        return m_keypad->isConnected() ? QStringLiteral("connected")
                                       : QStringLiteral("disconnected");
    if (command == QLatin1String("quit"))
        return QStringLiteral("ok");
    return QStringLiteral("error unknown command");
}

QString OVKeypadControlServer::pictureReply(const QString &kind)
{
    static const QHash<QString, quint8> codes{{"logo", OVDeviceProtocol::BootLogo},
                                              {"screensaver", OVDeviceProtocol::Screensaver},
                                              {"animated", OVDeviceProtocol::AnimatedImage}};
    if (!codes.contains(kind))
        return QStringLiteral("error not a picture kind: %1").arg(kind);
    const OVVirtualKeypad::StoredPicture picture = m_keypad->storedPicture(codes.value(kind));
    // With no stored picture of that kind, the reply is an empty line.
    if (picture.data.isEmpty())
        return QString();
    // E.g. a picture at location 3 replies "3 " followed by its Base64 data.
    return QString::number(picture.location) + QLatin1Char(' ')
        + QString::fromLatin1(picture.data.toBase64());
}

QString OVKeypadControlServer::keyReply(const QString &command, const QString &argument)
{
    int location = 0;
    if (!parseLocation(argument, &location))
        return QStringLiteral("error not a location: %1").arg(argument);
    QString error;
    bool sent = true;
    // click sends a press then a release, the release only if the press worked; press and release
    // send just one.
    if (command != QLatin1String("release"))
        sent = m_keypad->sendKey(location, true, &error);
    if (sent && command != QLatin1String("press"))
        sent = m_keypad->sendKey(location, false, &error);
    return sent ? QStringLiteral("ok") : QStringLiteral("error ") + error;
}

QString OVKeypadControlServer::rawKeyReply(const QString &codeText, const QString &stateText)
{
    quint16 code = 0;
    quint16 state = 0;
    // Both numbers are parsed before anything is sent; the first failing text is named in the
    // error.
    for (const auto &[text, value] : {std::pair{&codeText, &code}, std::pair{&stateText, &state}}) {
        if (!parseUnsigned16(*text, value))
            return QStringLiteral("error not a 16-bit number: %1").arg(*text);
    }
    QString error;
    return m_keypad->sendRawKey(code, state, &error) ? QStringLiteral("ok")
                                                     : QStringLiteral("error ") + error;
}

QString OVKeypadControlServer::imageReply(const QString &argument) const
{
    int location = 0;
    if (!parseLocation(argument, &location))
        return QStringLiteral("error not a location: %1").arg(argument);
    QString error;
    // The location is checked first, so an invalid one gives the keypad's error rather than an
    // image.
    if (!m_keypad->hasLocation(location, &error))
        return QStringLiteral("error ") + error;
    return QString::fromLatin1(m_keypad->visibleImage(location).toBase64());
}

QString OVKeypadControlServer::lampReply() const
{
    QStringList payloads;
    for (const QByteArray &payload : m_keypad->lampCommands())
        payloads.append(QString::fromLatin1(payload.toBase64()));
    // The Base64 payloads are joined by spaces; with no commands the reply is an empty line.
    return payloads.join(QLatin1Char(' '));
}

QString OVKeypadControlServer::visibleLocationsReply() const
{
    QStringList locations;
    for (int location : m_keypad->visibleLocations())
        locations.append(QString::number(location));
    return locations.join(QLatin1Char(' '));
}
