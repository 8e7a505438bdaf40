#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <mutex>

#include "ovlibrary/device/ovdevicetransport.h"

// A keypad behind a non-blocking descriptor. interrupt() and nudge() write
// to event descriptors that every wait watches beside the device's, so no
// wait needs a timeout to notice them.
class OVFdTransport : public OVDeviceTransport
{
public:
    OVFdTransport(int fd, int stopFd, int nudgeFd, const QString &serial);
    ~OVFdTransport() override;

    void interrupt() override;
    void nudge() override;
    QString serialNumber() const override { return m_serial; }
    bool peerHungUp() const override;
    QString lastError() const override;

    // The event descriptors of a transport; false (with the reason) when the
    // system has none to give.
    static bool makeEventFds(int *stopFd, int *nudgeFd, QString *error);
    static QString errnoText();

protected:
    // A virtual keypad or USB device that takes no report for this long
    // counts as gone.
    static constexpr int StallMs = 10000;

    enum class Wait { Ready, NotYet, Stopped };

    // Waits for `events` on the device, at most timeoutMs (-1: no limit).
    // Errors and hang-ups count as ready: the next call on the descriptor
    // tells them. A read also returns on nudge().
    Wait waitFor(short events, int timeoutMs);
    // Waits until the device takes more bytes; false when interrupted, or
    // when `stall` has run out (with `stalled` as the error).
    bool waitToWrite(const QDeadlineTimer &stall, const QString &stalled);
    // As readReport() answers: 1 readable, 0 not yet, -1 interrupted.
    int waitToRead(int timeoutMs);
    // The reader and the writer thread may both fail at the same moment.
    bool setError(const QString &text);

    int m_fd;

private:
    int m_stopFd;
    int m_nudgeFd;
    QString m_serial;
    mutable std::mutex m_errorMutex;
    QString m_error;
};
