/*
 * Builds the scene list with its button bar and keeps, in m_profiles, the profile record behind
 * each QListWidgetItem, so every slot that starts from a row or from the current row reads and
 * writes that record. Rows come from the profile manager's manifest in the stored display order.
 * User actions on the list or the bar arrive as signals, are applied to the record and are
 * reported outward as signals. Binding an application goes through storeIdentifier, which also
 * saves through the profile manager, and a new binding takes that identifier away from the one
 * other row holding it. Imports remember their archive, so only failures of this editor's own
 * requests are shown.
 */
#include "profilepanel/ovprofileeditor.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidgetItem>
#include <QPushButton>
#include <QVBoxLayout>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "ovlibrary/ui/ovfiledialog.h"
#include "profilepanel/ovprofilelistwidget.h"
#include "profiles/ovprofilemanager.h"

namespace {

const QString kRowIcon = QStringLiteral(":/images/menu_icon_24.png");

// Looks up the text under `key` in the current language, passing `defaultText` along as the
// default.
QString translated(const char *key, const char *defaultText)
{
    return Utilities::getCurrentLanguageSceneName(QLatin1String(key), QString::fromUtf8(defaultText));
}

// Two records name the same profile folder when their names match and their paths match once both
// use the platform's separators, so a path written with / still finds a record holding
// backslashes.
bool sameFolder(const ProfileInformation &a, const ProfileInformation &b)
{
    return a.profileName == b.profileName
           && QDir::toNativeSeparators(a.profilePath) == QDir::toNativeSeparators(b.profilePath);
}

QString archiveSuffix()
{
    // The archive extension depends on the edition identifier: one edition gets its own suffix and
    // every other one the common suffix. Both the export file name and the dialog filter use it.
    return OVCoreConfiguration::getSoftwareUUID() == QLatin1String("KRAVON_DECK")
        ? QStringLiteral(".kravondeckProfile")
        : QStringLiteral(".orvaneProfile");
}

// A display name as a file name: no folder can be named through it.
QString fileNameFrom(QString displayName)
{
    // Each call removes every occurrence, in this order: "a/../b" becomes "a..b" and then "ab".
    // Only the suggested export name uses this; the user can still pick another name in the
    // dialog.
    displayName.remove(QLatin1Char('/')).remove(QLatin1Char('\\')).remove(QStringLiteral(".."));
    return displayName;
}

} // namespace

OVProfileEditor::OVProfileEditor(QWidget *parent)
    : QWidget(parent), OVRegisteredInstance<OVProfileEditor>(this)
{
    m_list = new OVProfileListWidget(this);
    connectList();
    buildBar();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_bar, 0);
    setStyleSheet(QStringLiteral("QWidget { background-color: rgb(45, 45, 45); }"));
    // The manager's failure signal can name archives this editor never asked for; onImportFailed
    // drops those.
    connect(OVProfileManager::instance(), &OVProfileManager::sigImportProfileFailed, this,
            &OVProfileEditor::onImportFailed);
    // This connection is kept out of m_listConnections, so the forwarding stays up while
    // clearProfileCache refills the list.
    connect(m_list, &OVProfileListWidget::sigRowsChanged, this, &OVProfileEditor::sigRowsChanged);
}

void OVProfileEditor::connectList()
{
    // The connections are stored so that disconnectList can cut exactly these and no others.
    m_listConnections = {
        connect(m_list, &OVProfileListWidget::sigProfileItemPositionChanged, this,
                &OVProfileEditor::sigProfileItemPositionChanged),
        connect(m_list, &QListWidget::currentItemChanged, this,
                &OVProfileEditor::onSelectedProfileItemChanged),
        connect(m_list, &OVProfileListWidget::sigProfileNameChanged, this,
                &OVProfileEditor::onProfileNameChanged),
        connect(m_list, &OVProfileListWidget::sigRemoveProfile, this,
                &OVProfileEditor::onRemoveProfile),
        connect(m_list, &OVProfileListWidget::sigExportProfile, this,
                &OVProfileEditor::onExportProfile),
    };
}

void OVProfileEditor::disconnectList()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_listConnections))
        disconnect(connection);
    m_listConnections.clear();
}

