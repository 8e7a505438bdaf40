// The multi-action list on real parts: a multi-action key slot on a page of
// the profile store, whose manifest is read back from disk after each
// change; the built-in plugins and an installed plugin read by the plugin
// manager; the store cache file; the in-process clipboard; drops sent as
// the action library makes them. Rows are moved by real drags: on a private
// X server XTest holds the button from one row to another.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <memory>

#include "actioneditors/ovmultiactionlistwidget.h"
#include "actionlibrary/ovactiontreewidget.h"
#include "actiontreefixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslotfixture.h"
#include "menuanswer.h"
#include "ovlibrary/device/ovdevice.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "testmain.h"
#include "testsupport.h"
#include "xtestdrag.h"
#include "xvfbserver.h"

using namespace KeySlotFixture;

namespace {

// UUID of the multi-action routine itself. sigMultiActionCurrentItemChanged sends it with row -1
// when no row is current.
const QString kRoutine = QStringLiteral("com.nevric.orvane.multiactions.routine");
const QString kKeyActionId = QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
const QString kHotkey = QStringLiteral("com.nevric.orvane.system.hotkey");
const QString kPlayAudio = QStringLiteral("com.nevric.orvane.soundboard.playaudio");
const QString kText = QStringLiteral("com.nevric.orvane.system.text");
const QString kPassword = QStringLiteral("com.nevric.orvane.system.password");
const QString kObsScene = QStringLiteral("com.nevric.orvane.obsstudio.scene");
const QString kWebsite = QStringLiteral("com.nevric.orvane.system.website");
const QString kPageNext = QStringLiteral("com.nevric.orvane.page.next");
const QString kTool = QStringLiteral("com.example.tool.ovPlugin");
const QString kToolAction = QStringLiteral("com.example.tool.act");
const QString kToolSolo = QStringLiteral("com.example.tool.solo");
const QString kGone = QStringLiteral("com.example.gone.act");
// Separator between the category and the name in each row's TextRole text.
const QString kColon = QStringLiteral("\uFF1A");
// Row number standing for the empty space under the last row. rowPoint maps it to a point 5 px
// above the viewport's bottom.
constexpr int kBelow = -1;

// Builds one multi-action item with ActionID "id-<name>", empty settings, state 0 and one state
// titled "title <name>". Keys in `extra` are inserted afterwards, so they replace defaults:
// passing {"State", 3} leaves a state index past the single state.
QJsonObject item(const QString &uuid, const QString &name, const QJsonObject &extra = {})
{
    QJsonObject object{{"UUID", uuid}, {"ActionID", "id-" + name}, {"Name", name},
                       {"Settings", QJsonObject{}}, {"State", 0},
                       {"States", QJsonArray{QJsonObject{{"Title", "title " + name}}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// A hotkey entry with every modifier flag false and all key codes -1. A dropped hotkey action is
// expected to hold three of these as its default settings.
QJsonObject hotkeyEntry()
{
    QJsonObject entry{{"KeyModifiers", 65536}, {"NativeCode", -1}, {"QTKeyCode", -1},
                      {"VKeyCode", -1}};
    for (const char *flag : {"KeyCmd", "RKeyCmd", "KeyCtrl", "RKeyCtrl", "KeyOption",
                             "RKeyOption", "KeyShift", "RKeyShift"})
        entry.insert(QLatin1String(flag), false);
    return entry;
}

// Keeps the array's order. An item without a Name contributes an empty string.
QStringList namesOf(const QJsonArray &items)
{
    QStringList names;
    for (const QJsonValue &value : items)
        names << value.toObject().value("Name").toString();
    return names;
}

// Builds mime data shaped like a drag from the action library: the object name, the action's data
// from the plugin manager, its plugin's data, the folder holding the plugin, and the plugin
// folder's name. The caller takes ownership of the result.
QMimeData *libraryPayload(const QString &uuid, const QString &objectName = "ovAction")
{
    OVPluginManager *plugins = OVPluginManager::instance();
    QJsonObject action = plugins->findActionDataFromPluginByUUID(uuid);
    // What a dragged action may carry: neither is kept.
    action.insert("ActionID", "carried-id");
    action.insert("Settings", QJsonObject{{"carried", true}});
    // The plugin path's last component is the plugin folder name; its parent is the folder of
    // plugins.
    const QFileInfo folder(plugins->findPluginPathByUUID(uuid));
    auto *payload = new QMimeData;
    payload->setObjectName(objectName);
    payload->setProperty("ovActionData", action);
    payload->setProperty("ovPluginData", plugins->getThirdPartyPluginData(folder.fileName()));
    payload->setProperty("ovPluginDirPath", folder.absolutePath());
    payload->setProperty("ovPluginName", folder.fileName());
    return payload;
}

// Puts an item on the clipboard the way a copy does: object name "ovCopyAction" with the item in
// the "ovActionData" property. The clipboard takes ownership of the payload.
void putOnClipboard(const QJsonObject &copied)
{
    auto *payload = new QMimeData;
    payload->setObjectName("ovCopyAction");
    payload->setProperty("ovActionData", copied);
    QGuiApplication::clipboard()->setMimeData(payload);
}

// Reads back what a copy stored. Gives an empty object when the clipboard holds no mime data,
// which is what begin() leaves.
QJsonObject clipboardItem()
{
    const QMimeData *payload = QGuiApplication::clipboard()->mimeData();
    return payload ? payload->property("ovActionData").toJsonObject() : QJsonObject();
}

} // namespace

// A list bound to a multi-action key on a page of the profile store.
class ListOnPage
{
public:
    // Once per program: the plugin folders, with the installed test plugin.
    bool prepare();
    // Per test: makes a fresh page, loads plugins, marks the Tool plugin available for kModel,
    // clears the clipboard and shows a new list. Returns false if any step fails or the Tool
    // plugin is not found.
    bool begin();
    void end();

    // Turns the page's key into a multi-action routine holding `items`, then binds the list to it.
    void bind(const QJsonArray &items);
    // Read from the page's saved data, so comparisons check what reached disk rather than what the
    // widget shows.
    QJsonArray savedItems() const;
    QStringList rowTexts() const;
    // Row texts without their category.
    QStringList rowNames() const;
    // `offset` pixels below the row's top line, as the row is shown.
    QPoint rowPoint(int row, int offset) const;
    // Left-clicks 10 px below the row's top line, or in the empty space for kBelow.
    void pressRow(int row);

    OVMultiActionListWidget &list() { return *m_list; }

private:
    // Stands in as the installed-plugins folder. It is filled once by prepare() and lives as long
    // as the test object.
    QTemporaryDir m_installed;
    Setup m_setup;
    // The key the list is bound to. end() releases the list first so the list never holds a
    // pointer to a destroyed key.
    std::unique_ptr<OVActionCanvasLabel> m_key;
    std::unique_ptr<OVMultiActionListWidget> m_list;
};

// Writes a manifest for a plugin in category "Tools" with two actions. One has a state named "Act
// state" with image "multi"; the other is marked unsupported in multi-actions. The manifest goes
// in folder kTool under the installed folder, and the manager is pointed at the built-in and
// installed folders. It fails if the fixture cannot start or the temporary folder is invalid.
bool ListOnPage::prepare()
{
    if (!ActionTreeFixture::init() || !m_installed.isValid())
        return false;
    const QJsonObject toolAction = ActionTreeFixture::action(
        kToolAction,
        {{"States", QJsonArray{QJsonObject{{"Name", "Act state"}, {"MultiActionImage", "multi"}}}}});
    const QJsonObject solo =
        ActionTreeFixture::action(kToolSolo, {{"SupportedInMultiActions", false}});
    const QJsonObject manifest = ActionTreeFixture::manifest("Tool", "Tools", {toolAction, solo});
    OVPluginManager::instance()->setPluginFolders(Utilities::builtInPluginsFolder(),
                                                  m_installed.path());
    return TestSupport::writeBytes(m_installed.filePath(kTool + "/manifest.json"),
                                   QJsonDocument(manifest).toJson());
}

bool ListOnPage::begin()
{
    // Making the page empties the data folder, the store cache with it.
    if (!m_setup.begin())
        return false;
    // Loading must follow the page's creation, so plugins are found in the freshly prepared
    // folders.
    OVPluginManager::instance()->loadPlugins();
    Utilities::saveCurrentDevice(kModel);
    // Written after the data folder is emptied. It lists Tool for kModel; without that entry the
    // Tool items would show as unavailable, as the "not in the cache" case checks.
    if (!ActionTreeFixture::writeStoreCache({{kTool, {kModel}}}))
        return false;
    // A copy left by the previous test would otherwise enable Paste in the menus and paste checks.
    QGuiApplication::clipboard()->clear();
    m_key = m_setup.placedSlot();
    m_list = std::make_unique<OVMultiActionListWidget>();
    // A fixed size at the origin keeps rowPoint and the X11 drags on known spots: four 40 px rows
    // still leave empty space below in 400 px.
    m_list->resize(600, 400);
    m_list->move(0, 0);
    m_list->show();
    // Also fails if the Tool plugin was not loaded, since many cases rely on its actions.
    return QTest::qWaitForWindowExposed(m_list.get())
           && !OVPluginManager::instance()->findPluginPathByUUID(kToolAction).isEmpty();
}

// The reverse of begin(): list, then key, then the page.
void ListOnPage::end()
{
    m_list.reset();
    m_key.reset();
    m_setup.end();
}

void ListOnPage::bind(const QJsonArray &items)
{
    // The key must be a routine action before multi-action items are stored on it.
    m_key->setActionData(pluginAction(kRoutine, kKeyActionId));
    m_key->setMultiActionData(items); // saves the key
    // Binding comes last, so the rows are built from the items just saved.
    m_list->setMultiActionPointer(m_key.get());
}

QJsonArray ListOnPage::savedItems() const
{
    // The saved action's "Actions" array is the item list, in row order.
    return savedAction(m_setup.page).value("Actions").toArray();
}

QStringList ListOnPage::rowTexts() const
{
    QStringList texts;
    for (int row = 0; row < m_list->count(); ++row)
        texts << m_list->item(row)->data(OVMultiActionListWidget::TextRole).toString();
    return texts;
}

// section(kColon, 1) keeps what follows the first separator. For example, "Tools", separator, "Act
// state" becomes "Act state". A text with no separator gives an empty string.
QStringList ListOnPage::rowNames() const
{
    QStringList names;
    for (const QString &text : rowTexts())
        names << text.section(kColon, 1);
    return names;
}

// Rows are 40 px high, so offsets 0 to 10 fall in a row's upper half and 30 in its lower half. The
// x of 20 keeps the point inside the row.
QPoint ListOnPage::rowPoint(int row, int offset) const
{
    if (row == kBelow)
        return QPoint(20, m_list->viewport()->height() - 5);
    return m_list->visualItemRect(m_list->item(row)).topLeft() + QPoint(20, offset);
}

void ListOnPage::pressRow(int row)
{
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(row, 10));
}

// Each slot gets a fresh page, key and list from init() and loses them in cleanup(). m_on is
// shared across slots.
class TestOVMultiActionListWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bindingBuildsRowsFromTheItems();
    void unavailablePlugins_data();
    void unavailablePlugins();
    void droppedActions_data();
    void droppedActions();
    void refusedDrops_data();
    void refusedDrops();
    void rowsMoveByRealDrags();
    void itemArrayMoves_data();
    void itemArrayMoves();
    void pasteKeepsOrTakesTheSelection();
    void copiedItems_data();
    void copiedItems();
    void pasteRefusals_data();
    void pasteRefusals();
    void deleting_data();
    void deleting();
    void noRowIsCurrentBehindTheUsersBack();
    void menus();
    void rowTitles();

private:
    bool sendLibraryDrop(QMimeData *payload, QPoint at);

    ListOnPage m_on;
};

void TestOVMultiActionListWidget::initTestCase()
{
    // Fails when the fixture cannot set up its folders; the message names the usual cause.
    QVERIFY2(m_on.prepare(), "run through ctest (private home)");
}

void TestOVMultiActionListWidget::init()
{
    QVERIFY(m_on.begin());
}

void TestOVMultiActionListWidget::cleanup()
{
    m_on.end();
}

// Enter, move and drop over the item area; whether the drop was taken.
bool TestOVMultiActionListWidget::sendLibraryDrop(QMimeData *payload, QPoint at)
{
    // The sent events do not own the payload, so it is deleted when the drop is done.
    std::unique_ptr<QMimeData> owned(payload);
    QWidget *area = m_on.list().viewport();
    QDragEnterEvent enter(at, Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &drop);
    // The enter and the move decide whether a real drag drops at all.
    return enter.isAccepted() && move.isAccepted() && drop.isAccepted();
}

// Holds no checks itself. The real-drag cases are in TestOVMultiActionListDragsOnX11.
void TestOVMultiActionListWidget::rowsMoveByRealDrags()
{
    OV_RERUN_ON_XVFB_OR_SKIP();
}

void TestOVMultiActionListWidget::bindingBuildsRowsFromTheItems()
{
    // Four kinds of item: a built-in action, a Tool item whose state 3 lies outside its one state,
    // a Tool item with its own state list, and an item whose plugin is not installed.
    m_on.bind({item(kText, "Typed"),
          item(kToolAction, "Tool item", {{"State", 3}}),
          item(kToolAction, "Shown", {{"States", QJsonArray{QJsonObject{{"Name", "State name"},
                                                                          {"MultiActionImage", "own"}}}}}),
          item(kGone, "Gone")});
    const QString toolFolder = OVPluginManager::instance()->findPluginPathByUUID(kToolAction);
    const QString textCategory = OVPluginManager::instance()->getActionCategory(kText);
    QVERIFY(!textCategory.isEmpty());
    // A state's Name replaces the item's Name in the row text ("State name"). An item with no
    // plugin gets an empty category, so its text starts with the separator.
    QCOMPARE(m_on.rowTexts(), (QStringList{textCategory + kColon + "Typed", "Tools" + kColon + "Tool item",
                                      "Tools" + kColon + "State name", kColon + "Gone"}));
    const auto data = [this](int row, int role) { return m_on.list().item(row)->data(role).toString(); };
    QCOMPARE(data(0, OVMultiActionListWidget::TitleRole), QStringLiteral("title Typed"));
    // A state outside the item's states shows its action's icon and no title.
    QCOMPARE(data(1, OVMultiActionListWidget::IconPathRole), toolFolder + "/icon");
    QCOMPARE(data(1, OVMultiActionListWidget::TitleRole), QString());
    // The item's own state image replaces the action's icon.
    QCOMPARE(data(2, OVMultiActionListWidget::IconPathRole), toolFolder + "/own");
    // With no plugin folder, the icon path is only the joining slash.
    QCOMPARE(data(3, OVMultiActionListWidget::IconPathRole), QStringLiteral("/"));
    QCOMPARE(data(0, OVMultiActionListWidget::MenuIconRole), QStringLiteral(":/images/menu_icon_24.png"));
    // The 40 px row height is what the offsets in rowPoint and rowMoves_data depend on.
    QCOMPARE(m_on.list().item(0)->sizeHint().height(), 40);
    // Binding selects nothing, so Delete, copy and paste have no row to act on.
    QVERIFY(!m_on.list().currentItem());

    // Binding an empty list clears all rows. So does unbinding.
    m_on.bind({});
    QCOMPARE(m_on.list().count(), 0);
    m_on.bind({item(kText, "Typed")});
    m_on.list().setMultiActionPointer(nullptr);
    QCOMPARE(m_on.list().count(), 0);
}

// Columns: the device model saved as current, the item's action, the models the store cache lists
// the plugin's folder for, and whether the item shows as available. From the rows: the installed
// plugin needs the current model listed; the OBS built-in needs listing on UW-482 and Orvane[Q09K]
// but not on kModel; the text built-in needs none on UW-482.
void TestOVMultiActionListWidget::unavailablePlugins_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QStringList>("listedFor");
    QTest::addColumn<bool>("available");
    const QStringList none;
    QTest::newRow("installed, listed") << kModel << kToolAction << QStringList{kModel} << true;
    QTest::newRow("installed, not for this model") << kModel << kToolAction << QStringList{"UQ6"} << false;
    QTest::newRow("installed, not in the cache") << kModel << kToolAction << none << false;
    QTest::newRow("OBS on an ordinary model") << kModel << kObsScene << none << true;
    QTest::newRow("OBS on UW-482, not listed") << "UW-482" << kObsScene << none << false;
    QTest::newRow("OBS on UW-482, listed") << "UW-482" << kObsScene << QStringList{"UW-482"} << true;
    QTest::newRow("OBS on Orvane[Q09K], not listed") << "Orvane[Q09K]" << kObsScene << none << false;
    QTest::newRow("other built-in on UW-482") << "UW-482" << kText << none << true;
}

void TestOVMultiActionListWidget::unavailablePlugins()
{
    QFETCH(QString, device);
    QFETCH(QString, uuid);
    QFETCH(QStringList, listedFor);
    QFETCH(bool, available);
    const QString folder =
        QFileInfo(OVPluginManager::instance()->findPluginPathByUUID(uuid)).fileName();
    // The cache entry is keyed by the plugin's folder name, the last part of its path.
    QVERIFY(ActionTreeFixture::writeStoreCache({{folder, listedFor}}));
    Utilities::saveCurrentDevice(device);
    m_on.bind({item(uuid, "Mine")});
    const QString icon = m_on.list().item(0)->data(OVMultiActionListWidget::IconPathRole).toString();
    const QString text = m_on.list().item(0)->data(OVMultiActionListWidget::TextRole).toString();
    // An unavailable item shows the question icon and the category "Custom" with its own name.
    QCOMPARE(icon == ":/images/question_icon.png", !available);
    QCOMPARE(text == "Custom" + kColon + "Mine", !available);
}

// A drop at 30 px into row 0 inserts at index 0 and into row 1 at index 1, pushing that row down.
// A drop below the rows appends. Settings are the action's defaults: three blank hotkeys, the
// sound defaults, or empty for the Tool action.
void TestOVMultiActionListWidget::droppedActions_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<int>("ontoRow");
    QTest::addColumn<int>("newRow");
    QTest::addColumn<QJsonObject>("settings");
    QTest::newRow("hotkey onto the first row")
        << kHotkey << 0 << 0
        << QJsonObject{{"Coalesce", true},
                       {"Hotkeys", QJsonArray{hotkeyEntry(), hotkeyEntry(), hotkeyEntry()}}};
    QTest::newRow("sound onto the second row")
        << kPlayAudio << 1 << 1
        << QJsonObject{{"actionType", 0}, {"outputType", ""}, {"path", ""}, {"volume", 50}};
    QTest::newRow("plugin action below the rows") << kToolAction << kBelow << 2 << QJsonObject{};
}

