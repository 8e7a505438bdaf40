#include "orvanestore/oviconlistwidget.h"

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/storage/regularfile.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "widgets/ovrowdraglistwidget.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QWidgetAction>

namespace {

const char kMenuStyle[] =
    "QMenu { background-color: rgb(71, 71, 71); padding: 4px; } QMenu::spearator { height: 2px; } "
    "QMenu::item { color: rgb(255, 255, 255); background-color: rgb(71, 71, 71); "
    "padding: 6px 6px 6px 6px; }QMenu::item:selected { background-color: rgb(0, 120, 255); }"
    "QMenu::item QLabel { color: rgb(120, 120, 120); background-color: rgb(71, 71, 71); "
    "padding: 6px 6px 6px 3px; }";

QString translation(const char *key, const QString &defaultText)
{
    return LanguageUtilities::instance(nullptr)->getTranslation(QLatin1String(key), defaultText,
                                                               QString());
}

// The JSON document of a pack file, or an empty one when the file cannot be
// read whole within `maxBytes`.
QJsonDocument readPackFile(const QString &path, qint64 maxBytes)
{
    RegularFile::Status status;
    const QByteArray bytes = RegularFile::read(path, maxBytes, status);
    if (status == RegularFile::Status::TooLarge)
        qCritical().noquote() << "initIconListWidget" << "File too large!" << path;
    else if (status != RegularFile::Status::Ok)
        qCritical().noquote() << "initIconListWidget" << "Can't open file!" << path;
    if (status != RegularFile::Status::Ok)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning().noquote() << "initIconListWidget" << "Not valid JSON:" << path
                             << error.errorString();
    return document;
}

// At most `max` entries of the icon list; a longer list is cut and logged.
QJsonArray firstIcons(const QJsonArray &icons, qsizetype max, const QString &pack)
{
    if (icons.size() <= max)
        return icons;
    qWarning().noquote() << "initIconListWidget" << "Only the first" << max << "of"
                         << icons.size() << "icons are shown:" << pack;
    QJsonArray first;
    for (qsizetype i = 0; i < max; ++i)
        first.append(icons.at(i));
    return first;
}

bool isInside(const QString &path, const QString &folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

OVIconListWidget::OVIconListWidget(QWidget *parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setIconSize(QSize(60, 60));
    setSpacing(0);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);

    OVRowDragListWidget::applyDarkListPalette(this);

    // The icon library sizes each grid to its rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QListWidget { color: rgb(230, 230, 230); "
                                 "background-color: rgb(41, 41, 41); border: none; padding: 0px; }"));
}

void OVIconListWidget::initIconListWidget(const QString &fileName, const QString &filePath)
{
    m_fileName = fileName;
    m_filePath = filePath;
    m_absolutePath = QDir::toNativeSeparators(filePath + QLatin1Char('/') + fileName);

    const QString folder = m_absolutePath + QLatin1Char('/');
    m_manifest = readPackFile(QDir::toNativeSeparators(folder + QStringLiteral("manifest.json")),
                              kMaxManifestBytes)
                     .object();
    m_icons = readPackFile(QDir::toNativeSeparators(folder + QStringLiteral("icons.json")),
                           kMaxIconListBytes)
                  .array();
    m_icons = firstIcons(m_icons, kMaxIcons, m_absolutePath);

    int refused = 0;
    for (const QJsonValue &entry : std::as_const(m_icons))
        refused += addIcon(entry) ? 0 : 1;
    if (refused > 0)
        qWarning().noquote() << "initIconListWidget" << refused
                             << "icon paths lead out of the icons folder:" << m_absolutePath;
}

QString OVIconListWidget::iconsFolder() const
{
    return QDir::toNativeSeparators(m_absolutePath + QStringLiteral("/icons/"));
}

