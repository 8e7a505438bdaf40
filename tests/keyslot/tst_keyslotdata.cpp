// The key slot's action record: the empty slot, assigning and resetting, the
// current record (own action or a multi-action item) and saving into the
// shown page's manifest on disk.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovkeyimagecomposer.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "pagewrites.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

using namespace KeySlotFixture;

namespace {

// Multi-action UUIDs: actionKinds expects a slot holding either one, once it has items, to report
// that it is in a multi-action.
const QString kRoutine = QStringLiteral("com.nevric.orvane.multiactions.routine");
const QString kRandom = QStringLiteral("com.nevric.orvane.multiactions.random");
// A fixed action instance ID, so currentRecordReadsTheItem can tell the routine's own ActionID
// from the items' "a" and "b".
const QString kActionId = QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
// Looked up among the loaded built-in plugins; the last test needs its definition to carry exactly
// two states.
const QString kPlayAudio = QStringLiteral("com.nevric.orvane.soundboard.playaudio");

using SlotCall = std::function<void(OVActionCanvasLabel &)>;
using Probe = std::function<QJsonValue(const QJsonObject &saved)>;

// The single state an empty slot reports. emptySlot compares the whole States array to a
// one-element array of this object, so adding or dropping any key from the empty state fails that
// test. FontFamily is read at run time, so the expectation follows whatever default the platform
// gives.
QJsonObject defaultState()
{
    return QJsonObject{{"Image", ""},
                       {"MultiActionImage", ""},
                       {"Name", ""},
                       {"Title", ""},
                       {"ShowTitle", true},
                       {"TitleColor", "#ffffff"},
                       {"TitleAlignment", "bottom"},
                       {"FontFamily", Utilities::getSoftwareDefaultFontFamily()},
                       {"FontStyle", "Regular"},
                       {"FontSize", 8},
                       {"FontUnderline", false}};
}

// A routine with two items, each with one state.
ActionData twoItemRoutine()
{
    // Only item 1 has a State and Settings. This lets stateOfASelectedItem check that writing its
    // state keeps {"keep": 1}, and lets currentRecordReadsTheItem read those settings back.
    ActionData action = pluginAction(kRoutine, kActionId);
    // Both items share this one state titled "item", which getTitle(0) returns while item 1 is
    // current.
    const QJsonArray itemStates{QJsonObject{{"Image", ""}, {"Title", "item"}}};
    action.Actions = QJsonArray{
        QJsonObject{{"UUID", "com.example.a"}, {"ActionID", "a"}, {"States", itemStates}},
        QJsonObject{{"UUID", "com.example.b"}, {"ActionID", "b"}, {"State", 0},
                    {"Settings", QJsonObject{{"keep", 1}}}, {"States", itemStates}}};
    return action;
}

// Walks a path through nested JSON. A segment that parses as an integer indexes an array; any
// other segment looks up an object key. Example: {"States","0","Title"} reads
// saved["States"][0]["Title"]. A missing key or an index out of range ends as an undefined value,
// which never equals a row's expected value, so a wrong path fails the comparison instead of
// crashing.
QJsonValue at(const QJsonObject &object, const QStringList &path)
{
    QJsonValue value = object;
    for (const QString &key : path) {
        bool isIndex = false;
        const int index = key.toInt(&isIndex);
        value = isIndex ? value.toArray().at(index) : value.toObject().value(key);
    }
    return value;
}

// Splits on '/', so "Actions/1/MultiActionDelays/Delay1" becomes four segments. The parts are
// captured by value, so the Probe stays valid after the data function returns.
Probe key(const QString &path)
{
    const QStringList parts = path.split('/');
    return [parts](const QJsonObject &saved) { return at(saved, parts); };
}

} // namespace

// Needed so the std::function types can be QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(SlotCall)
Q_DECLARE_METATYPE(Probe)