void TestOVMultiActionListWidget::droppedActions()
{
    QFETCH(QString, uuid);
    QFETCH(int, ontoRow);
    QFETCH(int, newRow);
    QFETCH(QJsonObject, settings);
    m_on.bind({item(kText, "A"), item(kText, "B")});
    QSignalSpy selected(&m_on.list(), &OVMultiActionListWidget::sigMultiActionCurrentItemChanged);

    // Dropped 30 px into the target row, in its lower half.
    QVERIFY(sendLibraryDrop(libraryPayload(uuid), m_on.rowPoint(ontoRow, 30)));

    const QJsonArray saved = m_on.savedItems();
    QCOMPARE(saved.size(), 3);
    const QJsonObject added = saved.at(newRow).toObject();
    QCOMPARE(added.value("UUID").toString(), uuid);
    // The payload's settings are replaced by the defaults from each case.
    QCOMPARE(added.value("Settings").toObject(), settings);
    const QString actionId = added.value("ActionID").toString();
    // A freshly made lowercase id in 8-4-4-4-12 form; the payload's "carried-id" would not match.
    QVERIFY(QRegularExpression("^[0-9a-z]{8}-[0-9a-z]{4}-[0-9a-z]{4}-[0-9a-z]{4}-[0-9a-z]{12}$")
                .match(actionId).hasMatch());
    QCOMPARE(m_on.list().count(), 3);
    QCOMPARE(m_on.list().currentRow(), newRow);
    // The drop reports once, with the new row and its action's UUID, and makes that row current.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), (QVariantList{newRow, uuid}));
    QStringList names = namesOf(saved);
    // Removing the new item must leave A and B in their old order.
    names.removeAt(newRow);
    QCOMPARE(names, (QStringList{"A", "B"}));
    if (uuid == kToolAction)
        QCOMPARE(m_on.rowTexts().at(newRow), "Tools" + kColon + "Act state");
}