// An entry whose path leads out of the icons folder counts as no icon at
// all: icons.json comes with downloaded packs, and the chosen path becomes
// a key image. False for such a path.
bool OVIconListWidget::addIcon(const QJsonValue &entry)
{
    const QJsonObject icon = entry.toObject();
    const QString path = icon.value(QStringLiteral("path")).toString();
    const QString inside = pathInside(iconsFolder(), path);
    const bool usable = entry.isObject() && !inside.isEmpty();
    const QString fullPath = usable ? inside : iconsFolder();

    auto *item = new QListWidgetItem;
    item->setData(Qt::UserRole, fullPath);
    item->setData(Qt::UserRole + 1, usable ? icon.value(QStringLiteral("name")).toString() : QString());
    item->setData(Qt::UserRole + 2, usable ? icon.value(QStringLiteral("tags")).toArray() : QJsonArray());
    item->setData(Qt::DecorationRole, usable ? QIcon(RegularFile::imageFile(fullPath)) : QIcon());
    addItem(item);
    m_items.append(item);
    return usable || path.isEmpty();
}

QString OVIconListWidget::pathInside(const QString &folder, const QString &relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative))
        return {};
    const QString root = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    const QString joined = QDir::toNativeSeparators(folder + relative);
    if (!isInside(QDir::cleanPath(QDir::fromNativeSeparators(joined)), root))
        return {};
    // A link inside the pack may still point elsewhere, and only a regular
    // file is read as an image: a pipe would block the reader.
    const QFileInfo file(joined);
    if (!file.exists() && !file.isSymLink())
        return joined;
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (!file.isFile() || canonicalRoot.isEmpty()
        || !isInside(file.canonicalFilePath(), canonicalRoot))
        return {};
    return joined;
}

bool OVIconListWidget::uninstallThisIconPack()
{
    if (m_isPrivate || m_absolutePath.isEmpty())
        return false;
    return Utilities::deleteFileOrFolder(m_absolutePath);
}

void OVIconListWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // A right press never selects an icon.
        if (!m_isPrivate) {
            m_menuShown = true;
            showMenu(QCursor::pos());
        }
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The press that follows the context menu only closes it.
        if (m_menuShown) {
            m_menuShown = false;
            event->ignore();
            return;
        }
        if (QListWidgetItem *chosen = itemAt(event->position().toPoint()))
            emit sigSelectIcon(chosen->data(Qt::UserRole).toString());
    }
    QListWidget::mousePressEvent(event);
}

// The menu pops up without a nested event loop: the pack may be removed
// (by the store, or by this menu) while it is open, and a grid deleted
// inside its own press handler would leave that handler running on freed
// memory.
void OVIconListWidget::showMenu(const QPoint &position)
{
    auto *menu = new QMenu;
    menu->clear();
    menu->setStyleSheet(QString::fromUtf8(kMenuStyle));
    auto *label = new QLabel(getIconPackName() + QLatin1Char(' ') + getIconPackVersion(), menu);
    auto *title = new QWidgetAction(menu);
    title->setDefaultWidget(label);
    title->setEnabled(false);
    menu->addAction(title);
    QAction *uninstall = menu->addAction(translation("Uninstall", QString::fromUtf8("卸载...")));
    connect(uninstall, &QAction::triggered, this,
            &OVIconListWidget::uninstallThisIconLibraryTriggered);
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(position);
}

void OVIconListWidget::uninstallThisIconLibraryTriggered()
{
    const QString text = translation("UninstallIconLibraryInfo",
                                     QString::fromUtf8("确定要卸载图标库“%1”？"))
                             .arg(getIconPackName());
    // The question runs its own event loop, in which the pack may go.
    const QPointer<OVIconListWidget> self(this);
    const auto answer = CustomMessageBox::showWarning(
        LanguageUtilities::instance(nullptr), nullptr,
        translation("UninstallIconLibrary", QString::fromUtf8("卸载图标库")), text,
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
    if (self && answer == QMessageBox::Ok)
        emit sigUninstallIconPack();
}

QString OVIconListWidget::manifestText(const char *key) const
{
    return m_manifest.value(QLatin1String(key)).toString();
}
