/*
 * Shows the icon library: a search bar over a scroll area whose container stacks, per icon pack, a
 * header button and its grid, built-in packs first. m_headers and m_grids change together, so
 * index i pairs a header with its grid. Every add, removal, toggle or search ends by fixing the
 * container's height to the headers plus the visible grids, which sets the scroll range. A search
 * saves grid visibility on its first keystroke, tracked by m_searchStart, and cancelling restores
 * it.
 */
#include "orvanestore/oviconlibrary.h"
#include "widgets/ovactionlibrarystyle.h"

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "widgets/ovsearchwidget.h"
#include "orvanestore/oviconlibrarycategory.h"
#include "orvanestore/oviconlistwidget.h"
#include "ovlibrary/ovlibrary.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "widgets/windowplacement.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Headers are fixed at kHeaderHeight; the height formulas split a width into kColumnWidth columns
// and give each row kRowHeight.
constexpr int kHeaderHeight = 50;
constexpr int kColumnWidth = 66;
constexpr int kRowHeight = 67;

// The folder's sub-folders in name order, then oldest first; folders born
// at the same time, or on a file system that keeps no birth time, keep
// their name order.
QFileInfoList subFoldersByAge(const QString &folder)
{
    QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    const auto born = [](const QFileInfo &entry) {
        const QDateTime time = entry.birthTime();
        // An unknown birth time sorts after every known one, and the stable sort keeps name order
        // among ties: a (no time), b (born 5), c (born 3) give c, b, a.
        return time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&born](const QFileInfo &a, const QFileInfo &b) { return born(a) < born(b); });
    return entries;
}

// Header text: the pack's name and its number of icons.
QString headerText(const OVIconListWidget *grid)
{
    // Counts the icon list after its cut to the maximum, refused entries included: a pack named
    // Arrows with 12 entries reads Arrows (12).
    return grid->getIconPackName() + QStringLiteral(" (%1)").arg(grid->getIconPackIcons().size());
}

// Tells whether the icon's tags match `text`; an icon without tags keeps
// its row as it is.
void filterRow(QListWidgetItem *item, const QString &text, bool *matched)
{
    const QJsonArray tags = item->data(Qt::UserRole + 2).toJsonArray();
    // Any tag containing the text case-sensitively is a hit: tags [arrow, left] match lef, not
    // Lef; empty text matches every tagged icon.
    const bool hit = std::any_of(tags.begin(), tags.end(), [&text](const QJsonValue &tag) {
        return tag.toString().contains(text, Qt::CaseSensitive);
    });
    // Untagged rows keep their state and never count as a hit, so a pack of only untagged icons
    // hides on any search.
    if (!tags.isEmpty())
        item->setHidden(!hit);
    *matched = *matched || hit;
}

} // namespace

