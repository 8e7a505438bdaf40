// How a slot names its action towards plugins, and the events it sends them
// through the plugin server.
#include "keyslot/ovactioncanvaslabel.h"

#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"

QString OVActionCanvasLabel::getActionUUID() const
{
    return standsForItem() ? currentItem().value("UUID").toString() : m_action.UUID;
}

QString OVActionCanvasLabel::getContext()
{
    if (m_action.UUID.isEmpty())
        return QString();
    QString actionId = getActionID();
    if (actionId.isEmpty()) {
        actionId = OVProfileManager::instance()->getTheUniqueActionID();
        setActionID(actionId);
    }
    return actionId.remove(QLatin1Char('-'));
}

void OVActionCanvasLabel::keyDown()
{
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
    OVPluginServer::instance()->sendToPropertyInspector(m_propertyInspectorContext, getContext(),
                                                        payload);
}

void OVActionCanvasLabel::sendToDevice(const QString &command)
{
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
    updateThisPixmap();
    tryToStartMotionGraphMovie();
    sendThisPixmap();
    emit tryToUpdateChoosingLabelPixmap();
}
