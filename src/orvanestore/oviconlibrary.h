#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class OVIconLibraryCategory;
class OVIconListWidget;
class QCloseEvent;
class QPaintEvent;
class QScrollArea;
class QVBoxLayout;

// The icon library window: one collapsible section per icon pack
// (".ovIconPack" folder), built-in packs first, then the user's packs
// oldest first. Icons are filtered by tag, a left press chooses one, and a
// pack the user installed can be uninstalled from its context menu.
// Application-modal while shown; closing it asks the owner to release it.
class OVIconLibrary : public QWidget
{
    Q_OBJECT

public:
    explicit OVIconLibrary(QWidget *parent);

    // Adds the pack `folder`/`name` below the others; a name that is not a
    // pack folder name is skipped. `builtIn` packs cannot be uninstalled.
    void loadIconPack(QString name, QString folder, bool builtIn);
    // Removes the pack of that name in that folder and deletes its folder
    // (never a built-in pack's); emits nothing.
    void requestUninstallIconPack(const QString &name, const QString &folder);
    // The height the pack sections need.
    int getCurrentHeight() const;
    void initLocalIconsWidget();
    void initCustomIconsWidget();

    // The packs shown, as "folder/name" with native separators, in order.
    QStringList loadedPacks() const;

    // Grid height for `count` icons under a header `width` pixels wide, as
    // a header click lays it out (expanding) or as a search does.
    static int expandedGridHeight(int count, int width);
    static int searchGridHeight(int count, int width);

signals:
    void sigReleaseIconLibrary();
    void sigUpdateActionIcon(const QString &path);
    void sigUninstallIconLibrary(const QString &module, const QString &fileName);

public slots:
    void uninstallIconPack();
    void updateIconPackWidgetDisplayState();
    void onCancelSearch();
    void onSearchContentChanged(const QString &searchContent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitGridsToWidth();
    void loadPacksOf(const QString &folder, bool builtIn);
    void removePackAt(qsizetype index);
    void updateContainerHeight();

    QWidget *m_container = nullptr;
    QVBoxLayout *m_containerLayout = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    bool m_searchStart = true;
    // Entry i of both lists belongs to the same pack.
    QList<OVIconLibraryCategory *> m_headers;
    QList<OVIconListWidget *> m_grids;
};
