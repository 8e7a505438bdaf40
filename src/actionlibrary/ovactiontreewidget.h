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

    QString searchText;
    QString currentController;
    QStringList allModels;
    QStringList groupAModels;
    QStringList groupBModels;
    QStringList groupCModels;
    QStringList groupDModels;
    QStringList groupEModels;
    QStringList youtubeExcludedModels;
    bool builtInLoaded = false;
    bool multiActionMode = false;

    // The press record: a left press on an action row that may become a drag.
    bool dragArmed = false;
    QPoint dragStartPos;
    // Persistent, as a reload or an uninstall may delete the row while held.
    QPersistentModelIndex dragIndex;
    QRect dragItemRect;
};
