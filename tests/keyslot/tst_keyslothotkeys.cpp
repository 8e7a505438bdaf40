// Hotkey settings of a key slot on a real page: entry lookups, key values,
// display text, the keypad's key lists and the reset of an entry.
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <memory>

#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovbuiltinactionhelpers.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "testsupport.h"

using namespace KeySlotFixture;

namespace {

const QString kSystemHotkey = QStringLiteral("com.nevric.orvane.system.hotkey");
const QStringList kFlags{"KeyCmd",   "RKeyCmd",   "KeyCtrl",   "RKeyCtrl",
                         "KeyOption", "RKeyOption", "KeyShift", "RKeyShift"};

using DeviceKeys = OVBuiltInActionHelpers::DeviceKeys;

HotkeyKeyValueHandler *keys() { return HotkeyKeyValueHandler::instance(); }

unsigned short value(const QString &nameOrSymbol)
{
    const unsigned short bySymbol = keys()->getValue_Show(nameOrSymbol);
    return bySymbol != HotkeyKeyValueHandler::kNoKey ? bySymbol : keys()->getValue(nameOrSymbol);
}

QList<unsigned short> values(const QStringList &namesOrSymbols)
{
    QList<unsigned short> list;
    for (const QString &name : namesOrSymbols)
        list.append(value(name));
    return list;
}

// An entry holding `flags` and the main key `vkey` (-1: none); `suffix`
// picks the "_Mac" field names.
QJsonObject entry(const QStringList &flags, int vkey, const QString &suffix = QString())
{
    QJsonObject object{{"VKeyCode" + suffix, vkey}};
    for (const QString &flag : kFlags)
        object.insert(flag + suffix, flags.contains(flag));
    return object;
}

QJsonObject defaultEntry()
{
    QJsonObject object{{"KeyModifiers", 65536}, {"NativeCode", -1}, {"QTKeyCode", -1},
                       {"VKeyCode", -1}};
    for (const QString &flag : kFlags)
        object.insert(flag, false);
    return object;
}

QJsonObject coalesced(const QJsonArray &entries)
{
    return QJsonObject{{"Coalesce", true}, {"Hotkeys", entries}};
}

ActionData hotkeyAction(const QString &uuid, const QJsonObject &settings)
{
    ActionData action = pluginAction(uuid, "hotkey-id");
    action.Settings = settings;
    return action;
}

} // namespace

class TestKeySlotHotkeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void valuesAndDisplayText_data();
    void valuesAndDisplayText();
    void entryIndex_data();
    void entryIndex();
    void fieldNamesByIdentifier_data();
    void fieldNamesByIdentifier();
    void itemReadsItsOwnSettings();
    void deviceKeyLists_data();
    void deviceKeyLists();
    void reset_data();
    void reset();

private:
    std::unique_ptr<OVActionCanvasLabel> slotWith(const QString &uuid,
                                                  const QJsonObject &settings) const;

    Setup m_setup;
};

void TestKeySlotHotkeys::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestKeySlotHotkeys::init()
{
    QVERIFY(m_setup.begin());
}

void TestKeySlotHotkeys::cleanup()
{
    OVPluginServer::release();
    m_setup.end();
}

// A placed slot whose action was stored through setSettings, so it is on disk.
std::unique_ptr<OVActionCanvasLabel> TestKeySlotHotkeys::slotWith(const QString &uuid,
                                                                  const QJsonObject &settings) const
{
    auto slot = m_setup.placedSlot();
    slot->setActionData(hotkeyAction(uuid, QJsonObject()));
    slot->setSettings(settings);
    return slot;
}

