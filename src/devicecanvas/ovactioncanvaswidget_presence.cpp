// Whether the plugin of a key is still there for the key's model, after a
// plugin was uninstalled or the profile changed.
#include "devicecanvas/ovactioncanvaswidget.h"

#include <QDir>
#include <QFileInfo>

#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "OVCommon/src/ovbuiltinactions.h"

namespace {


// The models on which the store decides whether the OBS plugin is offered.
bool storeOffersObsPerModel(const QString &model)
{
    return model == QLatin1String("Orvane[Q09K]") || model == QLatin1String("UW-482");
}

} // namespace

// Collects the keys of deviceModel, or every key when it is empty, and flags each key whose action
// UUID the plugin manager resolves to exactly the folder pluginFolderPath/pluginName. Such a key
// counts as removed when that folder is gone or isRemovedForModel says its model lost the plugin.
void OVActionCanvasWidget::isPluginHaveBeenDeleted(const QString &deviceModel,
                                                   const QString &pluginName,
                                                   const QString &pluginFolderPath)
{
    resetActionCanvasLabelClickState();
    const QList<OVActionCanvasLabel *> keys = deviceModel.isEmpty()
                                                  ? getAllActionCanvasLabel()
                                                  : getDeviceActionCanvasLabel(deviceModel, {});
    // With no plugin to check, the keys are only redrawn.
    if (pluginName.isEmpty() || pluginFolderPath.isEmpty()) {
        for (OVActionCanvasLabel *key : keys)
            key->updateThisPixmap();
        return;
    }
    // Without a plugin manager no key can belong to the plugin.
    if (!OVPluginManager::isCreated())
        return;
    const OVPluginManager *manager = OVPluginManager::instance();
    // The folder is compared as an exact string with the manager's path, so it is built with
    // native separators.
    const QString folder = QDir::toNativeSeparators(pluginFolderPath + "/" + pluginName);
    const bool folderExists = QFileInfo::exists(folder);
    for (OVActionCanvasLabel *key : keys) {
        const QString uuid = key->getActionData().UUID;
        if (uuid.isEmpty() || manager->findPluginPathByUUID(uuid) != folder)
            continue;
        key->thePluginHaveBeenRemoved(!folderExists || isRemovedForModel(key, pluginName), true);
    }
}

// A plugin without actions is kept. A non-private plugin is removed when the store's device list
// lacks the key's model: a list of {A, B} and a key on C gives true. A private plugin is removed
// only when it is the OBS plugin, the model is one storeOffersObsPerModel names, and the store
// list lacks that model.
bool OVActionCanvasWidget::isRemovedForModel(OVActionCanvasLabel *key,
                                             const QString &pluginName) const
{
    const OVPluginManager *manager = OVPluginManager::instance();
    QJsonObject manifest = manager->getThirdPartyPluginData(pluginName);
    if (manifest.isEmpty())
        manifest = manager->getPrivatePluginData(pluginName);
    const PluginData plugin(manifest);
    if (plugin.Actions.isEmpty())
        return false;
    const QString model = key->getCurrentDeviceUUID();
    const QStringList storeModels = OVStoreCacheHandler::getDeviceArrayByPluginName(pluginName);
    if (!plugin.PrivateAPI)
        return !storeModels.contains(model);
    if (!storeOffersObsPerModel(model) || pluginName != OVBuiltInActions::kObsStudioPlugin)
        return false;
    return !storeModels.contains(model);
}
