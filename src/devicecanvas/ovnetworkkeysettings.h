#pragma once

#include <QHostAddress>
#include <QString>

class OVTcpServer;

// Where the server of the network keypads listens, from the settings group
// "NetworkKeys": "ListenAddress" (default 127.0.0.1), "Port" (default
// 52500) and "MaxClients" (default 8).
class OVNetworkKeySettings
{
public:
    static QHostAddress listenAddress();
    static quint16 port();
    static int maxClients();

    // Starts `server` as the settings say, in the edition that has network
    // keypads ("SAMBREX") only; false in any other edition or when it
    // cannot listen.
    static bool startServer(OVTcpServer *server, const QString &edition);
};
