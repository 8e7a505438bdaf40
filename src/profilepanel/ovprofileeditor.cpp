#include "profilepanel/ovprofileeditor.h"

#include <QVBoxLayout>

#include "profilepanel/ovprofilelistwidget.h"

OVProfileEditor::OVProfileEditor(QWidget *parent)
    : QWidget(parent), OVRegisteredInstance<OVProfileEditor>(this)
{
    m_list = new OVProfileListWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &OVProfileListWidget::sigProfileNameChanged, this,
            &OVProfileEditor::onProfileNameChanged);
}

ProfileInformation OVProfileEditor::profileInformation(QListWidgetItem *item) const
{
    return m_profiles.value(item);
}

QListWidgetItem *OVProfileEditor::appendProfile(const ProfileInformation &information)
{
    auto *item = new QListWidgetItem(m_list);
    item->setData(OVProfileListWidget::DisplayNameRole, information.name);
    m_profiles.insert(item, information);
    return item;
}

void OVProfileEditor::renameProfile(const ProfileInformation &information)
{
    for (auto it = m_profiles.begin(); it != m_profiles.end(); ++it) {
        if (it.value() != information)
            continue;
        it.key()->setData(OVProfileListWidget::DisplayNameRole, information.name);
        it.value() = information;
        return;
    }
}

void OVProfileEditor::removeProfile(const ProfileInformation &information)
{
    for (auto it = m_profiles.begin(); it != m_profiles.end(); ++it) {
        if (it.value() != information)
            continue;
        delete it.key();
        m_profiles.erase(it);
        return;
    }
}

void OVProfileEditor::clearProfiles()
{
    m_list->clear();
    m_profiles.clear();
}

void OVProfileEditor::onProfileNameChanged(QListWidgetItem *item, const QString &name)
{
    if (!item)
        return;
    ProfileInformation &information = m_profiles[item];
    information.name = name;
    emit sigRenameProfile(information);
}