class TestKeySlotData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptySlot_data();
    void emptySlot();
    void resetLeavesButtonSlotAlone();
    void setActionDataTakesThePosition_data();
    void setActionDataTakesThePosition();
    void savingSetterRewritesTheManifest_data();
    void savingSetterRewritesTheManifest();
    void itemPastTheEndIsAppended();
    void stateOfASelectedItem();
    void currentRecordReadsTheItem();
    void negativeItemIndexChangesNothing();
    void actionKinds_data();
    void actionKinds();
    void statesTheKeyLacksComeFromTheDefinition();

private:
    // Each call builds a new slot from the fixture; the test owns it, and it is destroyed when the
    // test function returns.
    std::unique_ptr<OVActionCanvasLabel> placedSlot() const { return m_setup.placedSlot(); }

    // Begun in init and ended in cleanup, so every row of every test starts from a fresh fixture
    // page.
    Setup m_setup;
};

void TestKeySlotData::initTestCase()
{
    // Stops the whole run if the private test home cannot be set up, since every test writes
    // manifests under it.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestKeySlotData::init()
{
    QVERIFY(m_setup.begin());
}

void TestKeySlotData::cleanup()
{
    // The plugin server singleton is released after every row, before the fixture's own teardown.
    OVPluginServer::release();
    m_setup.end();
}

void TestKeySlotData::emptySlot_data()
{
    QTest::addColumn<bool>("hadAction");
    QTest::addColumn<QString>("position");
    // A new slot derives its position from the location it was built with.
    QTest::newRow("new") << false << "-1,-1";
    // After a reset the slot keeps the fixture's key position, unlike a new slot, which reports
    // "-1,-1".
    QTest::newRow("reset after an action") << true << kPosition;
}

void TestKeySlotData::emptySlot()
{
    QFETCH(bool, hadAction);
    QFETCH(QString, position);
    auto slot = placedSlot();
    if (hadAction) {
        // Every transient field is filled first, so the checks below prove that resetActionData
        // clears each of them, not just the record.
        slot->setActionData(twoItemRoutine());
        // The item index is written as a member because no setter selects an item.
        slot->m_currentMultiActionItemIndex = 1;
        slot->setTarget(2);
        slot->setTmpDisplayString("50%");
        slot->setTmpDisplayImageData("bytes");
        slot->setPropertyInspectorContext("inspector");
        slot->setPluginFilePath("/somewhere.ovPlugin");
        slot->resetActionData();
    }

    const ActionData action = slot->getActionData();
    QVERIFY(!slot->haveAction());
    QCOMPARE(action.coordinates, position);
    QCOMPARE(action.Settings, QJsonObject());
    QCOMPARE(action.States, QJsonArray{defaultState()});
    // Checks the type and not just the value, so a font size saved as the string "8" would fail
    // here.
    QVERIFY(action.States.at(0).toObject().value("FontSize").isDouble());
    QVERIFY(action.Actions.isEmpty());
    QCOMPARE(slot->m_currentMultiActionItemIndex, -1);
    QCOMPARE(slot->getTarget(), 0);
    QVERIFY(slot->getTmpDisplayString().isEmpty());
    QVERIFY(slot->getTmpDisplayImageData().isEmpty());
    QVERIFY(slot->getPropertyInspectorContext().isEmpty());
    QVERIFY(slot->getPluginFilePath().isEmpty());
    // The controller comes back as "Keypad" whether or not the slot was reset.
    QCOMPARE(slot->getController(), QString("Keypad"));
}

// A slot whose controller is "btn" ignores resetActionData: the record, item index, target and
// transient display fields all stay as they were set.
void TestKeySlotData::resetLeavesButtonSlotAlone()
{
    auto slot = placedSlot();
    slot->setController("btn");
    slot->setActionData(twoItemRoutine());
    slot->m_currentMultiActionItemIndex = 1;
    slot->setTarget(3);
    slot->setTmpDisplayString("text");
    slot->setTmpDisplayImageData("image");
    slot->setPropertyInspectorContext("inspector");
    // Snapshot in the same serialised form that the manifest comparisons use, so the check after
    // the reset covers every field of the record.
    const QJsonObject before = Utilities::getActionDataObject(slot->getActionData());

    slot->resetActionData();

    QCOMPARE(Utilities::getActionDataObject(slot->getActionData()), before);
    QCOMPARE(slot->getActionData().coordinates, QString(kPosition));
    QCOMPARE(slot->m_currentMultiActionItemIndex, 1);
    QCOMPARE(slot->getTarget(), 3);
    QCOMPARE(slot->getTmpDisplayString(), QString("text"));
    QCOMPARE(slot->getTmpDisplayImageData(), QByteArray("image"));
    QCOMPARE(slot->getPropertyInspectorContext(), QString("inspector"));
}

// A detached slot keeps the coordinates that the assigned record carries ("4,0"); a placed key
// overwrites them with its own position; location -1 yields "-1,-1".
void TestKeySlotData::setActionDataTakesThePosition_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("position");
    QTest::newRow("detached keeps the carried position") << OVActionCanvasLabel::kDetachedLocation
                                                         << "4,0";
    QTest::newRow("a key takes its own") << kLocation << kPosition;
    QTest::newRow("no key on the device") << -1 << "-1,-1";
}

