#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Moves whole reports between the host and one keypad: over USB HID
// (hidraw), or over the local socket of a virtual keypad. One thread writes
// while another reads; both wait on the device's file descriptor, never on
// a clock, and every wait ends at once on interrupt().
class OVDeviceTransport
{
public:
    virtual ~OVDeviceTransport() = default;

    // Writes the reports of one message, `reports` holding them back to back
    // (a multiple of reportSize bytes): a virtual keypad gets the message in
    // one go, USB one report a write. `written` is told how many reports
    // have gone out so far. False when the keypad is gone, stopped reading
    // or interrupt() was called (lastError() tells).
    virtual bool writeMessage(const QByteArray &reports, int reportSize,
                              const std::function<void(int written)> &written) = 0;
    // Waits for one report, at most timeoutMs (-1: without limit): 1 read
    // one, 0 nothing yet (timeout, nudge() or interrupted), -1 the keypad is
    // gone.
    virtual int readReport(QByteArray *report, int timeoutMs) = 0;
    // Makes waiting writes and reads return at once, now and later.
    virtual void interrupt() = 0;
    // Makes a waiting read return 0 once, so that the reader can pick a new
    // timeout.
    virtual void nudge() = 0;
    // True once the keypad is known gone (unplugged, or the virtual keypad's
    // process ended), before a read or write has noticed. Safe from any thread.
    virtual bool peerHungUp() const = 0;
    virtual QString serialNumber() const = 0;
    virtual QString lastError() const = 0;

    // The udev rule file that gives the logged-in user the keypads' hidraw
    // nodes; generated at build time, installed under lib/udev/rules.d.
    static constexpr auto kUdevRuleFile = "70-orvane-keypads.rules";
    // Why a hidraw node did not open, for `errorNumber` (errno); a denied
    // open names the udev rule that grants access.
    static QString openFailureText(const QString &node, int errorNumber);

    // A virtual keypad's socket when one with these ids listens, else the
    // USB device. Null with the reason in `error` when neither opens.
    static std::unique_ptr<OVDeviceTransport> open(int vid, int pid, const QString &serial, int reportSize,
                                                   QString *error);
    // USB HID devices and virtual keypads, one object per device.
    static QList<QJsonObject> attachedDevices();
    // The virtual keypads listening now, by socket file name, each with the
    // inode of its listening socket: a keypad started again under the same
    // name has another. Empty when their folder cannot be trusted.
    static QHash<QString, quint64> virtualKeypadSockets();
    // Socket files named like virtual keypads, listened on or not.
    static int virtualKeypadSocketFileCount();
};