void TestKeySlotHotkeys::valuesAndDisplayText_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("mainKey");
    QTest::addColumn<QStringList>("expectedValues");
    QTest::addColumn<QString>("expectedText");

    QTest::newRow("left Command, left Shift, A")
        << QStringList{"KeyCmd", "KeyShift"} << "A" << QStringList{"⌘", "⇧", "A"} << "Shift+Super+A";
    QTest::newRow("Option after Shift in values, before it in text")
        << QStringList{"KeyShift", "KeyOption"} << "F5" << QStringList{"⇧", "⌥", "F5"}
        << "Alt+Shift+F5";
    QTest::newRow("Control, Option and K")
        << QStringList{"KeyCtrl", "KeyOption"} << "K" << QStringList{"⌃", "⌥", "K"} << "Ctrl+Alt+K";
    QTest::newRow("all eight")
        << kFlags << "Return"
        << QStringList{"⌘", "R⌘", "⌃", "R⌃", "⇧", "R⇧", "⌥", "R⌥", "Return"}
        << "Ctrl+Right Ctrl+Alt+Right Alt+Shift+Right Shift+Super+Right Super+Return";
    QTest::newRow("modifiers without a main key")
        << QStringList{"RKeyCtrl", "RKeyOption"} << "" << QStringList{"R⌃", "R⌥"}
        << "Right Ctrl+Right Alt";
    QTest::newRow("a modifier as the main key")
        << QStringList{"KeyCtrl"} << "Command" << QStringList{"⌃", "⌘"} << "Ctrl+Super";
    QTest::newRow("a main key alone") << QStringList{} << "NumPad Enter"
                                      << QStringList{"NumPad Enter"} << "NumPad Enter";
    QTest::newRow("nothing set") << QStringList{} << "" << QStringList{} << "";
}

void TestKeySlotHotkeys::valuesAndDisplayText()
{
    QFETCH(QStringList, flags);
    QFETCH(QString, mainKey);
    QFETCH(QStringList, expectedValues);
    QFETCH(QString, expectedText);
    const int vkey = mainKey.isEmpty() ? -1 : keys()->getValue(mainKey);
    auto slot = slotWith(kSystemHotkey, coalesced({entry(flags, vkey), entry({}, -1),
                                                   entry({}, -1)}));

    QCOMPARE(slot->builtInSettings().getHotkeyActionValues(0), values(expectedValues));
    QCOMPARE(slot->builtInSettings().getHotkeyActionDisplayString(0), expectedText);
    // What the worker passes for an item reads the same.
    QCOMPARE(OVBuiltInActionHelpers::getHotkeyActionValues(kSystemHotkey, slot->getSettings(), 0),
             values(expectedValues));
    QCOMPARE(savedAction(m_setup.page).value("Settings").toObject(), slot->getSettings());
}

void TestKeySlotHotkeys::entryIndex_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expectedValues");

    const QJsonObject topLevel = entry({"KeyCtrl"}, keys()->getValue("C"));
    for (int index : {0, 2, -1, 7}) {
        QTest::addRow("no Coalesce, index %d", index) << topLevel << index
                                                      << QStringList{"⌃", "C"};
    }
    QJsonObject notCoalesced = topLevel;
    notCoalesced.insert("Coalesce", false);
    notCoalesced.insert("Hotkeys", QJsonArray{entry({"KeyCmd"}, -1)});
    QTest::newRow("Coalesce false ignores Hotkeys") << notCoalesced << 0 << QStringList{"⌃", "C"};

    const QJsonObject knob = coalesced({entry({}, keys()->getValue("←")),
                                        entry({}, keys()->getValue("→")),
                                        entry({"KeyShift"}, keys()->getValue("Space"))});
    QTest::newRow("entry 0") << knob << 0 << QStringList{"←"};
    QTest::newRow("entry 1") << knob << 1 << QStringList{"→"};
    QTest::newRow("entry 2") << knob << 2 << QStringList{"⇧", "Space"};
    QTest::newRow("index -1") << knob << -1 << QStringList{};
    QTest::newRow("index past the array") << knob << 3 << QStringList{};
    QTest::newRow("Coalesce without Hotkeys") << QJsonObject{{"Coalesce", true}} << 0
                                              << QStringList{};
    QJsonObject wrongTypes{{"Coalesce", true},
                           {"Hotkeys", QJsonArray{QJsonObject{{"KeyCmd", "yes"},
                                                              {"VKeyCode", "0"}}}}};
    QTest::newRow("fields of another type") << wrongTypes << 0 << QStringList{};
}

