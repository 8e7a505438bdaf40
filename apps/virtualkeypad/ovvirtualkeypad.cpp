#include "ovvirtualkeypad.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSize>

#include <algorithm>

#include <sys/stat.h>

#include "core/ovcoreconfiguration.h"
#include "devicecanvas/ovkeyeventfamily.h"
#include "OVCommon/src/utilities.h"

using OVDeviceProtocol::Message;

namespace {

const char kFirmware[] = "virtual-1.0";
// A keypad that runs for days sees many thousand images; the log keeps the
// recent ones.
constexpr int kMaxLogLines = 2000;
// More keys than any profile with its folders can hold.
constexpr int kMaxUploadKeys = 4096;
// Lamp commands kept for the control socket.
constexpr int kMaxLampCommands = 100;

int packetSizeOf(QString model)
{
    int size = 512;
    int sizePlusOne = 513;
    if (!Utilities::getDevicePacketSize(model, size, sizePlusOne))
        return 512;
    return size;
}

int keyCountOf(const QString &model)
{
    const QSize grid = OVCoreConfiguration::getDeviceInfoSize(model);
    return grid.width() > 0 && grid.height() > 0 ? grid.width() * grid.height() : 0;
}

QString codeName(quint8 code)
{
    switch (code) {
    case OVDeviceProtocol::ClearAll: return QStringLiteral("CLEAR_ALL");
    case OVDeviceProtocol::ClearKey: return QStringLiteral("CLEAR_KEY");
    case OVDeviceProtocol::KeyImage: return QStringLiteral("KEY_IMAGE");
    case OVDeviceProtocol::Finish: return QStringLiteral("FINISH");
    case OVDeviceProtocol::Brightness: return QStringLiteral("BRIGHTNESS");
    case OVDeviceProtocol::Disconnect: return QStringLiteral("DISCONNECT");
    case OVDeviceProtocol::Mode: return QStringLiteral("MODE");
    case OVDeviceProtocol::Direction: return QStringLiteral("DIRECTION");
    case OVDeviceProtocol::KeyboardDown: return QStringLiteral("KEYBOARD_DOWN");
    case OVDeviceProtocol::KeyboardUp: return QStringLiteral("KEYBOARD_UP");
    case OVDeviceProtocol::Lamp: return QStringLiteral("LAMP");
    case OVDeviceProtocol::ScreenOffTime: return QStringLiteral("SCREEN_OFF_TIME");
    case OVDeviceProtocol::WakeUp: return QStringLiteral("WAKE_UP");
    case OVDeviceProtocol::BootLogo: return QStringLiteral("BOOT_LOGO");
    case OVDeviceProtocol::Screensaver: return QStringLiteral("SCREENSAVER");
    case OVDeviceProtocol::AnimatedImage: return QStringLiteral("ANIMATED_IMAGE");
    case OVDeviceProtocol::RegionImage: return QStringLiteral("REGION_IMAGE");
    case OVDeviceProtocol::ProfileKey: return QStringLiteral("PROFILE_KEY");
    case OVDeviceProtocol::NetworkAddress: return QStringLiteral("NETWORK_ADDRESS");
    case OVDeviceProtocol::UploadFinished: return QStringLiteral("UPLOAD_FINISHED");
    case OVDeviceProtocol::Settings: return QStringLiteral("SETTINGS");
    case OVDeviceProtocol::LogoState: return QStringLiteral("LOGO_STATE");
    case OVDeviceProtocol::GetInfo: return QStringLiteral("GET_INFO");
    case OVDeviceProtocol::ScreenOff: return QStringLiteral("SCREEN_OFF");
    default: return QStringLiteral("0x%1").arg(code, 2, 16, QLatin1Char('0'));
    }
}

} // namespace

OVVirtualKeypad::OVVirtualKeypad(const Identity &identity, QObject *parent)
    : QObject(parent),
      m_identity(identity),
      m_reportSize(packetSizeOf(identity.model)),
      m_keyCount(keyCountOf(identity.model)),
      m_decoder(m_reportSize)
{
}

OVVirtualKeypad::~OVVirtualKeypad()
{
    if (m_host)
        m_host->abort();
    if (m_server)
        m_server->close();
    if (!m_socketPath.isEmpty())
        QFile::remove(m_socketPath);
}

bool OVVirtualKeypad::isValidSerial(const QString &serial)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return allowed.match(serial).hasMatch();
}

bool OVVirtualKeypad::claimSocketPath(const QString &path, QString *error)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return true; // nothing there
    // Only a socket is ever removed: a mistyped --control must not cost a file.
    if (!S_ISSOCK(info.st_mode)) {
        *error = QStringLiteral("%1 exists and is not a socket").arg(path);
        return false;
    }
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500)) {
        probe.abort();
        *error = QStringLiteral("%1 is in use by another program").arg(path);
        return false;
    }
    if (!QFile::remove(path)) {
        *error = QStringLiteral("cannot remove the stale %1").arg(path);
        return false;
    }
    return true;
}

