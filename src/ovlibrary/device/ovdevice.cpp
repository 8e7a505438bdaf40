/*
 * Turns the application's device requests into protocol messages queued on a single session for
 * the opened keypad. Each add, send or queue method builds an Outgoing message and, under m_mutex,
 * hands it to the current session, dropping it when there is none or when it has failed.
 * queueRecords converts ImageStruct records through toOutgoing, refuses unknown kinds and
 * oversized payloads, and reports them later on the object's thread. m_sessionId is bumped on
 * every open and shutdown, so failures and posted signals from a replaced session are ignored.
 * Brightness is tracked locally and reconciled with the keypad's answers through a count of
 * brightness sets.
 */
#include "ovlibrary/device/ovdevice.h"

#include "ovlibrary/device/ovdeviceprotocol.h"
#include "ovlibrary/device/ovdevicesession.h"
#include "ovlibrary/device/ovdevicetransport.h"

#include <QMetaObject>
#include <QThread>
#include <QtEndian>

using Outgoing = OVDeviceSession::Outgoing;
using OVDeviceProtocol::Message;

namespace {

// Clamps instead of wrapping: -5 becomes 0 and 70000 becomes 65535.
quint16 toU16(int value)
{
    return quint16(qBound(0, value, 0xFFFF));
}

// Eight header bytes hold x, y, width and height as little-endian 16-bit values, followed by the
// image. For example, rect (10, 20, 100, 50) gives 0A 00 14 00 64 00 32 00 and then the data.
QByteArray regionPayload(const ImageStruct &record)
{
    QByteArray payload(8, '\0');
    const QRect &r = record.rect;
    qToLittleEndian<quint16>(toU16(r.x()), payload.data());
    qToLittleEndian<quint16>(toU16(r.y()), payload.data() + 2);
    qToLittleEndian<quint16>(toU16(r.width()), payload.data() + 4);
    qToLittleEndian<quint16>(toU16(r.height()), payload.data() + 6);
    return payload + record.data;
}

// Length of the action JSON, the JSON, then the key image.
QByteArray profileKeyPayload(const ImageStruct &record)
{
    // The 4-byte little-endian length lets the receiver split the JSON from the key image that
    // follows it.
    QByteArray payload(4, '\0');
    qToLittleEndian<quint32>(quint32(record.jsonData.size()), payload.data());
    return payload + record.jsonData + record.data;
}

// These are the kinds whose oversized payload raises sigExceededLogoSizeLimit in queueRecords.
bool isPicture(int type)
{
    return type == ImageStruct::BootLogo || type == ImageStruct::Screensaver || type == ImageStruct::AnimatedImage;
}

// The message of a record; false for a kind this link does not know.
bool toOutgoing(const ImageStruct &record, Outgoing *out)
{
    Message &m = out->message;
    switch (record.type) {
    case ImageStruct::KeyImage:
        m = {OVDeviceProtocol::KeyImage, toU16(record.location), 0, record.data};
        return true;
    case ImageStruct::RegionImage:
        m = {OVDeviceProtocol::RegionImage, 0, 0, regionPayload(record)};
        return true;
    case ImageStruct::ProfileKey:
        m = {OVDeviceProtocol::ProfileKey, toU16(record.index), toU16(record.keyLocation), profileKeyPayload(record)};
        return true;
    case ImageStruct::NetworkAddress:
        m = {OVDeviceProtocol::NetworkAddress, 0, 0, record.jsonData};
        return true;
    case ImageStruct::BootLogo:
    case ImageStruct::Screensaver:
    case ImageStruct::AnimatedImage:
        // The code is the protocol's BootLogo plus the record's offset from ImageStruct::BootLogo;
        // this holds only while both enums list BootLogo, Screensaver and AnimatedImage
        // consecutively in the same order.
        m = {quint8(OVDeviceProtocol::BootLogo + (record.type - ImageStruct::BootLogo)), toU16(record.location), 0,
             record.data};
        // Only pictures are tagged here; queueRecords keeps this tag even in a profile upload.
        out->upload = Outgoing::Upload::Picture;
        return true;
    case ImageStruct::Finish:
        m = {OVDeviceProtocol::Finish, 0, 0, {}};
        return true;
    case ImageStruct::UploadFinished:
        m = {OVDeviceProtocol::UploadFinished, 0, 0, {}};
        return true;
    default:
        return false;
    }
}

// Two bytes per key: the key code, then 1 or 0 for its flag. For example, {(0x41, true)} gives 41
// 01.
QByteArray keyPairsPayload(const QList<QPair<unsigned char, bool>> &keys)
{
    QByteArray payload;
    for (const auto &key : keys) {
        payload.append(char(key.first));
        payload.append(char(key.second ? 1 : 0));
    }
    return payload;
}

} // namespace

