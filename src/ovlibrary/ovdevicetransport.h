#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Moves whole reports between the host and one keypad: over USB HID, or
// over the local socket of a virtual keypad. One thread writes while
// another reads; every call returns within a bounded time.
class OVDeviceTransport
{
public:
    virtual ~OVDeviceTransport() = default;

    // Writes one report; false when the keypad is gone, stopped reading or
    // interrupt() was called (lastError() tells).
    virtual bool writeReport(const QByteArray &report) = 0;
    // Waits at most timeoutMs for one report: 1 read one, 0 nothing yet (or
    // interrupted), -1 the keypad is gone.
    virtual int readReport(QByteArray *report, int timeoutMs) = 0;
    // Makes waiting writes and reads return at once, now and later.
    virtual void interrupt() {}
    virtual QString serialNumber() const = 0;
    virtual QString lastError() const = 0;

    // A virtual keypad's socket when one with these ids listens, else the
    // USB device. Null with the reason in `error` when neither opens.
    static std::unique_ptr<OVDeviceTransport> open(int vid, int pid, const QString &serial, int reportSize,
                                                   QString *error);
    // USB HID devices and virtual keypads, one object per device.
    static QList<QJsonObject> attachedDevices();
    // File names of the virtual keypads' sockets, in name order; none when
    // their folder cannot be trusted.
    static QStringList virtualKeypadSocketNames();
};
