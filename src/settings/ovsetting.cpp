#include "settings/ovsetting.h"

#include <QVBoxLayout>

#include "ovlibrary/device/ovdevice.h"
#include "profilepanel/ovprofileeditor.h"
#include "profiles/ovprofilemanager.h"

OVSetting::OVSetting(QWidget *parent)
    : QWidget(parent), OVRegisteredInstance<OVSetting>(this)
{
    m_profileEditor = new OVProfileEditor(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_profileEditor);
    using Editor = OVProfileEditor;
    connect(m_profileEditor, &Editor::sigRenameProfile, this, &OVSetting::sigRenameProfile);
    connect(m_profileEditor, &Editor::sigCreateProfile, this, &OVSetting::sigCreateProfile);
    connect(m_profileEditor, &Editor::sigProfileAppIdentifierChanged, this,
            &OVSetting::sigProfileAppIdentifierChanged);
    connect(m_profileEditor, &Editor::sigRemoveProfile, this, &OVSetting::sigRemoveProfile);
    connect(m_profileEditor, &Editor::sigProfileItemPositionChanged, this,
            &OVSetting::sigProfileItemPositionChanged);
}

void OVSetting::renameProfile(const ProfileInformation &information)
{
    if (OVProfileEditor *editor = OVProfileEditor::getInstance())
        editor->renameProfile(information);
}

void OVSetting::checkForUpdatesInBackground()
{
    // No updater is built into this window yet.
}

void OVSetting::closeUpdateWindow()
{
    // No update window is built into this window yet.
}

void OVSetting::openEditProfileWidget()
{
    m_profileEditor->show();
    show();
    raise();
    activateWindow();
}

void OVSetting::initEditProfileWidget(const QString &model)
{
    m_profileEditor->initProfileListWidget(model);
}

void OVSetting::updateProfileEditWidgetDisplay(const ProfileInformation &information, bool remove)
{
    m_profileEditor->updateProfileListWidget(information, remove);
}

OVDevice *OVSetting::currentDevice() const
{
    return qobject_cast<OVDevice *>(m_device.data());
}

void OVSetting::setCurrentDevice(OVDevice *device)
{
    m_device = device;
}

void OVSetting::updateDisplay(QString model)
{
    m_model = std::move(model);
}