OVDevice::OVDevice(LanguageUtilities *language, QObject *parent)
    : QObject(parent), m_language(language)
{
}

// Stops without draining and emits no closed signal.
OVDevice::~OVDevice()
{
    shutDownSession(false);
}

void OVDevice::setSoftwareUUID(const QString &edition)
{
    std::lock_guard locker(m_mutex);
    m_softwareUUID = edition;
}

void OVDevice::setCurrentDeviceUUID(const QString &model)
{
    std::lock_guard locker(m_mutex);
    m_deviceUUID = model;
}

QString OVDevice::getCurrentDeviceUUID() const
{
    std::lock_guard locker(m_mutex);
    return m_deviceUUID;
}

// Out-of-range sizes are silently ignored; the value only takes effect for the next session,
// because openHidDevice reads it when opening.
void OVDevice::setPacketSize(int size)
{
    if (size <= OVDeviceProtocol::HeaderSize || size > OVDeviceProtocol::HeaderSize + 0xFFFF)
        return;
    std::lock_guard locker(m_mutex);
    m_packetSize = size;
}

int OVDevice::packetSize() const
{
    std::lock_guard locker(m_mutex);
    return m_packetSize;
}

// The last two arguments are ignored.
bool OVDevice::openHidDevice(int vid, int pid, const QString &serial, int, int)
{
    return openHidDevice(vid, pid, serial);
}

bool OVDevice::openHidDevice(int vid, int pid, const QString &serial)
{
    int reportSize = 0;
    {
        std::lock_guard locker(m_mutex);
        // A keypad that was replaced an instant ago can still look open: its
        // link has not read the hang-up yet, and keeping it would keep none.
        if (m_session && !m_session->hasFailed() && !m_session->peerHungUp() && vid == m_vid
            && pid == m_pid && (serial.isEmpty() || serial == m_serialNumber))
            return true;
        // Read under the same lock as the reuse test, so the new session uses the size that was
        // current at that moment.
        reportSize = m_packetSize;
    }
    // Any previous session goes first, without draining; the closed signal follows only if one
    // existed.
    if (shutDownSession(false))
        emitClosed(QStringLiteral("closed to open another device"));

    QString error;
    // Opened without holding the lock, so other callers are not blocked while the device opens.
    std::unique_ptr<OVDeviceTransport> transport = OVDeviceTransport::open(vid, pid, serial, reportSize, &error);
    if (!transport) {
        emit sigPrintLog(QStringLiteral("Device %1:%2 %3 not opened: %4")
                             .arg(vid, 4, 16, QLatin1Char('0'))
                             .arg(pid, 4, 16, QLatin1Char('0'))
                             .arg(serial, error));
        return false;
    }
    std::lock_guard locker(m_mutex);
    m_vid = vid;
    m_pid = pid;
    // Taken from the transport, so an open with an empty serial still records the actual device's
    // serial number.
    m_serialNumber = transport->serialNumber();
    // The new id exists before the session, so reports still pending from the previous session
    // carry a stale id and are dropped.
    const quint64 id = ++m_sessionId;
    m_session = std::make_unique<OVDeviceSession>(this, id, std::move(transport), reportSize);
    // The keypad's answer tells its brightness.
    queueInfoRequestLocked();
    m_session->start();
    return true;
}

bool OVDevice::isHidDeviceOpen() const
{
    std::lock_guard locker(m_mutex);
    // A failed session counts as closed even before onSessionFailed removes it.
    return m_session && !m_session->hasFailed();
}

