// Answers to the requests that plugins and their property inspectors make
// about their keys. Each answer is computed from the key slots as they are
// when the request arrives; no lock is taken, so a request that comes while
// a modal loop runs is answered there and never waits on a key event.
#include "devicecanvas/ovactioncanvaswidget.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <qt6keychain/keychain.h>

#include <cmath>

#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/plugins/ovcontroller.h"
#include "core/ovcoreconfiguration.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "ovlibrary/storage/regularfile.h"
#include "keyslot/ovstateimagepath.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/system/utilitiesmac.h"

namespace {

OVPluginServer *pluginServer()
{
    return OVPluginServer::instance();
}

// Whether plugins know the key by this context: its action identifier
// without dashes. Unlike getContext() it never makes and saves an
// identifier (a key without one was never shown to a plugin), and it
// compares in place: a request passes many keys before the one it is about.
bool hasContext(const OVActionCanvasLabel *slot, const QString &context)
{
    const QString actionId = slot->getActionID();
    qsizetype at = 0;
    for (const QChar c : actionId) {
        if (c == QLatin1Char('-'))
            continue;
        if (at == context.size() || context.at(at) != c)
            return false;
        ++at;
    }
    return at == context.size();
}

bool hasInspector(const OVActionCanvasLabel *slot, const QString &inspectorContext)
{
    return !inspectorContext.isEmpty() && slot->getPropertyInspectorContext() == inspectorContext;
}

QString pluginFolderOf(const QString &actionUuid)
{
    const OVPluginManager *manager = OVPluginManager::existingInstance();
    return manager ? manager->findPluginPathByUUID(actionUuid) : QString();
}

// Global settings of a key's plugin are kept under the plugin's folder name.
QString keyNameOf(const OVActionCanvasLabel *slot)
{
    const QString folder = pluginFolderOf(slot->getActionUUID());
    return folder.isEmpty() ? QString() : QFileInfo(folder).fileName();
}

// The registration record's key name for a plugin or inspector code.
QString registeredKeyName(const QString &code)
{
    const OVPluginManager *manager = OVPluginManager::existingInstance();
    return manager ? manager->getPluginCode(code).code : QString();
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// -1 keeps the state; a state indexes the action's states, so no negative
// one is ever stored. The state the key has is not saved again: a plugin
// that sends its state with every title would write the profile each time.
void applyRequestedState(OVActionCanvasLabel *slot, int state)
{
    if (state >= 0 && state != slot->getState())
        slot->setState(state);
}

void tellSettings(OVActionCanvasLabel *slot, const QString &inspectorContext)
{
    pluginServer()->didReceiveSettings(inspectorContext, slot->getActionUUID(), slot->getContext(),
                                       slot->getCurrentDeviceUUID(), slot->getSettings(),
                                       slot->getColumn(), slot->getRow(), slot->getState(),
                                       slot->isInMultiAction());
}

// A number gives its integer part, kept to the low 8 bits; anything else,
// and a number too large to have an integer part, gives 0.
unsigned char lampByte(const QJsonValue &value)
{
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number))
        return 0;
    double low = std::fmod(std::trunc(number), 256.0);
    if (low < 0)
        low += 256.0;
    return static_cast<unsigned char>(low);
}

QList<unsigned char> lampBytes(const QJsonArray &array)
{
    QList<unsigned char> bytes;
    for (const QJsonValue &value : array)
        bytes.append(lampByte(value));
    return bytes;
}

QStringList manifestActionUuids(const QString &pluginFolder)
{
    QStringList uuids;
    if (pluginFolder.isEmpty() || !QFileInfo::exists(pluginFolder))
        return uuids;
    const QString path = QDir::toNativeSeparators(pluginFolder + QStringLiteral("/manifest.json"));
    const QJsonArray actions =
        QJsonDocument::fromJson(RegularFile::read(path, RegularFile::kMaxJsonBytes))
            .object()
            .value("Actions")
            .toArray();
    for (const QJsonValue &action : actions)
        uuids.append(action.toObject().value("UUID").toString());
    return uuids;
}

} // namespace

OVActionCanvasLabel *OVActionCanvasWidget::findRequestSlot(
    const std::function<bool(OVActionCanvasLabel *)> &matches) const
{
    for (OVDeviceDisplayWidget *view : m_views) {
        const QList<OVActionCanvasLabel *> keys = view->getActionCanvasLabelList();
        for (OVActionCanvasLabel *slot : keys) {
            if (slot->haveAction() && matches(slot))
                return slot;
        }
    }
    return nullptr;
}