void TestKeySlotData::setActionDataTakesThePosition()
{
    QFETCH(int, location);
    QFETCH(QString, position);
    auto slot = placedSlot();
    slot->setLocation(location);
    ActionData action = pluginAction("com.example.action", kActionId);
    action.coordinates = "4,0";

    slot->setActionData(action);

    QCOMPARE(slot->getActionData().coordinates, position);
    QCOMPARE(slot->getActionData().UUID, QString("com.example.action"));
    // Assigning is not saving.
    QVERIFY(savedAction(m_setup.page, "4,0").isEmpty());
    // Nothing is saved at either the carried position or the slot's own.
    QVERIFY(savedAction(m_setup.page, position).isEmpty());
}

void TestKeySlotData::savingSetterRewritesTheManifest_data()
{
    // Each row pairs one saving setter with a probe into the saved record and the value expected
    // there. The values are compared as QJsonValue, so the JSON type matters as well: 12, not
    // "12".
    QTest::addColumn<SlotCall>("call");
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<QJsonValue>("expected");

    const QJsonObject settings{{"volume", 7}};
    QTest::newRow("setActionID") << SlotCall([](auto &s) { s.setActionID("new-id"); })
                                 << key("ActionID") << QJsonValue("new-id");
    QTest::newRow("setSettings") << SlotCall([=](auto &s) { s.setSettings(settings); })
                                 << key("Settings") << QJsonValue(settings);
    QTest::newRow("setState") << SlotCall([](auto &s) { s.setState(1); }) << key("State")
                              << QJsonValue(1);
    QTest::newRow("setStates")
        << SlotCall([](auto &s) { s.setStates({QJsonObject{{"Title", "t"}}}); })
        << key("States/0/Title") << QJsonValue("t");
    QTest::newRow("setMultiActionData")
        << SlotCall([](auto &s) { s.setMultiActionData({QJsonObject{{"UUID", "x"}}}); })
        << key("Actions/0/UUID") << QJsonValue("x");
    QTest::newRow("setMultiActionItemData")
        << SlotCall([](auto &s) { s.setMultiActionItemData({{"UUID", "y"}}, 1); })
        << key("Actions/1/UUID") << QJsonValue("y");
    QTest::newRow("setMultiActionItemSettingsData")
        << SlotCall([=](auto &s) { s.setMultiActionItemSettingsData(settings, 0); })
        << key("Actions/0/Settings") << QJsonValue(settings);
    QTest::newRow("setMultiActionItemDelaysData")
        << SlotCall([](auto &s) { s.setMultiActionItemDelaysData({{"Delay1", 5}}, 1); })
        << key("Actions/1/MultiActionDelays/Delay1") << QJsonValue(5);
    QTest::newRow("setImage") << SlotCall([](auto &s) { s.setImage("new.png"); })
                              << key("States/0/Image") << QJsonValue("new.png");
    QTest::newRow("setActionProfileUUID")
        << SlotCall([](auto &s) { s.setActionProfileUUID("child.ovProfile"); })
        << key("Settings/ProfileUUID") << QJsonValue("child.ovProfile");
    QTest::newRow("setTitle") << SlotCall([](auto &s) { s.setTitle("Hello"); })
                              << key("States/1/Title") << QJsonValue("Hello");
    QTest::newRow("setShowTitleState") << SlotCall([](auto &s) { s.setShowTitleState(false); })
                                       << key("States/1/ShowTitle") << QJsonValue(false);
    // A colour is saved as its lowercase hex name, so Qt::red becomes "#ff0000".
    QTest::newRow("setTitleColor") << SlotCall([](auto &s) { s.setTitleColor(Qt::red); })
                                   << key("States/0/TitleColor") << QJsonValue("#ff0000");
    // Only the vertical part of the alignment reaches the manifest: top combined with horizontal
    // centre saves as "top".
    QTest::newRow("setTitleAlignment")
        << SlotCall([](auto &s) { s.setTitleAlignment(Qt::AlignHCenter | Qt::AlignTop); })
        << key("States/1/TitleAlignment") << QJsonValue("top");
    QTest::newRow("setTitleFontFramily")
        << SlotCall([](auto &s) { s.setTitleFontFramily("Serif"); }) << key("States/0/FontFamily")
        << QJsonValue("Serif");
    // Bold and italic each run on a fresh slot, so each row sees only its own style word in
    // FontStyle.
    QTest::newRow("setTitleBoldState") << SlotCall([](auto &s) { s.setTitleBoldState(true); })
                                       << key("States/1/FontStyle") << QJsonValue("Bold");
    QTest::newRow("setTitleItalicState") << SlotCall([](auto &s) { s.setTitleItalicState(true); })
                                         << key("States/0/FontStyle") << QJsonValue("Italic");
    QTest::newRow("setTitleFontSize") << SlotCall([](auto &s) { s.setTitleFontSize(12); })
                                      << key("States/1/FontSize") << QJsonValue(12);
    QTest::newRow("setTitleUnderlineState")
        << SlotCall([](auto &s) { s.setTitleUnderlineState(true); })
        << key("States/0/FontUnderline") << QJsonValue(true);
    // Calling this getter has the side effect of saving. The probe only checks that state 0's
    // image ends in ".png", because the generated file name is not fixed.
    QTest::newRow("legacy image migration")
        << SlotCall([](auto &s) { s.getCustomImagesAbsolutePath("state0.png"); })
        << Probe([](const QJsonObject &saved) {
               return QJsonValue(saved.value("States").toArray().at(0).toObject()
                                     .value("Image").toString().endsWith(".png"));
           })
        << QJsonValue(true);
}