void OVDevice::sendDisconnectCommand()
{
    std::lock_guard locker(m_mutex);
    if (!m_session)
        return;
    // Pending work is dropped so the Disconnect does not wait behind queued uploads.
    m_session->clearQueue();
    Outgoing disconnect;
    disconnect.message.code = OVDeviceProtocol::Disconnect;
    m_session->enqueue({disconnect});
}

void OVDevice::closeHidDevice()
{
    // Unlike replacement and failure, which pass false, this passes drain as true.
    if (shutDownSession(true))
        emitClosed(QStringLiteral("closed by the application"));
}

int OVDevice::getVid() const
{
    std::lock_guard locker(m_mutex);
    return m_vid;
}

int OVDevice::getPid() const
{
    std::lock_guard locker(m_mutex);
    return m_pid;
}

QString OVDevice::getSerialNumber() const
{
    std::lock_guard locker(m_mutex);
    return m_serialNumber;
}

int OVDevice::getCurrentBrightness() const
{
    return m_brightness;
}

QList<QJsonObject> OVDevice::getAllConnectedDevices()
{
    return OVDeviceTransport::attachedDevices();
}

void OVDevice::debugHidDeviceInformation(int vid, int pid)
{
    for (const QJsonObject &device : getAllConnectedDevices()) {
        if (device.value("VID").toInt() != vid || device.value("PID").toInt() != pid)
            continue;
        qInfo().noquote() << QStringLiteral("Device %1:%2 attached, serial number \"%3\"")
                                 .arg(vid, 4, 16, QLatin1Char('0'))
                                 .arg(pid, 4, 16, QLatin1Char('0'))
                                 .arg(device.value("SerialNumber").toString());
    }
}

void OVDevice::appendSendData(const ImageStruct &record, bool isBootLogo)
{
    appendSendData(QList<ImageStruct>{record}, isBootLogo);
}

void OVDevice::appendSendData(const QList<ImageStruct> &records, bool isBootLogo)
{
    m_lastAppendFlag = isBootLogo;
    queueRecords(records, false);
}

ImageStruct OVDevice::getFinishCommand() const
{
    ImageStruct record;
    record.type = ImageStruct::Finish;
    return record;
}

ImageStruct OVDevice::getUploadFinishedCommand() const
{
    ImageStruct record;
    record.type = ImageStruct::UploadFinished;
    return record;
}

// Remembers the session that is current at construction and calls holdWake on it, so the
// destructor can release exactly that one.
OVDevice::QueuedTogether::QueuedTogether(OVDevice *device) : m_device(device)
{
    std::lock_guard locker(device->m_mutex);
    m_session = device->m_session.get();
    if (m_session)
        m_session->holdWake();
}

OVDevice::QueuedTogether::~QueuedTogether()
{
    std::lock_guard locker(m_device->m_mutex);
    // The session held is the one to release, even if the device changed
    // its own meanwhile; a session gone took its holds with it.
    if (m_session && m_device->m_session.get() == m_session)
        m_session->releaseWake();
}

void OVDevice::addClearAllCommand()
{
    queueCommand(OVDeviceProtocol::ClearAll);
}

void OVDevice::addFinishCommand()
{
    queueCommand(OVDeviceProtocol::Finish);
}

void OVDevice::addClearCommand(unsigned char location)
{
    queueCommand(OVDeviceProtocol::ClearKey, location);
}

void OVDevice::clearAllData()
{
    {
        std::lock_guard locker(m_mutex);
        if (m_session)
            m_session->clearQueue();
    }
    // Emitted even when there is no session.
    emit sigQueueCleared();
}

void OVDevice::insertSettings(const QList<ImageStruct> &records)
{
    queueRecords(records, true);
}

void OVDevice::addModeChangedCommand(unsigned char mode)
{
    queueCommand(OVDeviceProtocol::Mode, mode);
}

void OVDevice::cancelUpload()
{
    std::lock_guard locker(m_mutex);
    if (m_session)
        m_session->cancelUploads();
}

void OVDevice::sendChangeDirectionCommand(int first, int second)
{
    queueCommand(OVDeviceProtocol::Direction, toU16(first), toU16(second));
}

