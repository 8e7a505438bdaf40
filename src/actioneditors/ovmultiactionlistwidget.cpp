// The multi-action list's rows and the key's item array behind them.
#include "actioneditors/ovmultiactionlistwidget.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMenu>
#include <QPainter>

#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/storage/regularfile.h"
#include "profiles/ovprofilemanager.h"

namespace {

const QString kColon = QStringLiteral("\uFF1A");
// This icon replaces a row's own icon in rebuildRows when isPluginAvailable rejects the item's
// plugin folder.
const QString kUnavailableIcon = QStringLiteral(":/images/question_icon.png");
// Every row stores this path, and the delegate draws it at the row's right edge.
const QString kMenuIcon = QStringLiteral(":/images/menu_icon_24.png");

const char kListStyleSheet[] =
    "QListWidget { color: rgb(230, 230, 230); background-color: rgb(41, 41, 41);"
    " border: none; padding: 0px; }"
    "QScrollBar:vertical { max-width: 10px; min-height: 30px; background: rgb(41, 41, 41); }"
    "QScrollBar::handle:vertical, QScrollBar::add-line:vertical,"
    " QScrollBar::sub-line:vertical { background: rgb(80, 80, 80); }"
    "QScrollBar::handle:vertical { border-radius: 3px; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
    " { background: rgb(41, 41, 41); }";

const char kMenuStyleSheet[] =
    "QMenu { background-color: rgb(71, 71, 71); padding: 4px; }"
    "QMenu::separator { height: 2px; }"
    "QMenu::item { color: white; background-color: rgb(71, 71, 71); padding: 6px; }"
    "QMenu::item:selected { background-color: rgb(0, 120, 255); }"
    "QLabel { color: rgb(120, 120, 120); background-color: rgb(71, 71, 71);"
    " padding: 6px 6px 6px 3px; }";

OVPluginManager *plugins()
{
    return OVPluginManager::instance(nullptr, nullptr);
}

// Whether the current device model may run the plugin of that folder: an
// installed plugin must be listed for it in the store cache, and on two
// models so must the built-in OBS Studio plugin.
bool isPluginAvailable(const QString &pluginFolder)
{
    // Only the last path component names the plugin, so "a/b/name" is looked up as "name".
    const QString name = QFileInfo(pluginFolder).fileName();
    // Third-party plugin data is tried first, and private plugin data only when that comes back
    // empty.
    QJsonObject manifest = plugins()->getThirdPartyPluginData(name);
    if (manifest.isEmpty())
        manifest = plugins()->getPrivatePluginData(name);
    const PluginData plugin(manifest);
    // A plugin whose parsed data lists no actions is taken as available without consulting the
    // store cache.
    if (plugin.Actions.isEmpty())
        return true;
    const QString device = Utilities::getCurrentDevice();
    const auto listed = [&] {
        return OVStoreCacheHandler::getDeviceArrayByPluginName(name).contains(device);
    };
    // Every plugin that is not private must be listed for the current device in the store cache.
    if (!plugin.PrivateAPI)
        return listed();
    // Among private plugins only the OBS Studio one on these two device models is checked; every
    // other private plugin counts as available.
    const bool obsChecked = device == QLatin1String("Orvane[Q09K]")
                            || device == QLatin1String("UW-482");
    if (obsChecked && name == OVBuiltInActions::kObsStudioPlugin)
        return listed();
    return true;
}

} // namespace

QJsonObject OVMultiActionListWidget::stateAt(const QJsonArray &states, int state)
{
    // A negative index or one past the end gives an empty object, so callers fall back to the
    // manifest icon and the item's own name.
    return state >= 0 && state < states.size() ? states.at(state).toObject() : QJsonObject();
}

QString OVMultiActionListWidget::rowText(const QString &category, const QString &name)
{
    // For example, "Cat" and "Go" give "Cat：Go".
    return category + kColon + name;
}

OVMultiActionListWidget::OVMultiActionListWidget(QWidget *parent)
    : OVRowDragListWidget(parent)
{
    // The menu has no parent, so the destructor deletes it itself.
    m_menu = new QMenu;
    m_menu->clear();
    m_menu->setStyleSheet(QLatin1String(kMenuStyleSheet));
    setRowListLook(QLatin1String(kListStyleSheet));
    // Both the list and its viewport are filtered, because drags can arrive over either one and
    // drops over the rows go to the viewport.
    installEventFilter(this);
    viewport()->installEventFilter(this);
    setItemDelegate(new OVMultiActionListWidgetItemDelegate(this));
    // A cleared selection is reported through currentItemChanged, and a clicked row through
    // itemPressed.
    connect(this, &QListWidget::currentItemChanged, this,
            &OVMultiActionListWidget::onCurrentItemChanged);
    connect(this, &QListWidget::itemPressed, this, &OVMultiActionListWidget::onItemPressed);
}

