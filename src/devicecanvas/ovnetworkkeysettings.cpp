/*
 * Reads the network keypad server's address, port and client limit from the INI config. Each falls
 * back to its default when missing or invalid, and startServer passes all three to the server.
 */
#include "devicecanvas/ovnetworkkeysettings.h"

#include <QSettings>

#include "ovlibrary/system/ovtcpserver.h"
#include "OVCommon/src/utilities.h"

namespace {

constexpr quint16 kDefaultPort = 52500;
constexpr int kDefaultMaxClients = 8;
constexpr int kMaxClientsLimit = 64;

QVariant setting(const QString &key, const QVariant &defaultValue)
{
    // The file is opened at each call, so edits count at the next read.
    const QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("NetworkKeys/") + key, defaultValue);
}

} // namespace

QHostAddress OVNetworkKeySettings::listenAddress()
{
    const QHostAddress address(setting("ListenAddress", "127.0.0.1").toString());
    return address.isNull() ? QHostAddress(QHostAddress::LocalHost) : address;
}

quint16 OVNetworkKeySettings::port()
{
    bool ok = false;
    const uint value = setting("Port", kDefaultPort).toUInt(&ok);
    // A value that is not a number or exceeds 65535, such as 70000, gives the default.
    return ok && value <= 65535 ? quint16(value) : kDefaultPort;
}

int OVNetworkKeySettings::maxClients()
{
    bool ok = false;
    const int value = setting("MaxClients", kDefaultMaxClients).toInt(&ok);
    // Zero or a negative value gives 8; 100 is capped to 64.
    return ok && value > 0 ? qMin(value, kMaxClientsLimit) : kDefaultMaxClients;
}

bool OVNetworkKeySettings::startServer(OVTcpServer *server, const QString &edition)
{
    if (edition != QLatin1String("SAMBREX"))
        return false;
    return server->start(listenAddress(), port(), maxClients());
}
