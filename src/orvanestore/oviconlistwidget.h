#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QListWidget>
#include <QString>

class QListWidgetItem;
class QMouseEvent;

// The icon grid of one icon pack (a ".ovIconPack" folder with manifest.json,
// icons.json and an icons folder, see docs/icon-pack.md). A left press
// chooses an icon; a right press on a pack the user installed offers to
// uninstall it.
class OVIconListWidget : public QListWidget
{
    Q_OBJECT

public:
    // Packs come from downloads: their lists are read only up to these bounds.
    static constexpr qint64 kMaxManifestBytes = 256 * 1024;
    static constexpr qint64 kMaxIconListBytes = 8 * 1024 * 1024;
    static constexpr int kMaxIcons = 10000;

    explicit OVIconListWidget(QWidget *parent = nullptr);

    // Reads the pack `fileName` in the folder `filePath` and fills the grid.
    void initIconListWidget(const QString &fileName, const QString &filePath);
    // Deletes the pack's folder; a built-in pack is never deleted.
    bool uninstallThisIconPack();
    // The context menu at a global position.
    void showMenu(const QPoint &position);
    // Asks whether to uninstall the pack; Ok emits sigUninstallIconPack().
    void uninstallThisIconLibraryTriggered();

    QList<QListWidgetItem *> getItemsList() const { return m_items; }
    void setIsPrivateIconPack(bool isPrivate) { m_isPrivate = isPrivate; }
    bool isPrivateIconPack() const { return m_isPrivate; }
    void setIsVisibleBefaultSearch(bool visible) { m_visibleBeforeSearch = visible; }
    bool isVisibleBefaultSearch() const { return m_visibleBeforeSearch; }
    QString getIconPackFileName() const { return m_fileName; }
    QString getIconPackFilePath() const { return m_filePath; }
    QString getIconPackAbsolutePath() const { return m_absolutePath; }
    QJsonArray getIconPackIcons() const { return m_icons; }
    QJsonObject getIconPackManifest() const { return m_manifest; }
    QString getIconPackName() const { return manifestText("Name"); }
    QString getIconPackVersion() const { return manifestText("Version"); }
    QString getIconPackDescription() const { return manifestText("Description"); }
    QString getIconPackAuthor() const { return manifestText("Author"); }
    QString getIconPackURL() const { return manifestText("URL"); }
    QString getIconPackIcon() const { return manifestText("Icon"); }
    QString getIconPackLicense() const { return manifestText("License"); }

    // `relative` joined to `folder` when it names a file inside that folder;
    // empty for an absolute path or one that climbs out of it.
    static QString pathInside(const QString &folder, const QString &relative);

signals:
    void sigSelectIcon(const QString &path);
    void sigUninstallIconPack();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString manifestText(const char *key) const;
    QString iconsFolder() const;
    bool addIcon(const QJsonValue &entry);

    QList<QListWidgetItem *> m_items;
    bool m_menuShown = false;
    bool m_visibleBeforeSearch = false;
    bool m_isPrivate = false;
    QString m_fileName;
    QString m_filePath;
    QString m_absolutePath;
    QJsonArray m_icons;
    QJsonObject m_manifest;
};
