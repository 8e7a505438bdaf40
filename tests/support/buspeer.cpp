/*
 * Opens a named bus connection, registers the service and exports the object's slots; registered
 * is true only if all three succeed, and destruction unregisters and disconnects.
 */
#include "buspeer.h"

BusPeer::BusPeer(const QString &connection, const QString &service, const QString &path,
                 QObject *object, QDBusConnection::BusType type)
    : bus(QDBusConnection::connectToBus(type, connection)), name(connection), service(service)
{
    registered = bus.isConnected() && bus.registerService(service)
                 && bus.registerObject(path, object, QDBusConnection::ExportAllSlots);
}

BusPeer::~BusPeer()
{
    bus.unregisterService(service);
    QDBusConnection::disconnectFromBus(name);
}