OVIconLibrary::OVIconLibrary(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_ShowModal);
    setMinimumSize(480, 500);
    WindowPlacement::placeWhenShown(this);
    setWindowTitle(LanguageUtilities::instance(nullptr)->getTranslation(
        QStringLiteral("IconLibrary"), QString::fromUtf8("图标库"), QString()));

    auto *search = new OVSearchWidget(this);
    search->setControllerInterfaceHidden(true);
    search->setFixedHeight(50);
    connect(search, &OVSearchWidget::sigCancelSearch, this, &OVIconLibrary::onCancelSearch);
    connect(search, &OVSearchWidget::sigSearchContentChanged, this,
            &OVIconLibrary::onSearchContentChanged);

    m_container = new QWidget;
    m_container->installEventFilter(this);
    m_containerLayout = new QVBoxLayout(m_container);
    m_containerLayout->setAlignment(Qt::AlignTop);
    m_containerLayout->setContentsMargins(0, 0, 0, 0);
    m_containerLayout->setSpacing(0);
    // Needs the container and its layout, which each pack is added to; built-in packs load first
    // so they sit on top.
    initLocalIconsWidget();
    initCustomIconsWidget();

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setContextMenuPolicy(Qt::NoContextMenu);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setWidget(m_container);
    m_scrollArea->setStyleSheet(readStyleSheet(QStringLiteral(":/qss/QScrollArea.qss")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(search);
    layout->addWidget(m_scrollArea);
    setStyleSheet(readStyleSheet(QStringLiteral(":/qss/OVIconLibrary.qss")));
}

void OVIconLibrary::initLocalIconsWidget()
{
    loadPacksOf(QDir::toNativeSeparators(OVLibrary::resourcePath(QStringLiteral("icons"))), true);
}

void OVIconLibrary::initCustomIconsWidget()
{
    loadPacksOf(Utilities::getOrvaneIconsPath(), false);
}

void OVIconLibrary::loadPacksOf(const QString &folder, bool builtIn)
{
    if (!QFileInfo(folder).isDir())
        return;
    for (const QFileInfo &entry : subFoldersByAge(folder))
        loadIconPack(entry.fileName(), folder, builtIn);
}

void OVIconLibrary::loadIconPack(QString name, QString folder, bool builtIn)
{
    qInfo().noquote() << "loadIconPack" << folder << name;
    // The name is joined to a folder that may get deleted: one plain pack
    // folder name only.
    if (!OVStoreCacheHandler::isStoreItemName(QStringLiteral("icons"), name))
        return;

    // Packs start collapsed, matching the header's first arrow; grid and header are appended in
    // this one call, keeping both lists aligned.
    auto *grid = new OVIconListWidget(m_container);
    grid->initIconListWidget(name, folder);
    grid->setIsPrivateIconPack(builtIn);
    grid->hide();
    connect(grid, &OVIconListWidget::sigSelectIcon, this, &OVIconLibrary::sigUpdateActionIcon);
    connect(grid, &OVIconListWidget::sigUninstallIconPack, this, &OVIconLibrary::uninstallIconPack);
    m_grids.append(grid);

    auto *header = new OVIconLibraryCategory(m_container);
    header->setFixedHeight(kHeaderHeight);
    header->setCategory(headerText(grid));
    // An empty, absolute or escaping icon name, or one naming an existing non-regular file,
    // resolves to an empty path and leaves the header without an icon.
    const QString packFolder = grid->getIconPackAbsolutePath() + QLatin1Char('/');
    const QString icon = OVIconListWidget::pathInside(packFolder, grid->getIconPackIcon());
    header->setIcon(icon.isEmpty() ? QPixmap() : QPixmap(icon));
    connect(header, &QPushButton::clicked, this, &OVIconLibrary::updateIconPackWidgetDisplayState);
    m_headers.append(header);

    m_containerLayout->addWidget(header);
    m_containerLayout->addWidget(grid);
    updateContainerHeight();
}

void OVIconLibrary::requestUninstallIconPack(const QString &name, const QString &folder)
{
    // Grids keep their folder as given, so both sides are compared in native separators; only the
    // first match is removed.
    const QString nativeFolder = QDir::toNativeSeparators(folder);
    for (qsizetype i = 0; i < m_grids.size(); ++i) {
        OVIconListWidget *grid = m_grids.at(i);
        if (grid->getIconPackFileName() != name
            || QDir::toNativeSeparators(grid->getIconPackFilePath()) != nativeFolder)
            continue;
        grid->uninstallThisIconPack();
        removePackAt(i);
        break;
    }
    updateContainerHeight();
}

void OVIconLibrary::uninstallIconPack()
{
    // Sent by a grid once its question box closes; a pack removed meanwhile, or any other sender,
    // is not found and is ignored.
    auto *grid = qobject_cast<OVIconListWidget *>(sender());
    const qsizetype i = m_grids.indexOf(grid);
    if (i < 0)
        return;
    // The owner is told first; removePackAt only schedules deletion, so the grid, which sent this,
    // can still delete its folder after it.
    emit sigUninstallIconLibrary(QStringLiteral("icons"), grid->getIconPackFileName());
    removePackAt(i);
    grid->uninstallThisIconPack();
    updateContainerHeight();
}

// A grid has no scroll bars: laid out for a wider window, a narrower one
// would cut off rows that nothing reaches. The heights follow the width
// once the sections have taken it.
bool OVIconLibrary::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_container && event->type() == QEvent::Resize) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        // Height-only resizes, as updateContainerHeight makes, are ignored, so fixing the height
        // never sets off another refit.
        if (resize->size().width() != resize->oldSize().width())
            QMetaObject::invokeMethod(this, &OVIconLibrary::fitGridsToWidth, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void OVIconLibrary::fitGridsToWidth()
{
    for (qsizetype i = 0; i < m_grids.size(); ++i) {
        OVIconListWidget *grid = m_grids.at(i);
        // Hidden grids are sized when shown or matched; a search in progress uses the search
        // formula, otherwise the expanded one.
        if (grid->isHidden())
            continue;
        const int count = int(grid->count());
        const int width = m_headers.at(i)->width();
        grid->setFixedHeight(m_searchStart ? expandedGridHeight(count, width)
                                           : searchGridHeight(count, width));
    }
    updateContainerHeight();
}

void OVIconLibrary::removePackAt(qsizetype index)
{
    // Both lists lose the same index; deleteLater keeps the taken widgets usable until control
    // returns to the event loop.
    m_grids.takeAt(index)->deleteLater();
    m_headers.takeAt(index)->deleteLater();
}

void OVIconLibrary::updateIconPackWidgetDisplayState()
{
    const qsizetype i = m_headers.indexOf(qobject_cast<OVIconLibraryCategory *>(sender()));
    if (i < 0)
        return;
    OVIconListWidget *grid = m_grids.at(i);
    // The height is set before showing, so the grid opens with all its rows for the header's
    // current width.
    if (!grid->isHidden()) {
        grid->hide();
    } else {
        grid->setFixedHeight(expandedGridHeight(int(grid->count()), m_headers.at(i)->width()));
        grid->show();
    }
    m_headers.at(i)->onChlicked(!grid->isHidden());
    updateContainerHeight();
}

void OVIconLibrary::onSearchContentChanged(const QString &searchContent)
{
    for (qsizetype i = 0; i < m_grids.size(); ++i) {
        OVIconListWidget *grid = m_grids.at(i);
        OVIconLibraryCategory *header = m_headers.at(i);
        // Only a search's first keystroke saves visibility; m_searchStart turns false below, so
        // later keystrokes keep the pre-search state.
        if (m_searchStart)
            grid->setIsVisibleBefaultSearch(!grid->isHidden());
        bool matched = false;
        for (QListWidgetItem *item : grid->getItemsList())
            filterRow(item, searchContent, &matched);
        // A pack without hits loses grid and header; a matching grid is sized on all its rows,
        // filtered-out ones included.
        if (matched)
            grid->setFixedHeight(searchGridHeight(int(grid->count()), header->width()));
        grid->setVisible(matched);
        header->setVisible(matched);
        header->onChlicked(!grid->isHidden());
    }
    updateContainerHeight();
    m_searchStart = false;
}

void OVIconLibrary::onCancelSearch()
{
    for (qsizetype i = 0; i < m_grids.size(); ++i) {
        OVIconListWidget *grid = m_grids.at(i);
        OVIconLibraryCategory *header = m_headers.at(i);
        // Rows the tag filter hid return first, then each grid gets its pre-search visibility
        // back.
        for (int row = 0; row < grid->count(); ++row)
            grid->setRowHidden(row, false);
        grid->setFixedHeight(searchGridHeight(int(grid->count()), header->width()));
        grid->setVisible(grid->isVisibleBefaultSearch());
        header->onChlicked(!grid->isHidden());
        header->show();
    }
    updateContainerHeight();
    m_searchStart = true;
}

// A header narrower than one column still lays out one column.
int OVIconLibrary::expandedGridHeight(int count, int width)
{
    // Two border pixels come off the width and 0.999999 rounds up: width 397 and 30 icons give 5
    // columns, 6 rows, 404 pixels, where searchGridHeight takes 6 columns, 5 rows, 337.
    const int columns = std::max(1, (width - 2) / kColumnWidth);
    const int rows = int(double(count) / columns + 0.999999);
    return rows * kRowHeight + 2;
}

int OVIconLibrary::searchGridHeight(int count, int width)
{
    // Integer round-up; no icons give 0 rows and a height of 2.
    const int columns = std::max(1, width / kColumnWidth);
    const int rows = (count + columns - 1) / columns;
    return rows * kRowHeight + 2;
}

int OVIconLibrary::getCurrentHeight() const
{
    // Headers count whether shown or not, grids only when not hidden: three packs with one grid
    // open at 337 give 487.
    int height = kHeaderHeight * int(m_headers.size());
    for (const OVIconListWidget *grid : m_grids) {
        if (!grid->isHidden())
            height += grid->height();
    }
    return height;
}

void OVIconLibrary::updateContainerHeight()
{
    m_container->setFixedHeight(getCurrentHeight());
}

QStringList OVIconLibrary::loadedPacks() const
{
    QStringList packs;
    for (const OVIconListWidget *grid : m_grids)
        packs << grid->getIconPackAbsolutePath();
    return packs;
}

void OVIconLibrary::paintEvent(QPaintEvent *event)
{
    // Lets the style sheet paint this plain QWidget subclass's background.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}

void OVIconLibrary::closeEvent(QCloseEvent *event)
{
    emit sigReleaseIconLibrary();
    QWidget::closeEvent(event);
}