OVDeviceDisplayWidget *OVActionCanvasWidget::viewOfSlot(const OVActionCanvasLabel *slot) const
{
    for (OVDeviceDisplayWidget *view : m_views) {
        if (view->getActionCanvasLabelList().contains(slot))
            return view;
    }
    return nullptr;
}

// A mode keypad shows keys only in its keypad mode; the slot's own view
// says whether it is in it, whichever view is on screen.
void OVActionCanvasWidget::showRequestedChange(OVActionCanvasLabel *slot)
{
    slot->updateThisPixmap();
    const QString model = slot->getCurrentDeviceUUID();
    if (Utilities::isSoftwareSupportDevice(model)) {
        const OVDeviceDisplayWidget *view = viewOfSlot(slot);
        if (!OVDeviceDisplayWidget::isModeKeypad(model) || (view && view->canSendData()))
            slot->sendThisPixmap();
    }
    emit slot->tryToUpdateChoosingLabelPixmap();
}

void OVActionCanvasWidget::tellDeviceConnections(const QString &receiver) const
{
    for (OVDeviceDisplayWidget *view : m_views) {
        const OVDevice *device = view->getCurrentDevice();
        if (!device || !device->isHidDeviceOpen())
            continue;
        const QString model = view->getCurrentDeviceUUID();
        pluginServer()->deviceDidConnect(receiver, model,
                                         OVCoreConfiguration::getDeviceInfoName(model));
    }
}

void OVActionCanvasWidget::onRegisterPlugin(const QString &pluginUuid)
{
    if (pluginUuid.isEmpty())
        return;
    tellDeviceConnections(pluginUuid);
    const OVPluginManager *manager = OVPluginManager::existingInstance();
    if (!manager)
        return;
    const QStringList uuids = manifestActionUuids(manager->getPluginCode(pluginUuid).dirPath);
    if (uuids.isEmpty())
        return;
    for (OVDeviceDisplayWidget *view : std::as_const(m_views))
        view->willAppear(uuids);
}

void OVActionCanvasWidget::tellApplicationsLaunched(const QString &inspectorContext,
                                                    const QString &actionUuid) const
{
    const OVPluginManager *manager = OVPluginManager::existingInstance();
    if (!manager)
        return;
    const QStringList applications = manager->getApplicationToMonitorByActionUUID(actionUuid);
    for (const QString &application : applications) {
        if (!application.isEmpty() && UtilitiesMac::applicationIsLaunched(application))
            pluginServer()->applicationDidLaunch(inspectorContext, application);
    }
}

void OVActionCanvasWidget::onRegisterPropertyInspector(const QString &inspectorContext)
{
    if (inspectorContext.isEmpty())
        return;
    tellDeviceConnections(inspectorContext);
    if (!m_currentView)
        return;
    m_currentView->propertyInspectorDidAppear(inspectorContext);
    const QList<OVActionCanvasLabel *> shown = m_currentView->getActionCanvasLabelList();
    for (OVActionCanvasLabel *slot : shown) {
        if (slot->haveAction() && hasInspector(slot, inspectorContext)) {
            tellSettings(slot, inspectorContext);
            tellApplicationsLaunched(inspectorContext, slot->getActionUUID());
            return;
        }
    }
}

void OVActionCanvasWidget::onPropertyInspectorDidDisappear(const QString &inspectorContext)
{
    if (m_currentView)
        m_currentView->propertyInspectorDidDisappear(inspectorContext);
}

// A title a plugin sets is shown, not saved; the state it brings is.
void OVActionCanvasWidget::onSetTitle(const QString &context, const QString &title, int target,
                                      int state)
{
    OVActionCanvasLabel *slot =
        findRequestSlot([&](OVActionCanvasLabel *s) { return hasContext(s, context); });
    if (!slot || slot->getTmpDisplayString() == title)
        return;
    slot->setTmpDisplayString(title);
    slot->setTarget(target);
    applyRequestedState(slot, state);
    showRequestedChange(slot);
}