void OVProfileEditor::buildBar()
{
    m_bar = new QWidget(this);
    m_bar->setFixedHeight(32);
    m_bar->setObjectName(QStringLiteral("profileEditorBar"));
    m_bar->setStyleSheet(QStringLiteral("#profileEditorBar { background-color: rgb(45, 45, 45);"
                                        " border-top: 1px solid black; }"));
    // Create and import need no row and start enabled; remove, rename and export stay disabled
    // until onSelectedProfileItemChanged sees a current row.
    m_createButton = barButton("CreateScene", "创建场景", "add_icon", true);
    m_removeButton = barButton("RemoveSelectedScene", "删除所选场景", "remove_icon", false);
    m_renameButton = barButton("RenameSelectedScene", "重命名所选场景", "edit_icon", false);
    m_importButton = barButton("ImportScene", "导入场景", "import_icon", true);
    m_exportButton = barButton("ExportSelectedScene", "导出所选场景", "export_icon", false);
    connect(m_createButton, &QPushButton::clicked, this, &OVProfileEditor::sigCreateProfile);
    connect(m_removeButton, &QPushButton::clicked, this, &OVProfileEditor::onRemoveProfile);
    connect(m_renameButton, &QPushButton::clicked, this, &OVProfileEditor::onRenameProfile);
    // The lambda calls it with the default empty path, which opens the file dialog.
    connect(m_importButton, &QPushButton::clicked, this, [this] { onImportProfile(); });
    connect(m_exportButton, &QPushButton::clicked, this, &OVProfileEditor::onExportProfile);
    auto *layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(m_createButton);
    layout->addWidget(m_removeButton);
    layout->addStretch();
    layout->addWidget(m_renameButton);
    layout->addWidget(m_importButton);
    layout->addWidget(m_exportButton);
}

QPushButton *OVProfileEditor::barButton(const QString &toolTipKey, const QString &toolTipDefault,
                                        const QString &image, bool enabled)
{
    auto *button = new QPushButton(m_bar);
    button->setObjectName(toolTipKey);
    button->setMinimumHeight(24);
    button->setFocusPolicy(Qt::NoFocus);
    button->setEnabled(enabled);
    button->setToolTip(Utilities::getCurrentLanguageSceneName(toolTipKey, toolTipDefault));
    // `image` names two resources, the _6f6f6f variant when idle and the _888888 variant under the
    // mouse: for example, "add_icon" gives add_icon_6f6f6f.png and add_icon_888888.png.
    button->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; outline: none; min-width: 24px;"
        " image: url(:/images/%1_6f6f6f.png); }"
        "QPushButton:hover { image: url(:/images/%1_888888.png); }").arg(image));
    return button;
}

// ---- Rows and their records ----

ProfileInformation OVProfileEditor::profileInformation(QListWidgetItem *item) const
{
    return m_profiles.value(item);
}

void OVProfileEditor::clearProfileCache()
{
    // Disconnecting first keeps clear() from emitting currentItemChanged into
    // onSelectedProfileItemChanged, which would report a deselection while the list is being
    // emptied.
    disconnectList();
    m_list->clear();
    m_profiles.clear();
    connectList();
}

void OVProfileEditor::initProfileListWidget(const QString &device)
{
    clearProfileCache();
    // Profiles of other models in the manifest are ignored, and an unknown device gives an empty
    // list.
    const QList<ProfileInformation> profiles =
        OVProfileManager::instance()->getManifestProfileNameList().value(device);
    QStringList names;
    for (const ProfileInformation &profile : profiles)
        names.append(profile.profileName);
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    // The stored order for this edition and device is built from the manifest's names; duplicates
    // are dropped because each name gets one row.
    QStringList stored = Utilities::getDisplayProfileList(edition, device, names);
    stored.removeDuplicates();
    QList<ProfileInformation> shown;
    QStringList order;
    // Each stored name takes the first manifest profile with that name, and names with no profile
    // are skipped. Example: stored [B, A, X] with profiles A and B shows B then A and writes back
    // [B, A].
    for (const QString &name : std::as_const(stored)) {
        for (const ProfileInformation &profile : profiles) {
            if (profile.profileName == name) {
                shown.append(profile);
                order.append(name);
                break;
            }
        }
    }
    // The cleaned order is saved back, so the stored list and the rows agree.
    Utilities::updateDisplayProfileList(edition, device, order);
    addProfile(shown);
    // Set through the view: taking the focus later makes no row current.
    m_list->setCurrentIndex(QModelIndex());
}

