#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

#include "OVCommon/src/ovregisteredinstance.h"
#include "ovlibrary/ovlibrarytypes.h"

class OVProfileListWidget;
class QListWidgetItem;
class QPushButton;

// The scene list of the settings window: the profiles of one keypad model,
// one row each, above a bar to create, remove, rename, import and export
// them. It keeps the record of the profile in each row and binds profiles
// to applications: among one model's profiles at most one holds a given
// application identifier, the default profile's "*" included.
class OVProfileEditor : public QWidget, private OVRegisteredInstance<OVProfileEditor>
{
    Q_OBJECT
public:
    explicit OVProfileEditor(QWidget *parent = nullptr);
    // The editor constructed last, or null once it is gone.
    static OVProfileEditor *getInstance() { return registered(); }

    OVProfileListWidget *profileList() const { return m_list; }
    // The record of a row; an empty one for an unknown row.
    ProfileInformation profileInformation(QListWidgetItem *item) const;
    // Empties the list and the records without reporting anything.
    void clearProfileCache();

signals:
    void sigSelectItem(const QString &appIdentifier);
    void sigDeselectItem();
    void sigConflictReminder(const QString &message);
    void sigProfileItemPositionChanged(int from, int to);
    void sigCreateProfile();
    void sigProfileAppIdentifierChanged(const ProfileInformation &information);
    void sigRenameProfile(const ProfileInformation &information);
    // `lastOne`: no row is left.
    void sigRemoveProfile(const ProfileInformation &information, bool lastOne);
    // The user renamed a row in place or removed one: whatever mirrors the
    // rows reads them again.
    void sigRowsChanged();

public slots:
    // Refills the list with the model's profiles in their display order.
    void initProfileListWidget(const QString &device);
    // remove true: asks, then removes the profile's row; false: adds a row
    // for it and makes it current.
    void updateProfileListWidget(const ProfileInformation &information, bool remove);
    QListWidgetItem *addProfile(const ProfileInformation &information);
    void addProfile(const QList<ProfileInformation> &profiles);
    // Shows the new display name of the same profile; reports nothing.
    void renameProfile(const ProfileInformation &information);
    // Binds the current row's profile to `identifier`.
    void onAppIdentifierChanged(const QString &identifier);
    QListWidgetItem *getSelectedProfileItem() const;
    void onSelectedProfileItemChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void onProfileNameChanged(QListWidgetItem *item, const QString &name);
    void onRemoveProfile();
    // A removal asked for from outside; the user is asked first.
    void removeProfile(const ProfileInformation &information);
    void onRenameProfile();
    // An empty path asks the user for the archive.
    void onImportProfile(const QString &path = QString());
    void onExportProfile();

private:
    void connectList();
    void disconnectList();
    void buildBar();
    QPushButton *barButton(const QString &toolTipKey, const QString &toolTipDefault,
                           const QString &image, bool enabled);
    bool askRemove(const QString &displayName) const;
    void takeRow(QListWidgetItem *item);
    void storeIdentifier(QListWidgetItem *item, const QString &identifier);
    QString archiveFilter() const;
    void onImportFailed(const QString &archive);

    OVProfileListWidget *m_list = nullptr;
    QHash<QListWidgetItem *, ProfileInformation> m_profiles;
    QWidget *m_bar = nullptr;
    QPushButton *m_createButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    QPushButton *m_renameButton = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QList<QMetaObject::Connection> m_listConnections;
    // Archives this editor asked the profile store to import.
    QSet<QString> m_importing;
};