// The order matters. Assigning must not save, which is checked before the call; the call itself
// must then write the probed value. The last comparison requires that the setter rewrote the whole
// record, not only its own field.
void TestKeySlotData::savingSetterRewritesTheManifest()
{
    QFETCH(SlotCall, call);
    QFETCH(Probe, probe);
    QFETCH(QJsonValue, expected);
    auto slot = placedSlot();
    slot->setActionData(twoItemRoutine());
    QVERIFY(savedAction(m_setup.page).isEmpty());

    call(*slot);

    const QJsonObject saved = savedAction(m_setup.page);
    QCOMPARE(probe(saved), expected);
    QCOMPARE(saved, Utilities::getActionDataObject(slot->getActionData()));
}

// Index 2 is one past the routine's two items. Reads there give empty settings, states and image.
// setSettings then appends a third item that holds only the settings and leaves items 0 and 1 as
// they were. The settings then read back from the new item.
void TestKeySlotData::itemPastTheEndIsAppended()
{
    auto slot = placedSlot();
    slot->setActionData(twoItemRoutine());
    slot->m_currentMultiActionItemIndex = 2;
    QCOMPARE(slot->getSettings(), QJsonObject());
    QCOMPARE(slot->getStates(), QJsonArray());
    QCOMPARE(slot->getImage(0), QString());

    const QJsonObject settings{{"path", "/tmp"}};
    slot->setSettings(settings);

    const QJsonArray items = savedAction(m_setup.page).value("Actions").toArray();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(2).toObject(), (QJsonObject{{"Settings", settings}}));
    QCOMPARE(items.at(1).toObject().value("UUID").toString(), QString("com.example.b"));
    QCOMPARE(slot->getSettings(), settings);
}

