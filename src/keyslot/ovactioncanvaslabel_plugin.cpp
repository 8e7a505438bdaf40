// How a slot names its action towards plugins, and the events it sends them
// through the plugin server.
#include "keyslot/ovactioncanvaslabel.h"

#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"

// Returns the UUID of the current multi-action item when the slot stands for one, otherwise the
// slot's own. Every plugin event below takes this, so an event sent while an item is selected
// names the item's action, not the slot's.
QString OVActionCanvasLabel::getActionUUID() const
{
    return standsForItem() ? currentItem().value("UUID").toString() : m_action.UUID;
}

// Non-const because it may give the action its first ActionID and store it through setActionID. A
// slot with no action UUID gets an empty context and stores nothing.
QString OVActionCanvasLabel::getContext()
{
    if (m_action.UUID.isEmpty())
        return QString();
    QString actionId = getActionID();
    if (actionId.isEmpty()) {
        actionId = OVProfileManager::instance()->getTheUniqueActionID();
        setActionID(actionId);
    }
    // Only the returned copy loses its dashes; the stored ActionID keeps them. For example, a
    // stored "ab-cd-ef" is sent to plugins as "abcdef".
    return actionId.remove(QLatin1Char('-'));
}

void OVActionCanvasLabel::keyDown()
{
    // Every argument is read at the moment of the press, so the plugin sees the record and state
    // as they are now.
    OVPluginServer::instance()->keyDown(getActionUUID(), getContext(), deviceModel(), m_controller,
                                        getSettings(), m_column, m_row, getState(),
                                        isInMultiAction());
}

void OVActionCanvasLabel::keyUp()
{
    OVPluginServer::instance()->keyUp(getActionUUID(), getContext(), deviceModel(), m_controller,
                                      getSettings(), m_column, m_row, getState(),
                                      isInMultiAction());
}

void OVActionCanvasLabel::dialDown()
{
    OVPluginServer::instance()->dialDown(getActionUUID(), getContext(), deviceModel(),
                                         m_controller, getSettings(), m_column, m_row);
}

void OVActionCanvasLabel::dialUp()
{
    OVPluginServer::instance()->dialUp(getActionUUID(), getContext(), deviceModel(), m_controller,
                                       getSettings(), m_column, m_row);
}

void OVActionCanvasLabel::dialRotate(int ticks, bool pressed)
{
    // Unlike dialDown and dialUp, no controller is passed here, and no state or multi-action flag
    // either.
    OVPluginServer::instance()->dialRotate(getActionUUID(), getContext(), deviceModel(),
                                           getSettings(), m_column, m_row, ticks, pressed);
}

void OVActionCanvasLabel::willAppear()
{
    OVPluginServer::instance()->willAppear(getActionUUID(), getContext(), deviceModel(),
                                           getSettings(), m_column, m_row, getState(),
                                           isInMultiAction());
}

void OVActionCanvasLabel::willDisappear()
{
    OVPluginServer::instance()->willDisappear(getActionUUID(), getContext(), deviceModel(),
                                              getSettings(), m_column, m_row, getState(),
                                              isInMultiAction());
}

namespace {

// What a plugin is told of a key, taken when the notice is made: by the time
// it goes out the slot may hold another key, or be gone.
struct NoticedKey
{
    // Each field is copied by value when the notice is made, so later changes to the slot do not
    // reach a notice already built.
    QString uuid;
    QString context;
    QString model;
    QJsonObject settings;
    int column = 0;
    int row = 0;
    int state = 0;
    bool inMultiAction = false;
};

} // namespace

