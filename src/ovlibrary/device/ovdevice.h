#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class LanguageUtilities;
class OVDeviceSession;

// One queued record for a keypad. Kinds the application builds: 2 boot logo,
// 3 screensaver, 4 animated image (`location` and `data`), 5 key image
// (`location` = key location, JPEG in `data`), 7 one key of a stored-profile
// upload (`index`, `keyLocation`, JPEG in `data`, action in `jsonData`),
// 10 the network address (`jsonData`), 19 an image of a secondary-screen
// region (`rect`, JPEG in `data`). Finish and UploadFinished are the records
// of getFinishCommand() and getUploadFinishedCommand().
struct ImageStruct
{
    enum Kind {
        BootLogo = 2,
        Screensaver = 3,
        AnimatedImage = 4,
        KeyImage = 5,
        ProfileKey = 7,
        NetworkAddress = 10,
        RegionImage = 19,
        Finish = 100,
        UploadFinished = 101,
    };

    int type = 0;
    int index = 0;
    int keyLocation = 0;
    int location = 0;
    QByteArray data;
    QRect rect; // (0, 0, -1, -1) unless a region image
    qint64 flag = 0;
    QByteArray jsonData;
    QByteArray extraData;
};

// The link to one keypad (docs/device-protocol.md): a USB HID device, or a
// virtual keypad on its local socket when one with the ids is listening.
//
// Every queueing call is safe from any thread and returns at once: a write
// thread of the open device sends the queue strictly in call order, one whole
// message at a time. Calls while the device is closed are dropped. Signals
// are emitted from the thread this object lives in, so receivers connected
// automatically run there.
//
// On a protocol error from the keypad, a failed write or the keypad going
// away, the device closes itself: sigPrintLog and sigSoftwareNotification
// tell why, then sigClosedHidDeviceConnection follows, once.
class OVDevice : public QObject
{
    Q_OBJECT

public:
    OVDevice(LanguageUtilities *language, QObject *parent);
    ~OVDevice() override;

    void setSoftwareUUID(const QString &edition);
    void setCurrentDeviceUUID(const QString &model);
    QString getCurrentDeviceUUID() const;

    // Size N of the model's reports (Utilities::getDevicePacketSize); the
    // device view sets it before opening. 512 unless set; sizes that cannot
    // carry a report are ignored. Takes effect at the next open.
    void setPacketSize(int size);
    int packetSize() const;

    // Opens the keypad with these ids; an empty serial takes the first one.
    // The last two values of the five-value form are accepted for the
    // callers' sake and not used. Opening the device that is already open
    // keeps the link as it is.
    bool openHidDevice(int vid, int pid, const QString &serial, int, int);
    bool openHidDevice(int vid, int pid, const QString &serial);
    bool isHidDeviceOpen() const;
    // Drops what is still queued and tells the keypad that the host lets go.
    void sendDisconnectCommand();
    // Sends what is left of the queue (for at most half a second), then closes
    // and emits sigClosedHidDeviceConnection.
    void closeHidDevice();

    int getVid() const;
    int getPid() const;
    QString getSerialNumber() const;
    // Percent, as last set through this link or reported by the keypad,
    // whichever is newer: a report that answers a GET_INFO sent before the
    // last set is older than that set and changes nothing.
    int getCurrentBrightness() const;

    // Each attached keypad, USB and virtual: {"VID": int, "PID": int,
    // "SerialNumber": string}.
    static QList<QJsonObject> getAllConnectedDevices();
    // Logs each attached device with these ids (a diagnostic before opening).
    static void debugHidDeviceInformation(int vid, int pid);

    // The flag marks a boot logo; the record kinds already say what to send.
    void appendSendData(const ImageStruct &record, bool isBootLogo);
    void appendSendData(const QList<ImageStruct> &records, bool isBootLogo);
    // Test seam: the flag of the last appendSendData call (false before one).
    bool lastAppendSendDataFlag() const { return m_lastAppendFlag; }
    ImageStruct getFinishCommand() const;
    ImageStruct getUploadFinishedCommand() const;
    void addClearAllCommand();
    void addFinishCommand();
    // While one lives, what is queued goes to the writer thread at once when
    // it ends: a page's clear, images and finish wake it once, not three
    // times while it contends for the queue. One may live inside another;
    // the inner one's end sends what waits.
    class QueuedTogether
    {
    public:
        explicit QueuedTogether(OVDevice *device);
        ~QueuedTogether();
        QueuedTogether(const QueuedTogether &) = delete;
        QueuedTogether &operator=(const QueuedTogether &) = delete;