// Steps from the locally known value; queueBrightnessLocked clamps it, so 95 plus 10 sends 100.
void OVDevice::increaseBrightness(int step)
{
    std::lock_guard locker(m_mutex);
    if (m_session && !m_session->hasFailed())
        queueBrightnessLocked(m_brightness + step);
}

void OVDevice::decreaseBrightness(int step)
{
    std::lock_guard locker(m_mutex);
    if (m_session && !m_session->hasFailed())
        queueBrightnessLocked(m_brightness - step);
}

// The second argument is ignored.
void OVDevice::addAdjustBrightnessPack(int percent, bool)
{
    std::lock_guard locker(m_mutex);
    if (m_session && !m_session->hasFailed())
        queueBrightnessLocked(percent);
}

void OVDevice::addKeyboardDownCommand(const QList<QPair<unsigned char, bool>> &keys)
{
    queueCommand(OVDeviceProtocol::KeyboardDown, 0, 0, keyPairsPayload(keys));
}

void OVDevice::addKeyboardUpCommand(const QList<QPair<unsigned char, bool>> &keys)
{
    queueCommand(OVDeviceProtocol::KeyboardUp, 0, 0, keyPairsPayload(keys));
}

void OVDevice::addLampControlCommand(const QString &command, bool flag)
{
    // The flag travels as the first argument (1 or 0), and the command as UTF-8 payload.
    queueCommand(OVDeviceProtocol::Lamp, flag ? 1 : 0, 0, command.toUtf8());
}

void OVDevice::addLampControlCommand(const QList<unsigned char> &command, bool flag)
{
    QByteArray bytes;
    for (unsigned char byte : command)
        bytes.append(char(byte));
    queueCommand(OVDeviceProtocol::Lamp, flag ? 1 : 0, 0, bytes);
}

void OVDevice::resetScreenOffTimer(qint64 milliseconds)
{
    // -1 is still sent to the device but not stored, so getScreenOffTime keeps the previous value.
    if (milliseconds != -1)
        m_screenOffTime = milliseconds;
    QByteArray payload(8, '\0');
    qToLittleEndian<qint64>(milliseconds, payload.data());
    queueCommand(OVDeviceProtocol::ScreenOffTime, 0, 0, payload);
}

qint64 OVDevice::getScreenOffTime() const
{
    return m_screenOffTime;
}

void OVDevice::sendWakeUpScreenPack()
{
    queueCommand(OVDeviceProtocol::WakeUp);
}

void OVDevice::sendScreenOffPack()
{
    queueCommand(OVDeviceProtocol::ScreenOff);
}

void OVDevice::updateUploadLogoState(bool uploading, bool showAfterUpload)
{
    queueCommand(OVDeviceProtocol::LogoState, uploading ? 1 : 0, showAfterUpload ? 1 : 0);
}

// The message is built before locking and is silently dropped when there is no live session.
void OVDevice::queueCommand(quint8 code, quint16 argA, quint16 argB, const QByteArray &payload)
{
    Outgoing item;
    item.message = Message{code, argA, argB, payload};
    std::lock_guard locker(m_mutex);
    if (m_session && !m_session->hasFailed())
        m_session->enqueue({item});
}

