/*
 * Creates one instance on first use; the QPointer clears itself on deletion, so instance() after
 * release() builds a new one.
 */
#include "ovlibrary/plugins/ovwebsocketserver.h"

#include <QPointer>

namespace {
QPointer<OVWebsocketServer> s_instance;
}

OVWebsocketServer *OVWebsocketServer::instance()
{
    if (!s_instance)
        s_instance = new OVWebsocketServer;
    return s_instance;
}

void OVWebsocketServer::release()
{
    delete s_instance.data();
}