// Each row names one refused drop: a payload of another object name, an action marked unsupported
// in multi-actions, a page action, and a list with no key bound.
void TestOVMultiActionListWidget::refusedDrops_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<bool>("bound");
    QTest::newRow("another payload") << "ovActionCanvasLabel" << kText << true;
    QTest::newRow("not for multi-actions") << "ovAction" << kToolSolo << true;
    QTest::newRow("a page action") << "ovAction" << kPageNext << true;
    QTest::newRow("unbound") << "ovAction" << kText << false;
}

void TestOVMultiActionListWidget::refusedDrops()
{
    QFETCH(QString, objectName);
    QFETCH(QString, uuid);
    QFETCH(bool, bound);
    m_on.bind({item(kText, "A")});
    if (!bound)
        m_on.list().setMultiActionPointer(nullptr);
    const QJsonArray before = m_on.savedItems();
    QSignalSpy selected(&m_on.list(), &OVMultiActionListWidget::sigMultiActionCurrentItemChanged);

    // Dropped into the empty space below the rows.
    QVERIFY(!sendLibraryDrop(libraryPayload(uuid, objectName), m_on.rowPoint(kBelow, 0)));
    QCOMPARE(m_on.savedItems(), before);
    // Unbinding also cleared the row, so no row remains.
    QCOMPARE(m_on.list().count(), bound ? 1 : 0);
    QCOMPARE(selected.size(), 0);
}

