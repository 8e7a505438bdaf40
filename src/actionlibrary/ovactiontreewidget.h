#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <functional>

struct PluginData;
class QDrag;
class QMouseEvent;
class QTreeWidgetItem;

// The action library: categories of built-in and installed plugin actions,
// filtered by device model, slot kind, search text and multi-action mode.
// Top-level items are categories, their children actions; every row keeps
// its data in column 0 under the roles below.
class OVActionTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    enum ItemRole {
        IsCategoryRole = Qt::UserRole,
        IconPathRole,
        DisplayNameRole,
        ExpandedRole, // on categories
        ActionJsonRole = ExpandedRole, // on actions
        PluginManifestRole,
        PluginsFolderRole,
        PluginNameRole,
        SupportedModelsRole,
    };

    explicit OVActionTreeWidget(QWidget *parent = nullptr);

    void loadPrivatePlugins();
    void loadPrivatePluginActions(QTreeWidgetItem *category, QHash<QString, QJsonObject> &manifests,
                                  const QString &pluginsFolder, const QString &pluginName);
    void loadThirdPartyPlugins();
    void loadThirdPartyPluginActions(const QJsonObject &manifest, const QString &pluginsFolder,
                                     const QString &pluginName);

    // The filter for `model`: which plugins had an action row shown, as
    // [{"pluginName", "pluginPath"}], first met first, without repeats.
    QJsonArray updatePluginsDisplay(const QString &model);
    void onMulticationsSetup();
    void onNormalSetup();

    // The context menu of an action row; installed plugins only.
    void showRightClickMenu(QTreeWidgetItem *item, const QPoint &globalPos);

    // Runs a drag the tree has built, offering `actions`, and returns how it
    // ended. By default the platform's drag loop (QDrag::exec); a test
    // replaces it to see the drag without that loop. An empty function
    // restores it.
    using DragRunner = std::function<Qt::DropAction(QDrag *, Qt::DropActions actions)>;
    static void setDragRunner(const DragRunner &runner);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    QJsonArray setCurrentController(const QString &controller);
    void onSearchContentChanged(const QString &searchContent);
    void onCancelSearch();
    void loadPlugin(const QString &pluginName, const QString &pluginsFolder);
    void requestUninstallPlugin(const QString &ovPluginName, const QString &ovPluginPath);
    void requestShowPlugin(const QString &ovPluginName, const QString &ovPluginPath);
    void requestHidePlugin(const QString &ovPluginName, const QString &ovPluginPath);
    void onUpdateActionList(const QString &pluginName, const QString &pluginPath, bool isEnable);

signals:
    void sigInstallPlugin(const QString &ovPluginName, const QString &ovPluginPath);
    void sigClickUninstallPlugin(const QString &ovPluginName, const QString &ovPluginPath);
    void sigUpdateOrvaneStoreDownloadedData(const QString &module, const QString &pluginName);
    void sigUninstallPlugin(const QString &ovPluginName, const QString &ovPluginPath,
                            bool deleteKey = true);

private slots:
    void displayConfirmationUninstallPluginWindow(const PluginData &pluginData);

private:
    QTreeWidgetItem *newCategory(const QString &iconPath, const QString &name,
                                 const QVariant &supportedModels);
    QTreeWidgetItem *newAction(QTreeWidgetItem *category, const QJsonObject &entry,
                               const QJsonObject &manifest, const QString &pluginsFolder,
                               const QString &pluginName, const QJsonObject &languageTexts,
                               const QVariant &supportedModels);
    static QJsonObject readLanguageTexts(const QString &pluginsFolder, const QString &pluginName);
    static QString customTitle();
    QTreeWidgetItem *customCategory() const;
    QVariant builtInModelsOf(const QString &uuid) const;
    QStringList categoryModels(int category) const;
    bool passesFilter(const QTreeWidgetItem *row, const QString &model) const;
    bool suitsSlotKindAndMode(const QTreeWidgetItem *row) const;
    void refreshPluginModels(const QString &ovPluginName, const QString &ovPluginPath,
                             bool onlySuitingRows, bool *anyRow);
    bool deleteInstalledPluginFolder(const QString &pluginsFolder, const QString &pluginName) const;
    static bool isBuiltInRow(const QTreeWidgetItem *row);
    static bool rowBelongsTo(const QTreeWidgetItem *row, const QString &ovPluginName,
                             const QString &ovPluginPath);
    static PluginData pluginDataOf(const QTreeWidgetItem *row);
    void onViewportPress(const QMouseEvent *event);
    void onViewportMove(const QMouseEvent *event);
    void requestContextMenu(QTreeWidgetItem *row);
    void startDrag(const QTreeWidgetItem *row);
    void resetPressRecord();

    QString m_searchText;
    QString m_currentController;
    QStringList m_allModels;
    QStringList m_groupAModels;
    QStringList m_groupBModels;
    QStringList m_groupCModels;
    QStringList m_groupDModels;
    QStringList m_groupEModels;
    QStringList m_youtubeExcludedModels;
    bool m_builtInLoaded = false;
    bool m_multiActionMode = false;

    // The press record: a left press on an action row that may become a drag.
    bool m_dragArmed = false;
    QPoint m_dragStartPos;
    // Persistent, as a reload or an uninstall may delete the row while held.
    QPersistentModelIndex m_dragIndex;
    QRect m_dragItemRect;
};