// Image data is shown, not saved (an empty text brings the state image
// back); a file name becomes the state's saved image. Any other text names
// no file the key may use: it is refused and the image kept.
void OVActionCanvasWidget::onSetImage(const QString &context, const QString &image, int target,
                                      int state)
{
    OVActionCanvasLabel *slot =
        findRequestSlot([&](OVActionCanvasLabel *s) { return hasContext(s, context); });
    if (!slot)
        return;
    const OVStateImagePath::Kind kind = OVStateImagePath::kindOf(image);
    if (image.isEmpty() || kind == OVStateImagePath::Kind::DataUri) {
        slot->setTmpDisplayImageData(Utilities::getImageFromDataURIScheme(image));
    } else if (kind == OVStateImagePath::Kind::FileName
               || !OVStateImagePath::pluginFile(pluginFolderOf(slot->getActionUUID()), image)
                       .isEmpty()) {
        slot->setImage(image);
    } else {
        const QString line =
            QStringLiteral("setImage of key %1 refused: \"%2\" is neither image data nor a file "
                           "name of the page or the plugin; the image is kept")
                .arg(context, image.left(200));
        qWarning().noquote() << line;
        emit sigPrintLog(line);
        return;
    }
    slot->setTarget(target);
    applyRequestedState(slot, state);
    showRequestedChange(slot);
}

// Finding the key is all these do: nothing is drawn or sent.
void OVActionCanvasWidget::onShowAlert(const QString &) {}

void OVActionCanvasWidget::onShowOk(const QString &) {}

void OVActionCanvasWidget::onGetSettings(const QString &context)
{
    bool fromInspector = false;
    OVActionCanvasLabel *slot = findRequestSlot([&](OVActionCanvasLabel *s) {
        fromInspector = hasInspector(s, context);
        return fromInspector || hasContext(s, context);
    });
    if (slot)
        tellSettings(slot, fromInspector ? context : QString());
}

// The other side hears of the change: the plugin when the inspector made
// it, the shown inspector when the plugin did.
void OVActionCanvasWidget::onSetSettings(const QString &context, const QJsonObject &settings)
{
    bool fromInspector = false;
    OVActionCanvasLabel *slot = findRequestSlot([&](OVActionCanvasLabel *s) {
        fromInspector = hasInspector(s, context);
        return fromInspector || hasContext(s, context);
    });
    if (!slot)
        return;
    slot->setSettings(settings);
    const QString inspector = slot->getPropertyInspectorContext();
    if (fromInspector)
        tellSettings(slot, QString());
    else if (!inspector.isEmpty())
        tellSettings(slot, inspector);
}

void OVActionCanvasWidget::onSetPrivatePluginActionSettings(const QString &context,
                                                            const QJsonObject &settings)
{
    if (context.isEmpty())
        return;
    if (OVActionCanvasLabel *slot =
            findRequestSlot([&](OVActionCanvasLabel *s) { return hasContext(s, context); }))
        slot->setSettings(settings);
}

// The read runs on its own; its answer goes to the context that asked,
// kept with the job, so answers to several plugins never mix.
void OVActionCanvasWidget::onGetGlobalSettings(const QString &context)
{
    const OVActionCanvasLabel *slot =
        findRequestSlot([&](OVActionCanvasLabel *s) { return hasInspector(s, context); });
    const QString keyName = slot ? keyNameOf(slot) : registeredKeyName(context);
    if (keyName.isEmpty())
        return;
    auto *job = new QKeychain::ReadPasswordJob(OVController::serviceName());
    job->setKey(keyName);
    // The job deletes itself once it has finished (auto-delete).
    connect(job, &QKeychain::Job::finished, this, [context](QKeychain::Job *finished) {
        QJsonObject settings;
        if (finished->error() != QKeychain::NoError) {
            qCritical().noquote()
                << QStringLiteral("Read key failed: %1").arg(finished->errorString());
        } else {
            const auto *read = static_cast<QKeychain::ReadPasswordJob *>(finished);
            settings = QJsonDocument::fromJson(read->textData().toUtf8()).object();
        }
        pluginServer()->didReceiveGlobalSettings(context, settings);
    });
    job->start();
}

void OVActionCanvasWidget::storeGlobalSettings(const QString &keyName, const QJsonObject &settings,
                                               const QString &receiver)
{
    // Told only once stored: a receiver must never hear of settings the
    // keychain refused. The write logs its own failure.
    auto tell = [receiver, settings](bool ok, const QString &) {
        if (ok && !receiver.isEmpty())
            pluginServer()->didReceiveGlobalSettings(receiver, settings);
    };
    OVController::instance(nullptr, nullptr)->writeKey(keyName, compact(settings), this, tell);
}

