/*
 * Reports facts about the host: OS name and version, a local IPv4 address, a hardware address, a
 * random unprivileged port number and an application's display name. Each function asks Qt
 * directly on every call and keeps no state.
 */
#include "OVCommon/src/utilities.h"

#include <QAbstractSocket>
#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QSysInfo>

QString Utilities::getSysInfo()
{
    return QStringLiteral("%1 %2").arg(QSysInfo::productType(), QSysInfo::productVersion());
}

// Takes the first IPv4 address in Qt's interface order that is not 127.0.0.1. When none exists it
// returns the loopback address text.
QString Utilities::getHostIpAddress()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address != QHostAddress(QHostAddress::LocalHost)
            && address.protocol() == QAbstractSocket::IPv4Protocol) {
            return address.toString();
        }
    }
    return QHostAddress(QHostAddress::LocalHost).toString();
}

// The first interface that is up, running and not loopback wins. When no interface qualifies the
// string is empty.
QString Utilities::getHostMacAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = networkInterface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack)) {
            return networkInterface.hardwareAddress();
        }
    }
    return {};
}

quint16 Utilities::getsARandomServerPort()
{
    quint16 port = 0;
    // Draws 4 or 5 digit strings until one reads as 1024 or more. Leading zeros are allowed, so
    // "0042" gives 42 and the loop draws again.
    while (port < 1024) {
        // A number above 65535 fails the conversion and reads as 0.
        port = getRandomString(4, 5, false, false).toUShort();
    }
    return port;
}

// A bundle name is preferred. Otherwise completeBaseName drops only the last suffix, so
// "/a/tool.tar.gz" gives "tool.tar".
QString Utilities::getApplicationFileName(QString path)
{
    const QFileInfo info(path);
    const QString bundleName = info.bundleName();
    return bundleName.isEmpty() ? info.completeBaseName() : bundleName;
}
