#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include "ovlibrary/device/ovfdtransport.h"

// A USB keypad through its hidraw node: one report per write, each with
// the report id 0 in front (the keypad uses unnumbered reports); a read
// gives one report.
class OVHidrawTransport : public OVFdTransport
{
public:
    OVHidrawTransport(int fd, int stopFd, int nudgeFd, int reportSize, const QString &serial);

    bool writeMessage(const QByteArray &reports, int reportSize,
                      const std::function<void(int)> &written) override;
    int readReport(QByteArray *report, int timeoutMs) override;

    // Opens the hidraw `node` of a keypad. Null with the reason in `error`
    // when it does not open.
    static std::unique_ptr<OVDeviceTransport> open(const QByteArray &node, const QString &serial, int reportSize,
                                                   QString *error);

private:
    bool writeReport(const QByteArray &out);

    int m_reportSize;
};