OVActionCanvasLabel::Notice OVActionCanvasLabel::appearNotice()
{
    // The key is captured now rather than inside the lambda. By the time the lambda runs the slot
    // may hold another action, or may have been destroyed.
    const NoticedKey key{getActionUUID(), getContext(),  deviceModel(), getSettings(),
                         m_column,        m_row,         getState(),    isInMultiAction()};
    // The order is title, font family, alignment, colour name. The call below uses these indices
    // out of order (0 and 1 first, 2 and 3 last), so reordering this list changes what the plugin
    // receives.
    const QStringList title{getTitle(0), getTitleFontFramily(0), getTitleAlignment(0),
                            getTitleColor(0).name()};
    const int fontSize = getTitleFontSize(0);
    // The order is italic, bold, underline, shown, which matches the argument order of
    // titleParametersDidChange below.
    const QList<bool> flags{getTitleItalicState(0), getTitleBoldState(0),
                            getTitleUnderlineState(0), getShowTitleState(0)};
    return [slot = QPointer<OVActionCanvasLabel>(this), key, title, fontSize, flags] {
        // QPointer becomes null when the slot is destroyed. In that case the signal is skipped,
        // but the server calls below still go out with the captured values.
        if (slot)
            emit slot->sigWillAppearForPrivatePluginAction(key.uuid, key.context, key.settings);
        OVPluginServer *server = OVPluginServer::instance();
        server->willAppear(key.uuid, key.context, key.model, key.settings, key.column, key.row,
                           key.state, key.inMultiAction);
        server->titleParametersDidChange(key.uuid, key.context, key.model, key.settings,
                                         key.column, key.row, key.state, title.at(0),
                                         title.at(1), fontSize, flags.at(0), flags.at(1),
                                         flags.at(2), flags.at(3), title.at(2), title.at(3));
    };
}

OVActionCanvasLabel::Notice OVActionCanvasLabel::disappearNotice()
{
    const NoticedKey key{getActionUUID(), getContext(),  deviceModel(), getSettings(),
                         m_column,        m_row,         getState(),    isInMultiAction()};
    // Same capture as appearNotice, but it sends only the disappear event, with no title
    // parameters.
    return [slot = QPointer<OVActionCanvasLabel>(this), key] {
        if (slot)
            emit slot->sigWillDisappearForPrivatePluginAction(key.uuid, key.context);
        OVPluginServer::instance()->willDisappear(key.uuid, key.context, key.model, key.settings,
                                                  key.column, key.row, key.state,
                                                  key.inMultiAction);
    };
}

void OVActionCanvasLabel::titleParametersDidChange()
{
    // The key shows the title of state 0, whatever state it is in.
    OVPluginServer::instance()->titleParametersDidChange(
        getActionUUID(), getContext(), deviceModel(), getSettings(), m_column, m_row, getState(),
        getTitle(0), getTitleFontFramily(0), getTitleFontSize(0), getTitleItalicState(0),
        getTitleBoldState(0), getTitleUnderlineState(0), getShowTitleState(0),
        getTitleAlignment(0), getTitleColor(0).name());
}

void OVActionCanvasLabel::propertyInspectorDidAppear()
{
    OVPluginServer::instance()->propertyInspectorDidAppear(getActionUUID(), getContext(),
                                                           deviceModel());
}

void OVActionCanvasLabel::propertyInspectorDidDisappear()
{
    OVPluginServer::instance()->propertyInspectorDidDisappear(getActionUUID(), getContext(),
                                                              deviceModel());
}

void OVActionCanvasLabel::sendToPlugin(const QString &payload)
{
    OVPluginServer::instance()->sendToPlugin(getActionUUID(), getContext(), payload);
}

void OVActionCanvasLabel::sendToPropertyInspector(const QString &payload)
{
    // Addressed by the property inspector's own context rather than the action UUID, unlike
    // sendToPlugin.
    OVPluginServer::instance()->sendToPropertyInspector(m_propertyInspectorContext, getContext(),
                                                        payload);
}

void OVActionCanvasLabel::sendToDevice(const QString &command)
{
    // With no device, or a closed HID handle, the command is dropped without any report.
    if (m_device && m_device->isHidDeviceOpen())
        m_device->addLampControlCommand(command, true);
}

void OVActionCanvasLabel::sendToDevice(const QList<unsigned char> &command)
{
    if (m_device && m_device->isHidDeviceOpen())
        m_device->addLampControlCommand(command, true);
}

void OVActionCanvasLabel::thePluginHaveBeenRemoved(bool removed, bool notify)
{
    // When notify is false, only the key image is redrawn. A removal sends the disappear events;
    // otherwise the appear events go out, followed by the title parameters.
    if (notify) {
        const QString uuid = getActionUUID();
        const QString context = getContext();
        if (removed) {
            emit sigWillDisappearForPrivatePluginAction(uuid, context);
            willDisappear();
        } else {
            emit sigWillAppearForPrivatePluginAction(uuid, context, getSettings());
            willAppear();
            titleParametersDidChange();
        }
    }
    // Runs in both cases: redraw the pixmap, start any motion graphic, send the pixmap to the
    // device, then let the chooser refresh its copy.
    updateThisPixmap();
    tryToStartMotionGraphMovie();
    sendThisPixmap();
    emit tryToUpdateChoosingLabelPixmap();
}
