#include "settings/ovsetting.h"

#include <QListWidgetItem>
#include <QVBoxLayout>

#include "ovlibrary/device/ovdevice.h"
#include "profilepanel/ovprofileeditor.h"
#include "profilepanel/ovprofilelistwidget.h"
#include "profiles/ovprofilemanager.h"

OVSetting::OVSetting(QWidget *parent)
    : QWidget(parent), OVRegisteredInstance<OVSetting>(this)
{
    m_profileEditor = new OVProfileEditor(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_profileEditor);
    connect(m_profileEditor, &OVProfileEditor::sigRenameProfile, this,
            &OVSetting::sigRenameProfile);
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
    m_profileEditor->clearProfiles();
    const QList<ProfileInformation> profiles =
        OVProfileManager::instance()->getProfileInformationList(model);
    for (const ProfileInformation &profile : profiles)
        m_profileEditor->appendProfile(profile);
}

void OVSetting::updateProfileEditWidgetDisplay(const ProfileInformation &information, bool remove)
{
    if (remove) {
        m_profileEditor->removeProfile(information);
        return;
    }
    QListWidgetItem *item = m_profileEditor->appendProfile(information);
    m_profileEditor->profileList()->setCurrentItem(item);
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
