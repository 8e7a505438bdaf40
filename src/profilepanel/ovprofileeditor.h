#pragma once

#include <QHash>
#include <QWidget>

#include "OVCommon/src/ovregisteredinstance.h"
#include "ovlibrary/ovlibrarytypes.h"

class OVProfileListWidget;
class QListWidgetItem;

// The profile list editor: the profile list and the record of each item.
class OVProfileEditor : public QWidget, private OVRegisteredInstance<OVProfileEditor>
{
    Q_OBJECT
public:
    explicit OVProfileEditor(QWidget *parent = nullptr);
    // The editor constructed last, or null once it is gone.
    static OVProfileEditor *getInstance() { return registered(); }

    OVProfileListWidget *profileList() const { return m_list; }
    // The record of an item; an empty one for an unknown item.
    ProfileInformation profileInformation(QListWidgetItem *item) const;
    // Adds an item for the profile at the end of the list.
    QListWidgetItem *appendProfile(const ProfileInformation &information);
    // Renames the item whose record denotes the same profile.
    void renameProfile(const ProfileInformation &information);
    // Removes the item whose record denotes the same profile.
    void removeProfile(const ProfileInformation &information);
    void clearProfiles();

signals:
    void sigRenameProfile(const ProfileInformation &information);

public slots:
    void onProfileNameChanged(QListWidgetItem *item, const QString &name);

private:
    OVProfileListWidget *m_list = nullptr;
    QHash<QListWidgetItem *, ProfileInformation> m_profiles;
};