QListWidgetItem *OVProfileEditor::addProfile(const ProfileInformation &information)
{
    // The row holds only the display name and the binding; the full record, path included, lives
    // in m_profiles under the item pointer.
    QListWidgetItem *item =
        m_list->addCustomItem(kRowIcon, information.name, information.appIdentifier);
    m_profiles.insert(item, information);
    return item;
}

void OVProfileEditor::addProfile(const QList<ProfileInformation> &profiles)
{
    for (const ProfileInformation &profile : profiles)
        addProfile(profile);
}

void OVProfileEditor::updateProfileListWidget(const ProfileInformation &information, bool remove)
{
    // Removal asks the user first and may leave the row in place. Adding makes the new row
    // current, which enables the bar buttons and reports its binding through
    // onSelectedProfileItemChanged.
    if (remove)
        return removeProfile(information);
    m_list->setCurrentItem(addProfile(information));
}

void OVProfileEditor::renameProfile(const ProfileInformation &information)
{
    // Takes the first record equal to `information` under ProfileInformation's comparison and
    // updates both the record's name and the row's shown name; with no match, nothing changes.
    for (auto it = m_profiles.begin(); it != m_profiles.end(); ++it) {
        if (it.value() != information)
            continue;
        it.value().name = information.name;
        it.key()->setData(OVProfileListWidget::DisplayNameRole, information.name);
        return;
    }
}

QListWidgetItem *OVProfileEditor::getSelectedProfileItem() const
{
    return m_list->currentItem();
}

void OVProfileEditor::onSelectedProfileItemChanged(QListWidgetItem *current, QListWidgetItem *)
{
    m_removeButton->setEnabled(current);
    m_renameButton->setEnabled(current);
    m_exportButton->setEnabled(current);
    // The selected row's binding goes out with sigSelectItem; with no current row, sigDeselectItem
    // goes out instead.
    if (!current)
        emit sigDeselectItem();
    else
        emit sigSelectItem(m_profiles.value(current).appIdentifier);
}

void OVProfileEditor::onProfileNameChanged(QListWidgetItem *item, const QString &name)
{
    if (!item)
        return;
    // operator[] would add an empty record for a row missing from the map. The updated record goes
    // out with sigRenameProfile.
    ProfileInformation &information = m_profiles[item];
    information.name = name;
    emit sigRenameProfile(information);
}

void OVProfileEditor::onRenameProfile()
{
    // Opens the in-place editor on the current row; the new name arrives later through
    // onProfileNameChanged.
    m_list->onTriggeredRenameProfile();
}

// ---- Removal ----

bool OVProfileEditor::askRemove(const QString &displayName) const
{
    const QString text = translated("RemoveSceneToolTips", "确定要删除场景“%1”吗？").arg(displayName);
    // Only an explicit Yes removes; No or closing the box keeps the row.
    return CustomMessageBox::showQuestion(LanguageUtilities::instance(nullptr), nullptr,
                                          translated("Scene", "场景"), text,
                                          QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::NoButton)
           == QMessageBox::Yes;
}

void OVProfileEditor::takeRow(QListWidgetItem *item)
{
    // The record leaves the map before the signal, so `lastOne` is true exactly when this was the
    // only row.
    const ProfileInformation information = m_profiles.take(item);
    emit sigRemoveProfile(information, m_profiles.isEmpty());
    delete item;
    // Set through the view: taking the focus later makes no row current.
    m_list->setCurrentIndex(QModelIndex());
}

void OVProfileEditor::onRemoveProfile()
{
    QListWidgetItem *current = m_list->currentItem();
    if (!current
        || !askRemove(current->data(OVProfileListWidget::DisplayNameRole).toString()))
        return;
    takeRow(current);
    // Only a removal the user starts here sends sigRowsChanged; removeProfile, called from
    // outside, does not.
    emit sigRowsChanged();
}

