#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "ovlibrary/device/ovdeviceprotocol.h"

class QLocalServer;
class QLocalSocket;

// A keypad that lives on a local socket instead of USB: it serves one host
// at a time with the reports of docs/device-protocol.md, keeps what a real
// keypad would show and sends key events on request.
class OVVirtualKeypad : public QObject
{
    Q_OBJECT

public:
    struct Identity
    {
        QString model;
        int vid = 0;
        int pid = 0;
        QString serial;
    };

    explicit OVVirtualKeypad(const Identity &identity, QObject *parent = nullptr);
    ~OVVirtualKeypad() override;

    // Serials become part of a file name: letters, digits, '-' and '_' only.
    static bool isValidSerial(const QString &serial);
    // Clears a stale socket file left by a keypad that died; fails when a
    // live program still answers on it.
    static bool claimSocketPath(const QString &path, QString *error);

    bool listen(const QString &path, QString *error);
    QString socketPath() const { return m_socketPath; }
    const Identity &identity() const { return m_identity; }
    int reportSize() const { return m_reportSize; }
    int keyCount() const { return m_keyCount; }

    bool isConnected() const { return m_host != nullptr; }
    int brightness() const { return m_brightness; }
    int mode() const { return m_mode; }
    QByteArray visibleImage(int location) const { return m_visible.value(location); }
    QList<int> visibleLocations() const;
    QStringList commandLog() const { return m_log; }
    // The last stored-profile upload that ended with UPLOAD_FINISHED, as
    // compact JSON; {} before the first.
    QByteArray storedProfile() const { return m_storedProfile; }
    // The last picture stored of a kind (BootLogo, Screensaver or
    // AnimatedImage code) and the location it went to; location 0 and no
    // bytes before the first.
    struct StoredPicture
    {
        int location = 0;
        QByteArray data;
    };
    StoredPicture storedPicture(quint8 code) const { return m_pictures.value(code); }
    // The payloads of the LAMP messages received, oldest first.
    QList<QByteArray> lampCommands() const { return m_lampCommands; }

    // The key code whose press the host maps to this location; -1 if none.
    int keyCodeForLocation(int location) const;
    // Whether the model has a key at this location; else the reason.
    bool hasLocation(int location, QString *error) const;
    // A press or release of the key at `location`. On a model whose keys
    // Orvane clicks on every event the press goes out as one click event
    // and the release sends nothing, so one press acts once.
    bool sendKey(int location, bool pressed, QString *error);
    // A KEY event exactly as given, for codes no key location reaches
    // (knobs, scene and mode keys).
    bool sendRawKey(quint16 code, quint16 state, QString *error);

signals:
    void sigConnectionChanged(bool connected);
    void sigImagesChanged();
    void sigStateChanged();

private slots:
    void onNewConnection();
    void onHostReadyRead();
    void onHostDisconnected();

private:
    void handleMessage(const OVDeviceProtocol::Message &message);
    void handleImageCommand(const OVDeviceProtocol::Message &message);
    void handleUploadCommand(const OVDeviceProtocol::Message &message);
    void appendLog(const OVDeviceProtocol::Message &message);
    void send(const OVDeviceProtocol::Message &message);
    void dropHost(const QString &why);
    void settleHost();
    void clearImages();
    bool checkHost(QString *error) const;
    bool isKeyLocation(int location) const { return location >= 1 && location <= m_keyCount; }

    Identity m_identity;
    int m_reportSize = 512;
    int m_keyCount = 0;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_host = nullptr;
    QString m_socketPath;
    QByteArray m_pending;
    OVDeviceProtocol::Decoder m_decoder;
    QHash<int, QByteArray> m_visible;
    QHash<int, QByteArray> m_staged;
    int m_brightness = 100;
    int m_mode = 50;
    QStringList m_log;
    QJsonArray m_uploadKeys;     // PROFILE_KEY records since the last UPLOAD_FINISHED
    QJsonValue m_uploadAddress;  // the NETWORK_ADDRESS of that upload, or null
    QByteArray m_storedProfile = "{}";
    QHash<quint8, StoredPicture> m_pictures;
    QList<QByteArray> m_lampCommands;
};