void OVActionCanvasWidget::onSetGlobalSettings(const QString &context, const QJsonObject &settings)
{
    bool fromInspector = false;
    OVActionCanvasLabel *slot = findRequestSlot([&](OVActionCanvasLabel *s) {
        fromInspector = hasInspector(s, context);
        return fromInspector || hasContext(s, context);
    });
    if (slot) {
        const QString keyName = keyNameOf(slot);
        if (keyName.isEmpty())
            return;
        const OVPluginManager *manager = OVPluginManager::existingInstance();
        const QString receiver = fromInspector
            ? manager->getPluginCode(QString(), pluginFolderOf(slot->getActionUUID())).uuid
            : slot->getPropertyInspectorContext();
        storeGlobalSettings(keyName, settings, receiver);
        return;
    }
    // The plugin process itself: only an inspector of one of its own keys
    // may hear of its settings, never another plugin's.
    const QString keyName = registeredKeyName(context);
    if (keyName.isEmpty())
        return;
    const QList<OVActionCanvasLabel *> all = getAllActionCanvasLabel();
    QString receiver;
    for (const OVActionCanvasLabel *candidate : all) {
        if (!candidate->getPropertyInspectorContext().isEmpty()
            && keyNameOf(candidate) == keyName) {
            receiver = candidate->getPropertyInspectorContext();
            break;
        }
    }
    storeGlobalSettings(keyName, settings, receiver);
}

// A state indexes the action's states: one below 0 or past the last is
// none, and the state the key has changes nothing.
void OVActionCanvasWidget::onSetState(const QString &context, int state)
{
    OVActionCanvasLabel *slot =
        findRequestSlot([&](OVActionCanvasLabel *s) { return hasContext(s, context); });
    if (!slot || state < 0 || state == slot->getState() || state >= slot->getStates().size())
        return;
    slot->setState(state);
    showRequestedChange(slot);
}

// The request has no effect.
void OVActionCanvasWidget::onSwitchToProfile(const QString &, const QString &, const QString &,
                                             const QString &)
{
}

void OVActionCanvasWidget::onSendToPropertyInspector(const QString &context,
                                                     const QString &payload,
                                                     const QString &actionUuid)
{
    if (OVActionCanvasLabel *slot = findRequestSlot([&](OVActionCanvasLabel *s) {
            return s->isOnClickStyles() && s->getActionUUID() == actionUuid
                && hasContext(s, context);
        }))
        slot->sendToPropertyInspector(payload);
}

void OVActionCanvasWidget::onSendToPlugin(const QString &inspectorContext, const QString &payload,
                                          const QString &actionUuid, const QJsonObject &)
{
    if (OVActionCanvasLabel *slot = findRequestSlot([&](OVActionCanvasLabel *s) {
            return s->isOnClickStyles() && s->getActionUUID() == actionUuid
                && hasInspector(s, inspectorContext);
        }))
        slot->sendToPlugin(payload);
}

void OVActionCanvasWidget::onSendToDevice(const QString &context, const QString &actionUuid,
                                          const QJsonObject &payload)
{
    OVActionCanvasLabel *slot = findRequestSlot([&](OVActionCanvasLabel *s) {
        return s->isOnClickStyles() && s->getActionUUID() == actionUuid && hasContext(s, context);
    });
    if (payload.value("controlType").toString() == QLatin1String("lampControl"))
        sendLampControl(slot, payload);
}

// The file text is a command for the lamp, handed on as it is; it is never
// opened as a path. A lamp type addresses the lamp accessories of that USB
// id, never the key's own keypad.
void OVActionCanvasWidget::sendLampControl(OVActionCanvasLabel *slot,
                                           const QJsonObject &payload) const
{
    const QString file = payload.value("lampControlFile").toString();
    const QList<unsigned char> bytes = lampBytes(payload.value("lampControlArray").toArray());
    if (!payload.value("lampType").toString().isEmpty()) {
        const QJsonObject device = payload.value("device").toObject();
        const int vid = device.value("vid").toInt(0);
        const int pid = device.value("pid").toInt(0);
        for (OVDevice *lamp : m_lampDevices) {
            if (lamp->getVid() != vid || lamp->getPid() != pid)
                continue;
            if (!file.isEmpty())
                lamp->addLampControlCommand(file, false);
            if (!bytes.isEmpty())
                lamp->addLampControlCommand(bytes, false);
        }
        return;
    }
    if (!slot)
        return;
    if (!file.isEmpty())
        slot->sendToDevice(file);
    if (!bytes.isEmpty())
        slot->sendToDevice(bytes);
}

void OVActionCanvasWidget::privatePluginActionWillAppear()
{
    const QList<OVActionCanvasLabel *> all = getAllActionCanvasLabel();
    for (OVActionCanvasLabel *slot : all) {
        if (slot->haveAction()
            && !OVPluginManager::isPluginRemoved(slot->getCurrentDeviceUUID(),
                                                 slot->getActionUUID()))
            emit slot->sigWillAppearForPrivatePluginAction(slot->getActionUUID(),
                                                           slot->getContext(),
                                                           slot->getSettings());
    }
}
