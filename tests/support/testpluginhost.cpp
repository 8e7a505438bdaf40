#include "testpluginhost.h"

#include "ovpluginmanager.h"
#include "ovpluginserver.h"
#include "testpluginrun.h"

TestPluginHost::TestPluginHost() = default;

TestPluginHost::~TestPluginHost()
{
    if (OVPluginManager::isCreated())
        OVPluginManager::release();
    if (m_server)
        OVPluginServer::release();
}

bool TestPluginHost::start(const QString &program, const QJsonObject &manifest, int waitMs)
{
    if (!m_dir.isValid())
        return false;
    m_server = OVPluginServer::instance();
    m_folder = TestPluginRun::start(m_dir.path(), QStringLiteral("test.ovPlugin"), program,
                                    manifest, waitMs);
    m_manager = OVPluginManager::instance();
    return !m_folder.isEmpty();
}

QJsonArray TestPluginHost::received(const QString &action, int waitMs)
{
    return TestPluginRun::received(action, waitMs);
}

QStringList TestPluginHost::eventsOf(const QJsonArray &messages)
{
    return TestPluginRun::eventsOf(messages);
}