// With item 1 selected, setState(3) writes the item's State and keeps its Settings, while the
// record's own State stays 0. getState follows the current item and returns 3;
// getActionData().State returns the record's 0.
void TestKeySlotData::stateOfASelectedItem()
{
    auto slot = placedSlot();
    slot->setActionData(twoItemRoutine());
    slot->m_currentMultiActionItemIndex = 1;

    slot->setState(3);

    const QJsonObject saved = savedAction(m_setup.page);
    QCOMPARE(saved.value("State").toInt(), 0);
    QCOMPARE(saved.value("Actions").toArray().at(1).toObject().value("State"), QJsonValue(3));
    QCOMPARE(saved.value("Actions").toArray().at(1).toObject().value("Settings").toObject(),
             (QJsonObject{{"keep", 1}}));
    QCOMPARE(slot->getActionData().State, 0);
    QCOMPARE(slot->getState(), 3);
}

// Index 1 makes every getter read item "b"; index -1 returns them to the routine's own fields. Its
// state 1 title "one" comes from the record built by pluginAction.
void TestKeySlotData::currentRecordReadsTheItem()
{
    auto slot = placedSlot();
    slot->setActionData(twoItemRoutine());
    slot->m_currentMultiActionItemIndex = 1;
    QCOMPARE(slot->getActionID(), QString("b"));
    QCOMPARE(slot->getActionUUID(), QString("com.example.b"));
    QCOMPARE(slot->getSettings(), (QJsonObject{{"keep", 1}}));
    QCOMPARE(slot->getTitle(0), QString("item"));

    slot->m_currentMultiActionItemIndex = -1;
    QCOMPARE(slot->getActionID(), kActionId);
    QCOMPARE(slot->getActionUUID(), kRoutine);
    QCOMPARE(slot->getTitle(1), QString("one"));
}

// No item has a negative index: writing one must neither crash nor save.
void TestKeySlotData::negativeItemIndexChangesNothing()
{
    auto slot = placedSlot();
    slot->setActionData(twoItemRoutine());
    // Snapshot of the items, so both negative indexes (-1 and -3) can be shown to leave them and
    // the manifest untouched.
    const QJsonArray before = slot->getMultiActionData();

    slot->setMultiActionItemData({{"UUID", "z"}}, -1);
    slot->setMultiActionItemSettingsData({{"a", 1}}, -3);

    QCOMPARE(slot->getMultiActionData(), before);
    QVERIFY(savedAction(m_setup.page).isEmpty());
}

// An empty UUID means no action. A routine counts as a multi-action only once it has items, and
// only the plain plugin action supports a web icon.
void TestKeySlotData::actionKinds_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<bool>("withItems");
    QTest::addColumn<bool>("webIcon");
    QTest::addColumn<bool>("inMultiAction");
    QTest::newRow("empty slot") << "" << false << false << false;
    QTest::newRow("routine without items") << kRoutine << false << false << false;
    QTest::newRow("routine with items") << kRoutine << true << false << true;
    QTest::newRow("random with items") << kRandom << true << false << true;
    QTest::newRow("plugin action") << "com.example.action" << false << true << false;
}