void OVProfileEditor::removeProfile(const ProfileInformation &information)
{
    // Matches by folder through sameFolder and stops at the first match, whether or not the user
    // agrees to the removal.
    for (auto it = m_profiles.cbegin(); it != m_profiles.cend(); ++it) {
        if (!sameFolder(it.value(), information))
            continue;
        QListWidgetItem *item = it.key();
        if (askRemove(item->data(OVProfileListWidget::DisplayNameRole).toString()))
            takeRow(item);
        return;
    }
}

// ---- Application binding ----

void OVProfileEditor::storeIdentifier(QListWidgetItem *item, const QString &identifier)
{
    // The list role, the record and the stored profile are updated in that order, so the saved and
    // the emitted record already carry the new identifier.
    m_list->setAppIdentifier(item, identifier);
    ProfileInformation &information = m_profiles[item];
    information.appIdentifier = identifier;
    OVProfileManager::instance()->saveProfileAppIdentifier(information);
    emit sigProfileAppIdentifierChanged(information);
}

void OVProfileEditor::onAppIdentifierChanged(const QString &identifier)
{
    QListWidgetItem *current = m_list->currentItem();
    // Choosing the identifier the row already holds saves nothing and emits nothing.
    if (!current || m_profiles.value(current).appIdentifier == identifier)
        return;
    storeIdentifier(current, identifier);
    // Unbinding cannot clash with another row, so there is nothing more to check.
    if (identifier.isEmpty())
        return;
    // At most one other row can hold the identifier, so the first one found loses it and the loop
    // ends. Example: rows A, B, C with B bound to an application; choosing it for C clears B, and
    // the notice names scene 2 and B's name, since rows count from 1.
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (item == current || m_profiles.value(item).appIdentifier != identifier)
            continue;
        storeIdentifier(item, QString());
        emit sigConflictReminder(
            translated("DefaultSceneClashToolTips", "该应用已绑定到场景 %1“%2”。")
                .arg(row + 1)
                .arg(m_profiles.value(item).name));
        return;
    }
}

// ---- Import and export ----

QString OVProfileEditor::archiveFilter() const
{
    // Joins the software name, the translated word for scene and the pattern of the archive suffix
    // in parentheses.
    return OVCoreConfiguration::getSoftwareName()
           + QStringLiteral(" %1 (*%2)").arg(translated("Scene", "场景"), archiveSuffix());
}

void OVProfileEditor::onExportProfile()
{
    QListWidgetItem *current = m_list->currentItem();
    if (!current)
        return;
    const ProfileInformation information = m_profiles.value(current);
    // The suggested file is the last save folder, then the cleaned display name, then the archive
    // suffix.
    const QString file = OVFileDialog::getSaveFileName(
        translated("ExportScene", "导出场景"),
        Utilities::getSaveFilePath() + fileNameFrom(information.name) + archiveSuffix(),
        archiveFilter());
    // An empty result means the dialog was cancelled, and nothing is exported.
    if (file.isEmpty())
        return;
    // The chosen folder becomes the starting folder of the next export.
    Utilities::saveSaveFilePath(QFileInfo(file).absolutePath());
    OVProfileManager::instance()->exportProfile(information.profilePath, file);
}

void OVProfileEditor::onImportProfile(const QString &path)
{
    // A non-empty path is used as it is, without showing the dialog.
    const QString file = path.isEmpty()
        ? OVFileDialog::getOpenFileName(translated("ImportScene", "导入场景"),
                                        Utilities::getOpenFilePath(), archiveFilter())
        : path;
    if (file.isEmpty())
        return;
    Utilities::saveOpenFilePath(QFileInfo(file).absolutePath());
    // The archive is recorded before the call, so a failure the manager signals during
    // importProfile is already known as this editor's.
    m_importing.insert(file);
    // A false return is handled like the failure signal. Because onImportFailed removes the
    // archive from m_importing first, a failure reported both ways still shows one message.
    if (!OVProfileManager::instance()->importProfile(file))
        onImportFailed(file);
}

void OVProfileEditor::onImportFailed(const QString &archive)
{
    // A failure for an archive this editor did not ask for, or one already reported, shows
    // nothing.
    if (!m_importing.remove(archive))
        return;
    CustomMessageBox::showError(LanguageUtilities::instance(nullptr), nullptr,
                                translated("Error", "错误"),
                                translated("ImportSceneFailed", "无法导入该场景文件。"),
                                QMessageBox::Ok, QMessageBox::NoButton);
}