// Records are converted without the lock and then enqueued in a single call, so the batch keeps
// its order. Position is 1-based and count is the full list, refused records included: with three
// records and the second refused, the two sent carry positions 1 and 3, count 3.
void OVDevice::queueRecords(const QList<ImageStruct> &records, bool profileUpload)
{
    std::deque<Outgoing> items;
    QStringList refused;
    bool exceeded = false;
    for (int i = 0; i < records.size(); ++i) {
        const ImageStruct &record = records.at(i);
        Outgoing item;
        if (!toOutgoing(record, &item)) {
            refused.append(QStringLiteral("record of unknown kind %1 not sent").arg(record.type));
            continue;
        }
        // Checked here, so no message larger than the protocol allows ever reaches the session.
        if (quint32(item.message.payload.size()) > OVDeviceProtocol::MaxPayload) {
            exceeded = exceeded || isPicture(record.type);
            refused.append(QStringLiteral("record of kind %1 with %2 bytes is too large to send")
                               .arg(record.type)
                               .arg(item.message.payload.size()));
            continue;
        }
        if (profileUpload && item.upload == Outgoing::Upload::None) {
            item.upload = record.type == ImageStruct::UploadFinished ? Outgoing::Upload::ProfileEnd
                                                                     : Outgoing::Upload::ProfileRecord;
            item.position = i + 1;
            item.count = int(records.size());
        }
        items.push_back(std::move(item));
    }

    std::lock_guard locker(m_mutex);
    // Without a live session, the refusals are not reported either.
    if (!m_session || m_session->hasFailed())
        return;
    if (!items.empty())
        m_session->enqueue(items);
    // Captured under the lock, so the posted report is dropped if this session is replaced before
    // it runs.
    const quint64 id = m_sessionId;
    const QString device = m_serialNumber;
    if (!refused.isEmpty() || exceeded) {
        postFromSession(id, [this, refused, exceeded, device] {
            for (const QString &line : refused)
                emit sigPrintLog(QStringLiteral("Device %1: %2").arg(device, line));
            if (exceeded)
                emit sigExceededLogoSizeLimit();
        });
    }
}

// The caller holds m_mutex and has checked that m_session exists. Each set bumps the counter, so
// an info answer requested before it is ignored.
void OVDevice::queueBrightnessLocked(int percent)
{
    const int value = qBound(0, percent, 100);
    m_brightness = value;
    ++m_brightnessSets;
    Outgoing item;
    item.message = Message{OVDeviceProtocol::Brightness, quint16(value), 0, {}};
    m_session->enqueue({item});
}

void OVDevice::queueInfoRequestLocked()
{
    Outgoing info;
    info.message.code = OVDeviceProtocol::GetInfo;
    // Carries the set count at queue time. For example, a request made at 3 sets, followed by a
    // user set that raises the count to 4, means the answer reporting 3 is ignored by
    // reportBrightness.
    info.brightnessSets = m_brightnessSets;
    m_session->enqueue({info});
}

void OVDevice::reportBrightness(int percent, quint64 setsBefore)
{
    std::lock_guard locker(m_mutex);
    if (setsBefore == m_brightnessSets)
        m_brightness = qBound(0, percent, 100);
}

// The session is moved out under the lock but stopped after releasing it, so the lock is not held
// while the session stops. The id is bumped even when there was no session; the result says
// whether one was shut down.
bool OVDevice::shutDownSession(bool drain)
{
    std::unique_ptr<OVDeviceSession> session;
    {
        std::lock_guard locker(m_mutex);
        session = std::move(m_session);
        ++m_sessionId;
    }
    if (!session)
        return false;
    session->stop(drain);
    return true;
}

void OVDevice::emitClosed(const QString &reason)
{
    // Emitted directly on the object's own thread, otherwise queued to it.
    if (QThread::currentThread() == thread())
        emit sigClosedHidDeviceConnection(reason);
    else
        QMetaObject::invokeMethod(this, [this, reason] { emit sigClosedHidDeviceConnection(reason); },
                                  Qt::QueuedConnection);
}

void OVDevice::onSessionFailed(quint64 sessionId, const QString &reason)
{
    // A failure from a session that has already been replaced or closed is ignored.
    if (sessionId != m_sessionId)
        return;
    const QString line = QStringLiteral("Device %1:%2 %3 closed: %4")
                             .arg(getVid(), 4, 16, QLatin1Char('0'))
                             .arg(getPid(), 4, 16, QLatin1Char('0'))
                             .arg(getSerialNumber(), reason);
    // Shut down before emitting, so listeners already see the device closed.
    shutDownSession(false);
    emit sigPrintLog(line);
    emit sigSoftwareNotification(this, line);
    emit sigClosedHidDeviceConnection(reason);
}

void OVDevice::postFromSession(quint64 sessionId, std::function<void()> emitter)
{
    QMetaObject::invokeMethod(
        this,
        [this, sessionId, emitter = std::move(emitter)] {
            // The id is checked when the call is delivered on the object's thread, not when it is
            // posted.
            if (sessionId == m_sessionId)
                emitter();
        },
        Qt::QueuedConnection);
}