void TestKeySlotHotkeys::entryIndex()
{
    QFETCH(QJsonObject, settings);
    QFETCH(int, index);
    QFETCH(QStringList, expectedValues);
    auto slot = slotWith(kSystemHotkey, settings);
    slot->setController("Knob");

    QCOMPARE(slot->builtInSettings().getHotkeyActionValues(index), values(expectedValues));
    const bool control = expectedValues.contains("⌃");
    QCOMPARE(slot->builtInSettings().getHotkeyActionModifierKey("KeyCtrl", index), control);
    if (expectedValues.isEmpty()) {
        QCOMPARE(slot->builtInSettings().getHotkeyActionCode("VKeyCode", index), -1);
        QVERIFY(slot->builtInSettings().getHotkeyActionDisplayString(index).isEmpty());
    }
}

void TestKeySlotHotkeys::fieldNamesByIdentifier_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QStringList>("expectedValues");
    const QStringList mac{"⌘", "["};
    const QStringList plain{"⌃", "Z"};
    QTest::newRow("browser back preset") << "com.nevric.orvane.hotkey.browser.back" << mac;
    QTest::newRow("plain hotkey preset") << "com.nevric.orvane.hotkey" << mac;
    QTest::newRow("knob hotkey") << "com.talvex.orvane.knob.hotkey" << mac;
    QTest::newRow("super hotkey preset") << "com.nevric.orvane.super.hotkey.x" << mac;
    QTest::newRow("system hotkey") << kSystemHotkey << plain;
    QTest::newRow("system super hotkey") << "com.nevric.orvane.system.super.hotkey" << plain;
}

void TestKeySlotHotkeys::fieldNamesByIdentifier()
{
    QFETCH(QString, uuid);
    QFETCH(QStringList, expectedValues);
    QJsonObject both = entry({"KeyCmd"}, keys()->getValue("["), "_Mac");
    const QJsonObject plainFields = entry({"KeyCtrl"}, keys()->getValue("Z"));
    for (auto it = plainFields.begin(); it != plainFields.end(); ++it)
        both.insert(it.key(), it.value());
    auto slot = slotWith(uuid, coalesced({both}));

    QCOMPARE(slot->builtInSettings().getHotkeyActionValues(0), values(expectedValues));
    QCOMPARE(OVBuiltInActionHelpers::getHotkeyActionValues(uuid, slot->getSettings(), 0),
             values(expectedValues));
    // The display text always shows the plain fields.
    QCOMPARE(slot->builtInSettings().getHotkeyActionDisplayString(0), QString("Ctrl+Z"));
}

void TestKeySlotHotkeys::itemReadsItsOwnSettings()
{
    ActionData routine = pluginAction("com.nevric.orvane.multiactions.routine", "routine-id");
    routine.Actions = QJsonArray{
        QJsonObject{{"UUID", kSystemHotkey}, {"Settings", coalesced({entry({"KeyCmd"}, 0)})}},
        QJsonObject{{"UUID", "com.nevric.orvane.hotkey.browser.forward"},
                    {"Settings", coalesced({entry({"KeyCmd"}, keys()->getValue("]"), "_Mac")})}}};
    auto slot = m_setup.placedSlot();
    slot->setActionData(routine);

    slot->currentMultiActionItemIndex = 0;
    QCOMPARE(slot->builtInSettings().getHotkeyActionValues(0), values({"⌘", "A"}));
    QCOMPARE(slot->builtInSettings().getHotkeyActionDisplayString(0), QString("Super+A"));
    slot->currentMultiActionItemIndex = 1;
    QCOMPARE(slot->builtInSettings().getHotkeyActionValues(0), values({"⌘", "]"}));
    slot->currentMultiActionItemIndex = -1;
    QVERIFY(slot->builtInSettings().getHotkeyActionValues(0).isEmpty());
}