// From the rows, the item at `from` moves in front of the item at index `to`, counting in the
// original order. 2 to 0 gives C A B, and 0 to 3, one past the end, gives B C A. A `to` of 7
// leaves the order alone, as does moving an item onto itself.
void TestOVMultiActionListWidget::itemArrayMoves_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("last to the front") << 2 << 0 << QStringList{"C", "A", "B"};
    QTest::newRow("first to the end") << 0 << 3 << QStringList{"B", "C", "A"};
    QTest::newRow("onto itself") << 1 << 1 << QStringList{"A", "B", "C"};
    QTest::newRow("past the end") << 0 << 7 << QStringList{"A", "B", "C"};
}

void TestOVMultiActionListWidget::itemArrayMoves()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, order);
    m_on.bind({item(kText, "A"), item(kText, "B"), item(kText, "C")});
    // Only the saved array is checked here, not the rows shown.
    m_on.list().swapMultiActionItemData(from, to);
    QCOMPARE(namesOf(m_on.savedItems()), order);
}

void TestOVMultiActionListWidget::pasteKeepsOrTakesTheSelection()
{
    m_on.bind({item(kText, "A"), item(kText, "B")});
    m_on.pressRow(1);
    // The copy adds the list's controller, "Keypad", to the copied item.
    QTest::keyClick(&m_on.list(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardItem().value("Name").toString(), QStringLiteral("B"));
    QCOMPARE(clipboardItem().value("Controller").toString(), QStringLiteral("Keypad"));
    QSignalSpy selected(&m_on.list(), &OVMultiActionListWidget::sigMultiActionCurrentItemChanged);

    // With row 1 current, the paste lands right after it, becomes current, and sends no signal.
    QTest::keyClick(&m_on.list(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(namesOf(m_on.savedItems()), (QStringList{"A", "B", "B"}));
    QCOMPARE(m_on.list().currentRow(), 2);
    QCOMPARE(selected.size(), 0);
    const QJsonArray saved = m_on.savedItems();
    // Each paste gets an ActionID of its own.
    QVERIFY(saved.at(1).toObject().value("ActionID") != saved.at(2).toObject().value("ActionID"));
    QCOMPARE(m_on.list().item(1)->data(OVMultiActionListWidget::TitleRole).toString(),
             QStringLiteral("title B"));

    // Clicking the empty space clears the current row and reports -1 with the routine's UUID.
    m_on.pressRow(kBelow);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.last(), (QVariantList{-1, kRoutine}));
    // With no row current, the paste is appended, becomes current, and is reported with its own
    // row and UUID.
    QTest::keyClick(&m_on.list(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(namesOf(m_on.savedItems()), (QStringList{"A", "B", "B", "B"}));
    QCOMPARE(m_on.list().currentRow(), 3);
    QCOMPARE(selected.last(), (QVariantList{3, kText}));
    QCOMPARE(m_on.savedItems().at(3).toObject().value("Controller").toString(), QStringLiteral("Keypad"));
}

// pastedText is the value the copy carries: a password item loses its text, while a text item
// keeps "hello".
void TestOVMultiActionListWidget::copiedItems_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("pastedText");
    QTest::newRow("password") << kPassword << QString();
    QTest::newRow("text") << kText << QStringLiteral("hello");
}

void TestOVMultiActionListWidget::copiedItems()
{
    QFETCH(QString, uuid);
    QFETCH(QString, pastedText);
    const QJsonObject settings{{"pastedText", "hello"}, {"isSendingEnter", true}};
    // An empty Controller is stored on the item; the paste-refusal cases show a mismatched one
    // being refused.
    m_on.bind({item(uuid, "Secret", {{"Settings", settings}, {"Controller", ""}})});
    QTest::keyClick(&m_on.list(), Qt::Key_C, Qt::ControlModifier);
    // Also fixes the starting state: no row is current yet.
    QVERIFY(clipboardItem().isEmpty()); // no current row: nothing copied

    m_on.pressRow(0);
    QTest::keyClick(&m_on.list(), Qt::Key_C, Qt::ControlModifier);
    m_on.pressRow(kBelow);
    QTest::keyClick(&m_on.list(), Qt::Key_V, Qt::ControlModifier);
    const QJsonObject pasted = m_on.savedItems().at(1).toObject();
    QCOMPARE(pasted.value("Settings").toObject().value("pastedText").toString(), pastedText);
    QCOMPARE(pasted.value("Settings").toObject().value("isSendingEnter").toBool(), true);
    // Copying leaves the source item's settings untouched, text included.
    QCOMPARE(m_on.savedItems().at(0).toObject().value("Settings").toObject(), settings);
}

// Each row is an item the list must refuse to paste: a knob item in this keypad list, an action
// unsupported in multi-actions, an item whose plugin is not installed, and any item while unbound.
void TestOVMultiActionListWidget::pasteRefusals_data()
{
    QTest::addColumn<QJsonObject>("copied");
    QTest::addColumn<bool>("bound");
    QTest::newRow("knob item in a keypad multi-action")
        << item(kText, "K", {{"Controller", "Knob"}}) << true;
    QTest::newRow("not for multi-actions")
        << item(kToolSolo, "S", {{"Controller", "Keypad"}}) << true;
    QTest::newRow("plugin removed") << item(kGone, "G", {{"Controller", "Keypad"}}) << true;
    QTest::newRow("unbound") << item(kText, "T", {{"Controller", "Keypad"}}) << false;
}

void TestOVMultiActionListWidget::pasteRefusals()
{
    QFETCH(QJsonObject, copied);
    QFETCH(bool, bound);
    m_on.bind({item(kText, "A")});
    if (!bound)
        m_on.list().setMultiActionPointer(nullptr);
    const QJsonArray before = m_on.savedItems();
    putOnClipboard(copied);
    // havePasteData already refuses, before any key is pressed.
    QVERIFY(!m_on.list().havePasteData());

    QTest::keyClick(&m_on.list(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_on.savedItems(), before);
    MenuAnswer answer(MenuAnswer::kDismiss);
    QTest::mouseClick(m_on.list().viewport(), Qt::RightButton, Qt::NoModifier, m_on.rowPoint(kBelow, 0));
    QTRY_COMPARE(answer.shown.size(), 1);
    // Entry 1 is Paste, in the order checked by menus(); it stays disabled.
    QCOMPARE(answer.shown.first().enabled.at(1), false);
    QCOMPARE(m_on.savedItems(), before);
}

void TestOVMultiActionListWidget::deleting_data()
{
    QTest::addColumn<int>("key");
    // Both keys delete.
    QTest::newRow("Delete") << int(Qt::Key_Delete);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
}

void TestOVMultiActionListWidget::deleting()
{
    QFETCH(int, key);
    m_on.bind({item(kText, "A"), item(kText, "B"), item(kText, "C")});
    QSignalSpy selected(&m_on.list(), &OVMultiActionListWidget::sigMultiActionCurrentItemChanged);
    // With no row current, the key deletes nothing and reports nothing.
    QTest::keyClick(&m_on.list(), Qt::Key(key));
    QCOMPARE(m_on.savedItems().size(), 3);
    QCOMPARE(selected.size(), 0);

    m_on.pressRow(1);
    // Drops the report made by the press itself.
    selected.clear();
    QTest::keyClick(&m_on.list(), Qt::Key(key));
    QCOMPARE(namesOf(m_on.savedItems()), (QStringList{"A", "C"}));
    QCOMPARE(m_on.list().count(), 2);
    // The deletion reports once that no row is current.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), (QVariantList{-1, kRoutine}));
    QVERIFY(!m_on.list().currentItem());
}

// Taking the focus or dragging from empty space over a row makes no row
// current: Delete, copy and paste would act on it unseen.
void TestOVMultiActionListWidget::noRowIsCurrentBehindTheUsersBack()
{
    OVMultiActionListWidget &list = m_on.list();
    m_on.bind({item(kText, "A"), item(kText, "B")});
    // Focus is cleared first so that setFocus really brings focus in.
    list.clearFocus();
    list.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list.hasFocus());
    QVERIFY(!list.currentItem());

    // The press starts in the empty space. The move below has no button of its own changing but
    // holds the left button while it passes over row 0.
    QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, m_on.rowPoint(kBelow, 0));
    QMouseEvent over(QEvent::MouseMove, m_on.rowPoint(0, 10),
                     list.viewport()->mapToGlobal(m_on.rowPoint(0, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &over);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, m_on.rowPoint(0, 10));
    QVERIFY(!list.currentItem());
    QTest::keyClick(&list, Qt::Key_Delete);
    QCOMPARE(m_on.savedItems().size(), 2);
}

// Right-click menus: on a row all three entries; on empty space only Paste,
// and only with something to paste.
void TestOVMultiActionListWidget::menus()
{
    m_on.bind({item(kText, "A"), item(kText, "B")});
    // The third entry is a separator with empty text. Its enabled flag is true in every case
    // below.
    const QStringList texts{"Copy", "Paste", "", "Delete"};
    {
        MenuAnswer answer(MenuAnswer::kDismiss);
        QTest::mouseClick(m_on.list().viewport(), Qt::RightButton, Qt::NoModifier, m_on.rowPoint(kBelow, 0));
        QTRY_COMPARE(answer.shown.size(), 1);
        QCOMPARE(answer.shown.first().texts.size(), texts.size());
        // Nothing has been copied yet and no row is under the pointer, so every entry is off.
        QCOMPARE(answer.shown.first().enabled, (QList<bool>{false, false, true, false}));
    }
    {
        MenuAnswer answer(0); // Copy
        QTest::mouseClick(m_on.list().viewport(), Qt::RightButton, Qt::NoModifier, m_on.rowPoint(0, 10));
        QTRY_COMPARE(answer.shown.size(), 1);
        // Paste is still off here because the clipboard was empty when the menu opened.
        QCOMPARE(answer.shown.first().enabled, (QList<bool>{true, false, true, true}));
        QTRY_COMPARE(clipboardItem().value("Name").toString(), QStringLiteral("A"));
    }
    {
        MenuAnswer answer(1); // Paste, above the current row
        QTest::mouseClick(m_on.list().viewport(), Qt::RightButton, Qt::NoModifier, m_on.rowPoint(kBelow, 0));
        QTRY_COMPARE(answer.shown.size(), 1);
        QCOMPARE(answer.shown.first().enabled, (QList<bool>{false, true, true, false}));
        // The copied A is appended after the last row.
        QTRY_COMPARE(namesOf(m_on.savedItems()), (QStringList{"A", "B", "A"}));
    }
    {
        MenuAnswer answer(3); // Delete
        QTest::mouseClick(m_on.list().viewport(), Qt::RightButton, Qt::NoModifier, m_on.rowPoint(1, 10));
        QTRY_COMPARE(answer.shown.size(), 1);
        // Deletes the row under the pointer, B.
        QTRY_COMPARE(namesOf(m_on.savedItems()), (QStringList{"A", "A"}));
    }
}

void TestOVMultiActionListWidget::rowTitles()
{
    m_on.bind({item(kText, "A")});
    // Sets only the shown title of row 0. A row past the end is ignored.
    m_on.list().setMultiActionTitle("Renamed", 0);
    m_on.list().setMultiActionTitle("Nowhere", 5);
    QCOMPARE(m_on.list().item(0)->data(OVMultiActionListWidget::TitleRole).toString(),
             QStringLiteral("Renamed"));
    // The saved state title stays as the item was bound.
    QCOMPARE(m_on.savedItems().at(0).toObject().value("States").toArray().at(0).toObject().value("Title"),
             QJsonValue("title A"));
}


// Runs on Xvfb with platform "xcb": real drags, held by XTest.
class TestOVMultiActionListDragsOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowMoves_data();
    void rowMoves();
    void libraryActionOntoARow();

private:
    // Holds the left button from `from` to `to` (points of `widget`) and
    // returns once the drop is over.
    void dragWithin(QWidget *widget, QPoint from, QPoint to);
    // Passes global screen points to XTestDrag with `source` as the drag's origin object, and
    // fails the test if the drag fails.
    void drag(QObject *source, QPoint from, QPoint to);

    ListOnPage m_on;
};

void TestOVMultiActionListDragsOnX11::initTestCase()
{
    QVERIFY2(m_on.prepare(), "run through ctest (private home)");
}

void TestOVMultiActionListDragsOnX11::init()
{
    QVERIFY(m_on.begin());
}

void TestOVMultiActionListDragsOnX11::cleanup()
{
    m_on.end();
}

void TestOVMultiActionListDragsOnX11::dragWithin(QWidget *widget, QPoint from, QPoint to)
{
    // Maps both points from `widget` to screen coordinates; the list is the drag's origin.
    drag(&m_on.list(), widget->mapToGlobal(from), widget->mapToGlobal(to));
}

void TestOVMultiActionListDragsOnX11::drag(QObject *source, QPoint from, QPoint to)
{
    QVERIFY(XTestDrag::drag(source, from, to));
}

// Columns: the row dragged, the row it is dropped on (kBelow for empty space), the pixel offset
// inside that 40 px row, and the expected order. From the rows: the upper half (0 to 10 px) places
// the item before the target and the lower half (30 px) after it. For example, A onto the lower
// half of C gives B C A D. A drop that lands where the row already is leaves A B C D.
void TestOVMultiActionListDragsOnX11::rowMoves_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("order");
    const QStringList unchanged{"A", "B", "C", "D"};
    QTest::newRow("A onto the upper half of D") << 0 << 3 << 5 << QStringList{"B", "C", "A", "D"};
    QTest::newRow("A onto the lower half of C") << 0 << 2 << 30 << QStringList{"B", "C", "A", "D"};
    QTest::newRow("D onto the lower half of B") << 3 << 1 << 30 << QStringList{"A", "B", "D", "C"};
    QTest::newRow("D onto the upper half of B") << 3 << 1 << 10 << QStringList{"A", "D", "B", "C"};
    QTest::newRow("D onto the top line of B") << 3 << 1 << 0 << QStringList{"A", "D", "B", "C"};
    QTest::newRow("D onto the lower half of A") << 3 << 0 << 30 << QStringList{"A", "D", "B", "C"};
    QTest::newRow("C onto the upper half of A") << 2 << 0 << 10 << QStringList{"C", "A", "B", "D"};
    QTest::newRow("B below the rows") << 1 << kBelow << 0 << QStringList{"A", "C", "D", "B"};
    QTest::newRow("C onto the lower half of B") << 2 << 1 << 30 << unchanged;
    QTest::newRow("B onto the upper half of C") << 1 << 2 << 10 << unchanged;
    QTest::newRow("B onto itself") << 1 << 1 << 30 << unchanged;
}

void TestOVMultiActionListDragsOnX11::rowMoves()
{
    QFETCH(int, source);
    QFETCH(int, target);
    QFETCH(int, offset);
    QFETCH(QStringList, order);
    m_on.bind({item(kText, "A"), item(kText, "B"), item(kText, "C"), item(kText, "D")});
    const QJsonArray before = m_on.savedItems();
    QSignalSpy selected(&m_on.list(), &OVMultiActionListWidget::sigMultiActionCurrentItemChanged);

    // The drag starts 20 px into the source row, halfway down it.
    dragWithin(m_on.list().viewport(), m_on.rowPoint(source, 20), m_on.rowPoint(target, offset));

    QCOMPARE(m_on.savedItems().size(), 4);
    QCOMPARE(namesOf(m_on.savedItems()), order);
    QCOMPARE(m_on.rowNames(), order);
    // The press that starts the drag makes the source current and reports it.
    QCOMPARE(selected.first(), (QVariantList{source, kText})); // the press
    if (order != QStringList{"A", "B", "C", "D"}) {
        // A move that changes the order also leaves no row current and reports that.
        QCOMPARE(selected.size(), 2);
        QCOMPARE(selected.last(), (QVariantList{-1, kRoutine}));
        QVERIFY(!m_on.list().currentItem());
    } else {
        // A drag that changes nothing saves nothing new and leaves the pressed row current.
        QCOMPARE(m_on.savedItems(), before);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(m_on.list().currentRow(), source);
    }
}

// Over the item area an action from the library lands on the row below
// the pointer.
void TestOVMultiActionListDragsOnX11::libraryActionOntoARow()
{
    m_on.bind({item(kText, "A"), item(kText, "B")});
    auto tree = ActionTreeFixture::newTree();
    tree->setCurrentController("Keypad");
    tree->expandAll();
    // Side by side on the private server's 640 x 480 screen.
    m_on.list().resize(300, 300);
    tree->setGeometry(320, 0, 300, 460);
    tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
    QTreeWidgetItem *row = ActionTreeFixture::rowOf(*tree, kWebsite);
    QVERIFY(row);
    // Brings the Website row into view so its centre is a valid start point.
    tree->scrollToItem(row);

    drag(tree.get(), tree->viewport()->mapToGlobal(tree->visualItemRect(row).center()),
         m_on.list().viewport()->mapToGlobal(m_on.rowPoint(1, 10)));

    // Polled until the third item is saved.
    QTRY_COMPARE(m_on.savedItems().size(), 3);
    const QJsonObject added = m_on.savedItems().at(1).toObject();
    QCOMPARE(added.value("UUID").toString(), kWebsite);
    // The Website action's default settings.
    QCOMPARE(added.value("Settings").toObject(),
             (QJsonObject{{"openInBrowser", true}, {"path", ""}}));
    // Dropped 10 px into row 1, the new item takes index 1 and becomes current.
    QCOMPARE(m_on.list().currentRow(), 1);
    QCOMPARE(m_on.list().count(), 3);
}

OV_TEST_MAIN_WITH_X11_RERUN(TestOVMultiActionListWidget, TestOVMultiActionListDragsOnX11)
#include "tst_ovmultiactionlistwidget.moc"