void TestKeySlotData::actionKinds()
{
    QFETCH(QString, uuid);
    QFETCH(bool, withItems);
    QFETCH(bool, webIcon);
    QFETCH(bool, inMultiAction);
    auto slot = placedSlot();
    // Rows with items reuse the routine's items and then overwrite the UUID, so "random with
    // items" is the same two items under kRandom.
    ActionData action = withItems ? twoItemRoutine() : pluginAction(uuid, kActionId);
    action.UUID = uuid;

    slot->setActionData(action);

    QCOMPARE(slot->haveAction(), !uuid.isEmpty());
    QCOMPARE(slot->isSupportGetWebIcon(), webIcon);
    QCOMPARE(slot->isInMultiAction(), inMultiAction);
}

// A Play Audio key shows its second state while its sound plays. A key
// placed while the action had one state keeps that one in its page: the
// state it lacks comes from the built-in definition, with the key's title,
// and is saved once; the state it has stays as the user left it.
void TestKeySlotData::statesTheKeyLacksComeFromTheDefinition()
{
    // An empty temporary folder is passed as the second plugin folder, so every plugin loadPlugins
    // finds comes from the built-in folder.
    QTemporaryDir installed;
    OVPluginManager *plugins = OVPluginManager::instance();
    plugins->setPluginFolders(Utilities::builtInPluginsFolder(), installed.path());
    QVERIFY(plugins->loadPlugins() > 0);
    // Releases the plugin manager on every exit, including an early return from a failed check
    // below.
    const auto release = qScopeGuard([] { OVPluginManager::release(); });
    const ActionData defined(plugins->findActionDataFromPluginByUUID(kPlayAudio));
    QCOMPARE(defined.States.size(), 2);

    ActionData placed = defined;
    placed.ActionID = kActionId;
    // State 0 is brought to the current key set first, so the saved copy can be compared to own
    // unchanged at the check below.
    QJsonObject own = OVProfileManager::withCurrentStateKeys({defined.States.at(0)}).at(0).toObject();
    own.insert("Title", "Mine");
    placed.States = QJsonArray{own};
    auto slot = placedSlot();
    slot->setActionData(placed);

    // Here assigning does save, once, because the missing second state is filled in from the
    // definition: two states, the first the key's own, the second with the definition's image and
    // the key's title "Mine".
    const QJsonArray saved = savedAction(m_setup.page).value("States").toArray();
    QCOMPARE(saved.size(), 2);
    QCOMPARE(saved.at(0).toObject(), own);
    QCOMPARE(saved.at(1).toObject().value("Image"), defined.States.at(1).toObject().value("Image"));
    QCOMPARE(saved.at(1).toObject().value("Title").toString(), QString("Mine"));
    // Marks the page file, so the check below shows that assigning the already complete record
    // again writes nothing.
    PageWrites writes(m_setup.page.page.profilePath);
    QVERIFY(writes.mark());
    slot->setActionData(slot->getActionData());
    QVERIFY(!writes.saved());

    // Playing, it shows a picture of its own, not the one of a missing state.
    const QImage stopped = slot->getThisImage(false);
    // Switches the key to the state that was filled in from the definition.
    slot->setState(1);
    const QImage playing = slot->getThisImage(false);
    QVERIFY(playing != stopped);
    const QImage fallback = OVKeyImageComposer::defaultActionImage();
    QVERIFY(!fallback.isNull());
    const QColor missing = fallback.pixelColor(fallback.rect().center());
    const QColor shown = playing.pixelColor(playing.rect().center());
    // The summed per-channel difference at the centre pixel must exceed 60, so the playing image
    // cannot be the default action image; on failure the shown colour's name is printed.
    QVERIFY2(qAbs(shown.red() - missing.red()) + qAbs(shown.green() - missing.green())
                     + qAbs(shown.blue() - missing.blue()) > 60,
             qPrintable(shown.name()));
}

QTEST_MAIN(TestKeySlotData)
#include "tst_keyslotdata.moc"