bool OVVirtualKeypad::listen(const QString &path, QString *error)
{
    if (!claimSocketPath(path, error))
        return false;
    m_server = new QLocalServer(this);
    // No access option: with one, Qt binds in a temporary folder and moves
    // the socket, and hosts could no longer tell a live keypad from a file
    // a killed one left behind (the kernel lists the bound path). The
    // keypad folder is closed to other users, and hosts check who answers.
    if (!m_server->listen(path)) {
        *error = QStringLiteral("cannot listen on %1: %2").arg(path, m_server->errorString());
        return false;
    }
    m_socketPath = path;
    connect(m_server, &QLocalServer::newConnection, this, &OVVirtualKeypad::onNewConnection);
    return true;
}

QList<int> OVVirtualKeypad::visibleLocations() const
{
    QList<int> locations = m_visible.keys();
    std::sort(locations.begin(), locations.end());
    return locations;
}

int OVVirtualKeypad::keyCodeForLocation(int location) const
{
    for (int code = 1; code <= m_keyCount; ++code) {
        if (Utilities::mapToSoftwareLocation(m_identity.model, code) == location)
            return code;
    }
    return -1;
}

bool OVVirtualKeypad::hasLocation(int location, QString *error) const
{
    if (keyCodeForLocation(location) >= 0)
        return true;
    *error = QStringLiteral("no key at location %1").arg(location);
    return false;
}

bool OVVirtualKeypad::sendKey(int location, bool pressed, QString *error)
{
    if (!hasLocation(location, error))
        return false;
    const int code = keyCodeForLocation(location);
    if (OVKeyEventFamily::honoursPressAndRelease(m_identity.model, location))
        return sendRawKey(quint16(code), pressed ? OVDeviceProtocol::KeyPressed : OVDeviceProtocol::KeyReleased, error);
    if (!pressed)
        return checkHost(error);
    return sendRawKey(quint16(code), OVDeviceProtocol::KeyClicked, error);
}

bool OVVirtualKeypad::sendRawKey(quint16 code, quint16 state, QString *error)
{
    if (!checkHost(error))
        return false;
    Message event;
    event.code = OVDeviceProtocol::KeyEvent;
    event.argA = code;
    event.argB = state;
    send(event);
    return true;
}

bool OVVirtualKeypad::checkHost(QString *error) const
{
    if (m_host)
        return true;
    *error = QStringLiteral("no host connected");
    return false;
}

void OVVirtualKeypad::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        settleHost();
        if (m_host) {
            qWarning().noquote() << "a second host was turned away";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_host = socket;
        m_pending.clear();
        m_decoder.reset();
        connect(socket, &QLocalSocket::readyRead, this, &OVVirtualKeypad::onHostReadyRead);
        connect(socket, &QLocalSocket::disconnected, this, &OVVirtualKeypad::onHostDisconnected);
        emit sigConnectionChanged(true);
        onHostReadyRead();
    }
}

// A host that closed its end has let go of the keypad, as one that closes a
// USB handle has, even when its hang-up is still unread here: read what it
// left, and its hang-up with it, before a newcomer is judged.
void OVVirtualKeypad::settleHost()
{
    while (m_host && m_host->state() == QLocalSocket::ConnectedState
           && m_host->waitForReadyRead(0)) {
    }
}

void OVVirtualKeypad::onHostReadyRead()
{
    if (!m_host)
        return;
    m_pending.append(m_host->readAll());
    while (m_host && m_pending.size() >= m_reportSize) {
        const QByteArray report = m_pending.left(m_reportSize);
        m_pending.remove(0, m_reportSize);
        if (!m_decoder.feed(report)) {
            dropHost(m_decoder.error());
            return;
        }
        while (m_host && m_decoder.hasMessage())
            handleMessage(m_decoder.take());
    }
}

void OVVirtualKeypad::onHostDisconnected()
{
    QLocalSocket *host = qobject_cast<QLocalSocket *>(sender());
    if (!host || host != m_host)
        return;
    m_host = nullptr;
    m_pending.clear();
    m_decoder.reset();
    // Half-sent images die with the connection; what was shown stays.
    m_staged.clear();
    host->deleteLater();
    emit sigConnectionChanged(false);
}

void OVVirtualKeypad::dropHost(const QString &why)
{
    qWarning().noquote() << "protocol error, dropping the host:" << why;
    QLocalSocket *host = m_host;
    host->abort();
    // abort() may already have reported the disconnection.
    if (m_host == host) {
        m_host = nullptr;
        m_pending.clear();
        m_decoder.reset();
        m_staged.clear();
        host->deleteLater();
        emit sigConnectionChanged(false);
    }
}

void OVVirtualKeypad::send(const Message &message)
{
    // A write can fail and report the disconnection on the spot.
    for (const QByteArray &report : OVDeviceProtocol::encode(message, m_reportSize)) {
        if (!m_host)
            return;
        m_host->write(report);
    }
    if (m_host)
        m_host->flush();
}