OVMultiActionListWidget::~OVMultiActionListWidget()
{
    m_menu->clear();
    m_menu->deleteLater();
}

OVActionCanvasLabel *OVMultiActionListWidget::boundKey() const
{
    // The result is null when the key has been destroyed (QPointer clears itself) or when the
    // object is of another type, and every caller treats null as unbound.
    return qobject_cast<OVActionCanvasLabel *>(m_key.data());
}

QString OVMultiActionListWidget::keyUUID() const
{
    OVActionCanvasLabel *key = boundKey();
    return key ? key->getActionData().UUID : QString();
}

// ---- Binding and rows ----

void OVMultiActionListWidget::setMultiActionPointer(QObject *key)
{
    m_key = key;
    rebuildRows();
}

void OVMultiActionListWidget::rebuildRows()
{
    // The list is cleared before the bound check, so unbinding leaves no rows behind.
    clear();
    OVActionCanvasLabel *key = boundKey();
    if (!key)
        return;
    const QJsonArray items = key->getMultiActionData();
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString uuid = item.value(QStringLiteral("UUID")).toString();
        const QString folder = plugins()->findPluginPathByUUID(uuid);
        const QJsonObject manifestAction = plugins()->findActionDataFromPluginByUUID(uuid);
        // The item's State picks the entry in its States; when State is missing it counts as 0,
        // and when it is out of range the entry is empty.
        const QJsonObject state = stateAt(item.value(QStringLiteral("States")).toArray(),
                                          item.value(QStringLiteral("State")).toInt(0));
        QString image = state.value(QStringLiteral("MultiActionImage")).toString();
        QString name = state.value(QStringLiteral("Name")).toString();
        const QString title = state.value(QStringLiteral("Title")).toString();
        // The image and the name fall back to the manifest action's icon and the item's own name;
        // the title comes only from the state and may stay empty.
        if (image.isEmpty())
            image = manifestAction.value(QStringLiteral("Icon")).toString();
        if (name.isEmpty())
            name = item.value(QStringLiteral("Name")).toString();
        // On Windows this turns "dir/img.png" into "dir\img.png".
        QString iconPath = QDir::toNativeSeparators(folder + "/" + image);
        QString text = rowText(plugins()->getActionCategory(uuid), name);
        // An item whose plugin the device may not run keeps its name but shows the question icon
        // and the "Custom" category.
        if (!isPluginAvailable(folder)) {
            iconPath = kUnavailableIcon;
            text = rowText(Utilities::getCurrentLanguageSceneName("Custom", "自定义"), name);
        }
        addCustomItemWidget(iconPath, text, title);
    }
    // Rebuilding always ends with no row current, so the row selection does not survive a rebind.
    leaveNoRowCurrent();
}

QListWidgetItem *OVMultiActionListWidget::addCustomItemWidget(const QString &iconPath,
                                                              const QString &text,
                                                              const QString &title)
{
    // Appending means inserting at count(), which is one past the last row.
    return insertCustomItemWidget(count(), iconPath, text, title);
}

QListWidgetItem *OVMultiActionListWidget::insertCustomItemWidget(int row, const QString &iconPath,
                                                                 const QString &text,
                                                                 const QString &title)
{
    // The four values are passed in this order: icon path, text, title, menu icon.
    return insertRowWithData(row, {iconPath, text, title, kMenuIcon});
}

void OVMultiActionListWidget::setMultiActionTitle(const QString &title, int row)
{
    if (QListWidgetItem *item = this->item(row))
        item->setData(TitleRole, title);
}

// ---- Adding a dragged action ----

void OVMultiActionListWidget::addMultiActionItem(const PluginData &plugin, const ActionData &action,
                                                 QPoint pos)
{
    // While unbound, dropped actions are discarded.
    if (!boundKey())
        return;
    // The library's action is copied and given a fresh ActionID, along with the starting settings
    // that the built-in actions define for its UUID.
    ActionData copy = action;
    copy.ActionID = OVProfileManager::instance()->getTheUniqueActionID();
    // Drops from dropLibraryAction pass no category, so their category is looked up by UUID.
    const QString category =
        plugin.Category.isEmpty() ? plugins()->getActionCategory(copy.UUID) : plugin.Category;
    copy.Settings = OVBuiltInActions::startingSettings(copy.UUID);
    const QJsonObject state = stateAt(copy.States, copy.State);
    const QString image = state.value(QStringLiteral("MultiActionImage")).toString();
    const QString name = state.value(QStringLiteral("Name")).toString();
    const QString iconPath = plugin.pluginDirPath + "/" + plugin.pluginName + "/"
                             + (image.isEmpty() ? copy.Icon : image);
    // The state's name wins over the action's own name when it is not empty.
    const QString text = rowText(category, name.isEmpty() ? copy.Name : name);
    const QJsonObject item = Utilities::getActionDataObject(copy);

    // pos is in viewport coordinates. The new item goes before the row under it, and both the
    // array and the rows grow at the same index, which keeps row i paired with item i.
    QListWidgetItem *target = itemAt(pos);
    int row = count();
    if (target) {
        row = this->row(target);
        insertMultiActionItemData(row, item);
    } else {
        // With no row under the point, the item is appended to the array; the row index count()
        // matches that only while the rows and the items are the same in number.
        addMultiActionItemData(item);
    }
    // A freshly added item has no title yet.
    QListWidgetItem *added = insertCustomItemWidget(row, iconPath, text, QString());
    setCurrentItem(added);
    // The new row becomes current and is reported with its index, so the new item is what gets
    // edited next.
    emit sigMultiActionCurrentItemChanged(row, copy.UUID);
}