void TestKeySlotHotkeys::deviceKeyLists_data()
{
    QTest::addColumn<QStringList>("keyNames");
    QTest::addColumn<DeviceKeys>("down");
    QTest::addColumn<DeviceKeys>("up");

    const unsigned char cmd = 0x08, shift = 0x02, a = 0x04;
    QTest::newRow("Command, Shift, A")
        << QStringList{"⌘", "⇧", "A"}
        << DeviceKeys{{cmd, true}, {cmd + shift, true}, {a, false}}
        << DeviceKeys{{cmd + shift, true}, {cmd, true}, {a, false}};
    QTest::newRow("one value") << QStringList{"A"} << DeviceKeys{{a, false}}
                               << DeviceKeys{{a, false}};
    QTest::newRow("a modifier alone") << QStringList{"R⌘"} << DeviceKeys{{0x80, true}}
                                      << DeviceKeys{{0x80, true}};
    QTest::newRow("none") << QStringList{} << DeviceKeys{} << DeviceKeys{};
    QTest::newRow("all eight modifiers fill the byte")
        << QStringList{"⌃", "⇧", "⌥", "⌘", "R⌃", "R⇧", "R⌥", "R⌘"}
        << DeviceKeys{{0x01, true}, {0x03, true}, {0x07, true}, {0x0F, true},
                      {0x1F, true}, {0x3F, true}, {0x7F, true}, {0xFF, true}}
        << DeviceKeys{{0x7F, true}, {0x3F, true}, {0x1F, true}, {0x0F, true},
                      {0x07, true}, {0x03, true}, {0x01, true}, {0xFF, true}};
}

void TestKeySlotHotkeys::deviceKeyLists()
{
    QFETCH(QStringList, keyNames);
    QFETCH(DeviceKeys, down);
    QFETCH(DeviceKeys, up);
    const DeviceKeys deviceKeys = OVBuiltInActionHelpers::getHotkeyDeviceKeys(values(keyNames));
    QCOMPARE(deviceKeys, down);
    QCOMPARE(OVBuiltInActionHelpers::getHotkeyReleaseKeys(deviceKeys), up);
}

void TestKeySlotHotkeys::reset_data()
{
    QTest::addColumn<QString>("controller");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<bool>>("kept");

    QTest::newRow("knob entry 1") << "Knob" << 1 << QList<bool>{true, false, true};
    QTest::newRow("knob entry 0") << "Knob" << 0 << QList<bool>{false, true, true};
    QTest::newRow("knob, index outside") << "Knob" << 3 << QList<bool>{true, true, true};
    QTest::newRow("key entry 1") << "Keypad" << 1 << QList<bool>{false, false, false};
    QTest::newRow("key entry 0") << "Keypad" << 0 << QList<bool>{false, false, false};
}

void TestKeySlotHotkeys::reset()
{
    QFETCH(QString, controller);
    QFETCH(int, index);
    QFETCH(QList<bool>, kept);
    const QJsonArray before{entry({"KeyCmd"}, 0), entry({"KeyShift"}, 1), entry({"KeyCtrl"}, 2)};
    QJsonObject settings = coalesced(before);
    settings.insert("Coalesce", false);
    settings.insert("Other", "stays");
    auto slot = slotWith(kSystemHotkey, settings);
    slot->setController(controller);

    slot->resetHotkeyActionSettings(index);

    const QJsonObject saved = savedAction(m_setup.page).value("Settings").toObject();
    QCOMPARE(saved, slot->getSettings());
    QCOMPARE(saved.value("Coalesce"), QJsonValue(true));
    QCOMPARE(saved.value("Other"), QJsonValue("stays"));
    const QJsonArray entries = saved.value("Hotkeys").toArray();
    QCOMPARE(entries.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(entries.at(i).toObject(), kept.at(i) ? before.at(i).toObject() : defaultEntry());
}

QTEST_MAIN(TestKeySlotHotkeys)
#include "tst_keyslothotkeys.moc"
