#include "settings/ovdeviceaddress.h"

#include <QFile>

#include "OVCommon/src/utilities.h"

namespace {
// The file holds four short strings; anything far larger is not ours.
constexpr qint64 kMaxFileSize = 64 * 1024;
} // namespace

QString OVDeviceAddress::filePath()
{
    return Utilities::getOrvaneConfigPath() + QStringLiteral("/OrvaneDeviceAddress.json");
}

QJsonDocument OVDeviceAddress::getDeviceAddress()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return QJsonDocument();
    return QJsonDocument::fromJson(file.readAll());
}
