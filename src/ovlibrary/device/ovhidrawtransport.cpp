/*
 * Talks to a USB keypad through a non-blocking hidraw descriptor. open creates the event
 * descriptors first, then opens the node and hands all three to the object. writeMessage cuts a
 * message into reports and writes each one through writeReport. writeReport waits for POLLOUT
 * while the kernel is full and gives up after StallMs without progress. readReport waits through
 * waitToRead, then reads one report.
 */
#include "ovlibrary/device/ovhidrawtransport.h"

#include <QDeadlineTimer>
#include <QDebug>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

OVHidrawTransport::OVHidrawTransport(int fd, int stopFd, int nudgeFd, int reportSize, const QString &serial)
    : OVFdTransport(fd, stopFd, nudgeFd, serial), m_reportSize(reportSize)
{
}

bool OVHidrawTransport::writeMessage(const QByteArray &reports, int reportSize,
                                     const std::function<void(int)> &written)
{
    // Byte 0 stays 0 as the report id, and each report is copied in after it: with reportSize 64,
    // every write is 65 bytes.
    QByteArray out(reportSize + 1, '\0');
    // Bytes short of a whole report are not sent: 130 bytes at reportSize 64 give 2 reports.
    const int count = int(reports.size() / reportSize);
    for (int i = 0; i < count; ++i) {
        memcpy(out.data() + 1, reports.constData() + qsizetype(i) * reportSize, size_t(reportSize));
        if (!writeReport(out))
            return false;
        // Reports how many reports have gone out so far.
        written(i + 1);
    }
    return true;
}

int OVHidrawTransport::readReport(QByteArray *report, int timeoutMs)
{
    const int ready = waitToRead(timeoutMs);
    // 0 means a timeout or a nudge, and -1 means stopped.
    if (ready <= 0)
        return ready;
    // One byte more than a report, so that an over-long one shows.
    QByteArray buffer(m_reportSize + 1, '\0');
    const ssize_t got = ::read(m_fd, buffer.data(), size_t(buffer.size()));
    if (got < 0) {
        // A wake with no data waiting counts as not yet.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        setError(QStringLiteral("USB read failed (%1)").arg(errnoText()));
        return -1;
    }
    if (got == 0)
        return 0;
    buffer.truncate(got);
    *report = buffer;
    return 1;
}

bool OVHidrawTransport::writeReport(const QByteArray &out)
{
    // Each report gets its own StallMs.
    QDeadlineTimer stall(StallMs);
    for (;;) {
        const ssize_t sent = ::write(m_fd, out.constData(), size_t(out.size()));
        if (sent == out.size())
            return true;
        // A hidraw write takes one whole report, so a short count is an error and is not retried.
        if (sent >= 0)
            return setError(QStringLiteral("USB write cut short"));
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return setError(QStringLiteral("USB write failed (%1)").arg(errnoText()));
        if (!waitToWrite(stall, QStringLiteral("the USB keypad stopped taking reports")))
            return false;
    }
}

std::unique_ptr<OVDeviceTransport> OVHidrawTransport::open(const QByteArray &node, const QString &serial,
                                                           int reportSize, QString *error)
{
    int stopFd = -1;
    int nudgeFd = -1;
    if (!makeEventFds(&stopFd, &nudgeFd, error))
        return nullptr;
    const int fd = ::open(node.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    // The event descriptors already exist, so they are closed here when the node does not open.
    if (fd < 0) {
        *error = openFailureText(QString::fromLocal8Bit(node), errno);
        qWarning().noquote() << *error;
        ::close(stopFd);
        ::close(nudgeFd);
        return nullptr;
    }
    return std::make_unique<OVHidrawTransport>(fd, stopFd, nudgeFd, reportSize, serial);
}
