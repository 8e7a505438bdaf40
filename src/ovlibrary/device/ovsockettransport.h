#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include "ovlibrary/device/ovfdtransport.h"

// A virtual keypad: a Unix stream socket. The stream keeps no boundaries,
// so a report is every next reportSize bytes.
class OVSocketTransport : public OVFdTransport
{
public:
    OVSocketTransport(int fd, int stopFd, int nudgeFd, int reportSize, const QString &serial);

    bool writeMessage(const QByteArray &reports, int reportSize,
                      const std::function<void(int)> &written) override;
    int readReport(QByteArray *report, int timeoutMs) override;

    // Connects to the virtual keypad listening on `path`. Null with the
    // reason in `error` when it does not answer or is another user's.
    static std::unique_ptr<OVDeviceTransport> open(const QString &path, const QString &serial, int reportSize,
                                                   QString *error);

private:
    QByteArray m_buffer;
    qsizetype m_filled = 0;
};