// ---- The item array ----

void OVMultiActionListWidget::writeItems(const QJsonArray &items)
{
    if (OVActionCanvasLabel *key = boundKey())
        key->setMultiActionData(items);
}

void OVMultiActionListWidget::addMultiActionItemData(const QJsonObject &item)
{
    // Appending goes through insert at the array's current size.
    if (OVActionCanvasLabel *key = boundKey())
        insertMultiActionItemData(int(key->getMultiActionData().size()), item);
}

void OVMultiActionListWidget::insertMultiActionItemData(int index, const QJsonObject &item)
{
    OVActionCanvasLabel *key = boundKey();
    if (!key)
        return;
    QJsonArray items = key->getMultiActionData();
    // The index is clamped: with 3 items, index 7 appends at 3 and -1 inserts at the front.
    items.insert(qBound(0, index, int(items.size())), item);
    writeItems(items);
}

void OVMultiActionListWidget::removeMultiActionItemData(int index)
{
    OVActionCanvasLabel *key = boundKey();
    if (!key)
        return;
    QJsonArray items = key->getMultiActionData();
    // An index out of range leaves the array unchanged and saves nothing.
    if (index < 0 || index >= items.size())
        return;
    items.removeAt(index);
    writeItems(items);
}

void OVMultiActionListWidget::swapMultiActionItemData(int from, int to)
{
    OVActionCanvasLabel *key = boundKey();
    if (!key || from == to)
        return;
    QJsonArray items = key->getMultiActionData();
    // `to` may equal the size, meaning the end; `from` must name an existing item.
    if (from < 0 || from >= items.size() || to < 0 || to > items.size())
        return;
    // Example: with [A,B,C], from 0 to 2, the insert gives [A,B,A,C] and removing index 0 gives
    // [B,A,C]. From 2 to 0, the insert gives [C,A,B,C], and since to < from the stale copy now
    // sits at from+1, index 3, leaving [C,A,B].
    items.insert(to, items.at(from));
    items.removeAt(to < from ? from + 1 : from);
    writeItems(items);
}

QString OVMultiActionListWidget::getItemActionUUID(int index) const
{
    OVActionCanvasLabel *key = boundKey();
    if (!key)
        return QString();
    const QJsonArray items = key->getMultiActionData();
    // Any index outside the array, including -1, falls through to the key's UUID, which matches
    // the -1 convention of sigMultiActionCurrentItemChanged.
    if (index >= 0 && index < items.size())
        return items.at(index).toObject().value(QStringLiteral("UUID")).toString();
    return keyUUID();
}

// ---- Painting ----

void OVMultiActionListWidgetItemDelegate::paint(QPainter *painter,
                                                const QStyleOptionViewItem &option,
                                                const QModelIndex &index) const
{
    using List = OVMultiActionListWidget;
    const QRect r = option.rect;
    // The row is laid out from its vertical middle: a 20-pixel icon 11 pixels in, text in the top
    // 20 pixels and the title below it, both starting at x+40, and a 24-pixel menu icon about 7
    // pixels from the right edge.
    const int middle = (r.top() + r.bottom()) / 2;
    // save and restore keep the painter state from leaking into the rows painted after this one.
    painter->save();
    OVRowDragListWidget::paintRowBackground(painter, option);
    painter->drawPixmap(QRect(r.left() + 11, middle - 9, 20, 20),
                        QPixmap(RegularFile::imageFile(index.data(List::IconPathRole).toString())));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->drawText(QRect(QPoint(r.left() + 40, r.top()), QPoint(r.right(), r.top() + 20)),
                      flags, index.data(List::TextRole).toString());
    painter->drawText(QRect(QPoint(r.left() + 40, r.top() + 20), QPoint(r.right(), r.bottom())),
                      flags, index.data(List::TitleRole).toString());
    painter->drawPixmap(QRect(r.right() - 31, middle - 11, 24, 24),
                        QPixmap(RegularFile::imageFile(index.data(List::MenuIconRole).toString())));
    painter->restore();
}