    private:
        OVDeviceSession *m_session = nullptr;
        OVDevice *m_device;
    };
    void addClearCommand(unsigned char location);
    // Drops every record still queued; the message being sent completes.
    void clearAllData();
    // Queues a stored-profile upload as given: kind 7 and 10 records, which
    // the caller ends with getUploadFinishedCommand(). Reports progress by
    // record; sigLogoUploaded follows once that upload-finished record has
    // gone out (a list without one never reports success).
    void insertSettings(const QList<ImageStruct> &records);
    // 50 keypad, 49 screensaver, 51 animated image.
    void addModeChangedCommand(unsigned char mode);
    // Drops the queued uploads and forgets the result of the running one; a
    // message already being sent is completed first.
    void cancelUpload();
    void sendChangeDirectionCommand(int first, int second);
    void increaseBrightness(int step);
    void decreaseBrightness(int step);
    // Percent 0..100; the flag is not used.
    void addAdjustBrightnessPack(int percent, bool flag);
    void addKeyboardDownCommand(const QList<QPair<unsigned char, bool>> &keys);
    void addKeyboardUpCommand(const QList<QPair<unsigned char, bool>> &keys);
    // The lamp command goes out as the text's UTF-8 bytes or the bytes.
    void addLampControlCommand(const QString &command, bool flag);
    void addLampControlCommand(const QList<unsigned char> &command, bool flag);
    // Milliseconds: above 0 the countdown, 0 never off, kFollowSystemScreenOff
    // as the host's own screen does; -1 restarts the countdown with the time
    // last set and changes nothing stored.
    void resetScreenOffTimer(qint64 milliseconds);
    static constexpr qint64 kFollowSystemScreenOff = -10087;
    // The time last handed to resetScreenOffTimer other than -1;
    // kFollowSystemScreenOff until one was.
    qint64 getScreenOffTime() const;
    void sendWakeUpScreenPack();
    void sendScreenOffPack();
    void updateUploadLogoState(bool uploading, bool showAfterUpload);

signals:
    void sigHandleKeyEvents(int code, int state);
    void sigWriteThreadHasStarted();
    void sigClosedHidDeviceConnection(const QString &reason);
    void sigRefreshDisplay();
    void sigSoftwareNotification(OVDevice *device, const QString &text);
    void sigPrintLog(const QString &line);
    void sigSetUploadProgressMaxSize(int maximum);
    void sigUpdateLogoUploadProgress(int value);
    void sigLogoUploaded();
    void sigLogoUploadError();
    void sigExceededLogoSizeLimit();
    // clearAllData() ran: what was queued will not go out.
    void sigQueueCleared();

private:
    friend class OVDeviceSession;

    void queueCommand(quint8 code, quint16 argA = 0, quint16 argB = 0, const QByteArray &payload = {});
    void queueRecords(const QList<ImageStruct> &records, bool profileUpload);
    void queueBrightnessLocked(int percent);
    void queueInfoRequestLocked();
    // A brightness reported by the keypad in answer to a GET_INFO queued
    // after `setsBefore` sets of this link.
    void reportBrightness(int percent, quint64 setsBefore);
    // Ends the open session, if any; true when there was one.
    bool shutDownSession(bool drain);
    void emitClosed(const QString &reason);
    void onSessionFailed(quint64 sessionId, const QString &reason);
    // Runs `emitter` in this object's thread, unless the session that asked
    // has ended by then.
    void postFromSession(quint64 sessionId, std::function<void()> emitter);

    LanguageUtilities *m_language;
    mutable std::mutex m_mutex; // guards everything below except the atomics
    QString m_softwareUUID;
    QString m_deviceUUID;
    QString m_serialNumber;
    int m_vid = 0;
    int m_pid = 0;
    int m_packetSize = 512;
    std::atomic<int> m_brightness{100};
    std::atomic<qint64> m_screenOffTime{kFollowSystemScreenOff};
    std::atomic<bool> m_lastAppendFlag{false};
    quint64 m_brightnessSets = 0; // BRIGHTNESS commands queued so far
    std::unique_ptr<OVDeviceSession> m_session;
    std::atomic<quint64> m_sessionId{0};
};