void OVVirtualKeypad::appendLog(const Message &message)
{
    m_log.append(QStringLiteral("%1 %2 %3 %4")
                     .arg(codeName(message.code))
                     .arg(message.argA)
                     .arg(message.argB)
                     .arg(message.payload.size()));
    if (m_log.size() > kMaxLogLines)
        m_log.removeFirst();
}

void OVVirtualKeypad::clearImages()
{
    m_visible.clear();
    m_staged.clear();
    emit sigImagesChanged();
}

// Images are double-buffered like on the hardware: KEY_IMAGE only stages a
// key's picture, FINISH shows everything staged at once, so a page change
// never shows half old and half new keys. Clearing acts at once and also
// drops what was staged for the key, since it came later than the image.
void OVVirtualKeypad::handleImageCommand(const Message &message)
{
    const int location = message.argA;
    switch (message.code) {
    case OVDeviceProtocol::ClearAll:
        clearImages();
        break;
    case OVDeviceProtocol::ClearKey:
        m_staged.remove(location);
        if (m_visible.remove(location) > 0)
            emit sigImagesChanged();
        break;
    case OVDeviceProtocol::KeyImage:
        if (isKeyLocation(location))
            m_staged.insert(location, message.payload);
        else
            qWarning().noquote() << "image for a location this keypad lacks:" << location;
        break;
    case OVDeviceProtocol::Finish:
        for (auto it = m_staged.cbegin(); it != m_staged.cend(); ++it)
            m_visible.insert(it.key(), it.value());
        m_staged.clear();
        emit sigImagesChanged();
        break;
    }
}

// A stored-profile upload is kept like the hardware keeps it: the keys and
// the address take effect together with UPLOAD_FINISHED.
void OVVirtualKeypad::handleUploadCommand(const Message &message)
{
    switch (message.code) {
    case OVDeviceProtocol::ProfileKey: {
        const quint32 length =
            message.payload.size() >= 4 ? qFromLittleEndian<quint32>(message.payload.constData()) : 0;
        if (message.payload.size() < 4 || length > quint32(message.payload.size() - 4)
            || m_uploadKeys.size() >= kMaxUploadKeys) {
            qWarning().noquote() << "PROFILE_KEY ignored: bad action length or too many keys";
            break;
        }
        m_uploadKeys.append(QJsonObject{
            {"Index", message.argA},
            {"KeyLocation", message.argB},
            {"Action", QString::fromUtf8(message.payload.mid(4, length))},
            {"Image", QString::fromLatin1(message.payload.mid(4 + length).toBase64())}});
        break;
    }
    case OVDeviceProtocol::NetworkAddress:
        m_uploadAddress = QString::fromUtf8(message.payload);
        break;
    case OVDeviceProtocol::UploadFinished:
        m_storedProfile = QJsonDocument(QJsonObject{{"Keys", m_uploadKeys},
                                                    {"Address", m_uploadAddress}})
                              .toJson(QJsonDocument::Compact);
        m_uploadKeys = QJsonArray();
        m_uploadAddress = QJsonValue();
        break;
    }
}

void OVVirtualKeypad::handleMessage(const Message &message)
{
    appendLog(message);
    switch (message.code) {
    case OVDeviceProtocol::ClearAll:
    case OVDeviceProtocol::ClearKey:
    case OVDeviceProtocol::KeyImage:
    case OVDeviceProtocol::Finish:
        handleImageCommand(message);
        break;
    case OVDeviceProtocol::Brightness:
        m_brightness = std::min<int>(message.argA, 100);
        emit sigStateChanged();
        break;
    case OVDeviceProtocol::Mode:
        // Keypad, screensaver and animated image; another mode is not one.
        if (message.argA < 49 || message.argA > 51) {
            qWarning().noquote() << "unknown mode ignored:" << message.argA;
            break;
        }
        m_mode = message.argA;
        emit sigStateChanged();
        break;
    case OVDeviceProtocol::ProfileKey:
    case OVDeviceProtocol::NetworkAddress:
    case OVDeviceProtocol::UploadFinished:
        handleUploadCommand(message);
        break;
    case OVDeviceProtocol::Lamp:
        m_lampCommands.append(message.payload);
        if (m_lampCommands.size() > kMaxLampCommands)
            m_lampCommands.removeFirst();
        break;
    case OVDeviceProtocol::Disconnect:
        // The idle screen of a keypad without host is a blank one.
        clearImages();
        break;
    case OVDeviceProtocol::BootLogo:
    case OVDeviceProtocol::Screensaver:
    case OVDeviceProtocol::AnimatedImage:
        m_pictures.insert(message.code, StoredPicture{message.argA, message.payload});
        send(Message{OVDeviceProtocol::Ack, message.code, 0, {}});
        break;
    case OVDeviceProtocol::GetInfo: {
        const QJsonObject info{{"SerialNumber", m_identity.serial}, {"Firmware", kFirmware}};
        send(Message{OVDeviceProtocol::Info, quint16(m_brightness), 0,
                     QJsonDocument(info).toJson(QJsonDocument::Compact)});
        break;
    }
    default:
        break;
    }
}
