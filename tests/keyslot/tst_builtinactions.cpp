// The built-in actions' widget-free helpers: the settings getters and their
// defaults, hotkey entry lookups, key values, display text, the keypad's key
// lists and the families of identifiers.
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTest>
#include <QVariant>

#include <functional>

#include "keyslot/ovbuiltinactionhelpers.h"
#include "keyslot/ovbuiltinactionsettings.h"
#include "hotkeyfixture.h"

using namespace HotkeyFixture;

namespace {

using Getter = std::function<QVariant(const OVBuiltInActionSettings &)>;

// One getter case: its name for the row label, the getter, the settings key it reads, the value
// when the key is absent, a stored value, and a value of another JSON type that must read as
// absent.
struct Accessor
{
    const char *name;
    Getter get;
    const char *key;
    QVariant absent;
    QJsonValue set;
    QJsonValue otherType;
};

// Expands to the first two fields: the method's name as a string and a lambda that wraps its
// result in a QVariant.
#define ACCESSOR(method) #method, [](const OVBuiltInActionSettings &s) { return QVariant(s.method()); }

QList<Accessor> accessors()
{
    // The otherType column checks that types are strict. For example, "openInBrowser" defaults to
    // true, and the string "false" still reads as true. Volume 2.5 reads as the default 50, and
    // the string "640" reads as coordinate -1. Several getters share the key "path".
    return {
        {ACCESSOR(getWebActionIsOpenInBrowser), "openInBrowser", true, false, "false"},
        {ACCESSOR(getWebActionUrl), "path", QString(), "https://example.org", 5},
        {ACCESSOR(getOpenActionUrl), "path", QString(), "/tmp/file.txt", true},
        {ACCESSOR(getTextActionText), "pastedText", QString(), "hello", 1},
        {ACCESSOR(getTextActionIsSendingEnter), "isSendingEnter", false, true, 1},
        {ACCESSOR(getTextActionUseCopyAndPaste), "useCopyAndPaste", false, true, "true"},
        {ACCESSOR(getMouseEventActionEventIndex), "mouseEventIndex", -1, 2, "2"},
        {ACCESSOR(getMouseEventActionButtonIndex), "mouseButtonIndex", -1, 0, true},
        {ACCESSOR(getMouseEventActionXCoordinate), "xCoordinate", -1, 640, "640"},
        {ACCESSOR(getMouseEventActionYCoordinate), "yCoordinate", -1, 0, QJsonArray()},
        {ACCESSOR(getMouseEventActionAmountOfWheelMovement), "amountOfWheelMovement", 0, -3,
         "3"},
        {ACCESSOR(getSoundboardActionType), "actionType", 0, 3, "3"},
        {ACCESSOR(getSoundboardActionOutputType), "outputType", QString(), "ci_null", 2},
        {ACCESSOR(getSoundboardActionFileUrl), "path", QString(), "/tmp/a.wav", false},
        {ACCESSOR(getSoundboardActionVolume), "volume", 50, 0, 2.5},
        {ACCESSOR(getvMixShortcutActionIndex), "shortcutIdx", 0, 7, "7"},
        {ACCESSOR(getYouTubeChatMessage), "chatmessage", QString(), "hi all", QJsonObject()},
        {ACCESSOR(getNetworkIPAddress), "networkIP", QString(), "127.0.0.1", 127},
        {ACCESSOR(getNetworkPort), "networkPort", QString(), "9000", 9000},
        {ACCESSOR(getNetworkPacket), "networkPacket", QString(), "ping", QJsonValue()},
    };
}

#undef ACCESSOR


using DeviceKeys = OVBuiltInActionHelpers::DeviceKeys;

QJsonObject coalesced(const QJsonArray &entries)
{
    // The coalesced form is the one whose getters read the entry at an index. Without "Coalesce"
    // true, entryIndex shows that the top-level fields are read instead.
    return QJsonObject{{"Coalesce", true}, {"Hotkeys", entries}};
}

} // namespace

// Lets Getter be used as a QTest column type and fetched with QFETCH.
Q_DECLARE_METATYPE(Getter)

class TestBuiltInActions : public QObject
{
    Q_OBJECT

private slots:
    void accessor_data();
    void accessor();
    void valuesAndDisplayText_data();
    void valuesAndDisplayText();
    void entryIndex_data();
    void entryIndex();
    void fieldNamesByIdentifier_data();
    void fieldNamesByIdentifier();
    void deviceKeyLists_data();
    void deviceKeyLists();
    void blankEntryHasNoKey();
    void families_data();
    void families();
};

void TestBuiltInActions::accessor_data()
{
    QTest::addColumn<Getter>("get");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QVariant>("expected");
    for (const Accessor &a : accessors()) {
        const QString key = QString::fromLatin1(a.key);
        // Each accessor gives three rows: key absent, key set, and key holding another type. The
        // first and last expect the same default.
        QTest::addRow("%s absent", a.name) << a.get << QJsonObject() << a.absent;
        QTest::addRow("%s set", a.name) << a.get << QJsonObject{{key, a.set}}
                                        << a.set.toVariant();
        QTest::addRow("%s of another type", a.name) << a.get << QJsonObject{{key, a.otherType}}
                                                    << a.absent;
    }
}

void TestBuiltInActions::accessor()
{
    QFETCH(Getter, get);
    QFETCH(QJsonObject, settings);
    QFETCH(QVariant, expected);
    const QVariant actual = get(OVBuiltInActionSettings("com.example.action", settings));
    QVariant wanted = expected;
    // The expected value's type can differ from the getter's, so it is converted to the getter's
    // type first. The conversion itself must succeed for the row to pass.
    QVERIFY(wanted.convert(actual.metaType()));
    QCOMPARE(actual, wanted);
}

void TestBuiltInActions::valuesAndDisplayText_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("mainKey");
    QTest::addColumn<QStringList>("expectedValues");
    QTest::addColumn<QString>("expectedText");

    // Values list the modifiers as ⌘, ⌃, ⇧, ⌥, each left before right, then the main key. The
    // display text orders them Ctrl, Alt, Shift, Super, e.g. ⌘ ⇧ A reads "Shift+Super+A".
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
    // A main key that names a modifier ("Command") comes after the flags as that modifier's symbol
    // and text.
    QTest::newRow("a modifier as the main key")
        << QStringList{"KeyCtrl"} << "Command" << QStringList{"⌃", "⌘"} << "Ctrl+Super";
    QTest::newRow("a main key alone") << QStringList{} << "NumPad Enter"
                                      << QStringList{"NumPad Enter"} << "NumPad Enter";
    QTest::newRow("nothing set") << QStringList{} << "" << QStringList{} << "";
}

void TestBuiltInActions::valuesAndDisplayText()
{
    QFETCH(QStringList, flags);
    QFETCH(QString, mainKey);
    QFETCH(QStringList, expectedValues);
    QFETCH(QString, expectedText);
    // -1 stands for no main key.
    const int vkey = mainKey.isEmpty() ? -1 : keys()->getValue(mainKey);
    // Only entry 0 is filled, and the two blank entries after it are not read for index 0.
    const QJsonObject settings = coalesced({entry(flags, vkey), entry({}, -1), entry({}, -1)});
    const OVBuiltInActionSettings hotkey(kSystemHotkey, settings);

    QCOMPARE(hotkey.getHotkeyActionValues(0), values(expectedValues));
    QCOMPARE(hotkey.getHotkeyActionDisplayString(0), expectedText);
    // What the multi-action worker passes for an item reads the same.
    QCOMPARE(OVBuiltInActionHelpers::getHotkeyActionValues(kSystemHotkey, settings, 0),
             values(expectedValues));
}

void TestBuiltInActions::entryIndex_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("expectedValues");

    const QJsonObject topLevel = entry({"KeyCtrl"}, keys()->getValue("C"));
    // Without "Coalesce", the index is not used: 0, 2, -1 and 7 all read the top-level Ctrl+C.
    for (int index : {0, 2, -1, 7}) {
        QTest::addRow("no Coalesce, index %d", index) << topLevel << index
                                                      << QStringList{"⌃", "C"};
    }
    QJsonObject notCoalesced = topLevel;
    notCoalesced.insert("Coalesce", false);
    notCoalesced.insert("Hotkeys", QJsonArray{entry({"KeyCmd"}, -1)});
    // "Hotkeys" is present here, but "Coalesce" false means the top-level fields win.
    QTest::newRow("Coalesce false ignores Hotkeys") << notCoalesced << 0 << QStringList{"⌃", "C"};

    const QJsonObject knob = coalesced({entry({}, keys()->getValue("←")),
                                        entry({}, keys()->getValue("→")),
                                        entry({"KeyShift"}, keys()->getValue("Space"))});
    QTest::newRow("entry 0") << knob << 0 << QStringList{"←"};
    QTest::newRow("entry 1") << knob << 1 << QStringList{"→"};
    QTest::newRow("entry 2") << knob << 2 << QStringList{"⇧", "Space"};
    // Indexes below 0 or past the array both give no values.
    QTest::newRow("index -1") << knob << -1 << QStringList{};
    QTest::newRow("index past the array") << knob << 3 << QStringList{};
    QTest::newRow("Coalesce without Hotkeys") << QJsonObject{{"Coalesce", true}} << 0
                                              << QStringList{};
    // A flag stored as the string "yes" and a code stored as the string "0" are not read, so the
    // entry has no values.
    QJsonObject wrongTypes{{"Coalesce", true},
                           {"Hotkeys", QJsonArray{QJsonObject{{"KeyCmd", "yes"},
                                                              {"VKeyCode", "0"}}}}};
    QTest::newRow("fields of another type") << wrongTypes << 0 << QStringList{};
}

void TestBuiltInActions::entryIndex()
{
    QFETCH(QJsonObject, settings);
    QFETCH(int, index);
    QFETCH(QStringList, expectedValues);
    const OVBuiltInActionSettings hotkey(kSystemHotkey, settings);

    QCOMPARE(hotkey.getHotkeyActionValues(index), values(expectedValues));
    const bool control = expectedValues.contains("⌃");
    // The Control query is true exactly when the values contain ⌃.
    QCOMPARE(hotkey.getHotkeyActionModifierKey("KeyCtrl", index), control);
    if (expectedValues.isEmpty()) {
        // Whenever no values are found, the code also reads -1 and the display text is empty.
        QCOMPARE(hotkey.getHotkeyActionCode("VKeyCode", index), -1);
        QVERIFY(hotkey.getHotkeyActionDisplayString(index).isEmpty());
    }
}

void TestBuiltInActions::fieldNamesByIdentifier_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QStringList>("expectedValues");
    // Rows expecting mac read the "_Mac"-suffixed fields: the presets, the knob hotkey and the
    // super hotkey preset. The two system identifiers read the plain fields.
    const QStringList mac{"⌘", "["};
    const QStringList plain{"⌃", "Z"};
    QTest::newRow("browser back preset") << "com.nevric.orvane.hotkey.browser.back" << mac;
    QTest::newRow("plain hotkey preset") << "com.nevric.orvane.hotkey" << mac;
    QTest::newRow("knob hotkey") << "com.talvex.orvane.knob.hotkey" << mac;
    QTest::newRow("super hotkey preset") << "com.nevric.orvane.super.hotkey.x" << mac;
    QTest::newRow("system hotkey") << kSystemHotkey << plain;
    QTest::newRow("system super hotkey") << "com.nevric.orvane.system.super.hotkey" << plain;
}

void TestBuiltInActions::fieldNamesByIdentifier()
{
    QFETCH(QString, uuid);
    QFETCH(QStringList, expectedValues);
    // One entry carries both sets: Command with "[" under the "_Mac" names, and Control with Z
    // under the plain names.
    QJsonObject both = entry({"KeyCmd"}, keys()->getValue("["), "_Mac");
    const QJsonObject plainFields = entry({"KeyCtrl"}, keys()->getValue("Z"));
    for (auto it = plainFields.begin(); it != plainFields.end(); ++it)
        both.insert(it.key(), it.value());
    const OVBuiltInActionSettings hotkey(uuid, coalesced({both}));

    QCOMPARE(hotkey.getHotkeyActionValues(0), values(expectedValues));
    // The display text always shows the plain fields.
    QCOMPARE(hotkey.getHotkeyActionDisplayString(0), QString("Ctrl+Z"));
}

void TestBuiltInActions::deviceKeyLists_data()
{
    QTest::addColumn<QStringList>("keyNames");
    // Each list pairs a byte with a flag that is true for modifiers. down is what
    // getHotkeyDeviceKeys returns, and up is what getHotkeyReleaseKeys makes of it.
    QTest::addColumn<DeviceKeys>("down");
    QTest::addColumn<DeviceKeys>("up");

    const unsigned char cmd = 0x08, shift = 0x02, a = 0x04;
    // Press adds each modifier to a running sum, 0x08 then 0x08 + 0x02 = 0x0A, and then sends A.
    // Release lists the modifier entries in reverse, 0x0A then 0x08, and keeps A last.
    QTest::newRow("Command, Shift, A")
        << QStringList{"⌘", "⇧", "A"}
        << DeviceKeys{{cmd, true}, {cmd + shift, true}, {a, false}}
        << DeviceKeys{{cmd + shift, true}, {cmd, true}, {a, false}};
    QTest::newRow("one value") << QStringList{"A"} << DeviceKeys{{a, false}}
                               << DeviceKeys{{a, false}};
    // A lone modifier gives one entry, the same for press and release.
    QTest::newRow("a modifier alone") << QStringList{"R⌘"} << DeviceKeys{{0x80, true}}
                                      << DeviceKeys{{0x80, true}};
    QTest::newRow("none") << QStringList{} << DeviceKeys{} << DeviceKeys{};
    // Each modifier adds the next bit, from 0x01 up to 0xFF. Release runs from 0x7F back down to
    // 0x01 and ends with 0xFF.
    QTest::newRow("all eight modifiers fill the byte")
        << QStringList{"⌃", "⇧", "⌥", "⌘", "R⌃", "R⇧", "R⌥", "R⌘"}
        << DeviceKeys{{0x01, true}, {0x03, true}, {0x07, true}, {0x0F, true},
                      {0x1F, true}, {0x3F, true}, {0x7F, true}, {0xFF, true}}
        << DeviceKeys{{0x7F, true}, {0x3F, true}, {0x1F, true}, {0x0F, true},
                      {0x07, true}, {0x03, true}, {0x01, true}, {0xFF, true}};
}

void TestBuiltInActions::deviceKeyLists()
{
    QFETCH(QStringList, keyNames);
    QFETCH(DeviceKeys, down);
    QFETCH(DeviceKeys, up);
    const DeviceKeys deviceKeys = OVBuiltInActionHelpers::getHotkeyDeviceKeys(values(keyNames));
    QCOMPARE(deviceKeys, down);
    QCOMPARE(OVBuiltInActionHelpers::getHotkeyReleaseKeys(deviceKeys), up);
}

void TestBuiltInActions::blankEntryHasNoKey()
{
    // The default entry yields no values, and the checks below fix its KeyModifiers number and
    // every flag in kFlags as false.
    const QJsonObject blank = OVBuiltInActionHelpers::defaultHotkeyEntry();
    const OVBuiltInActionSettings hotkey(kSystemHotkey, coalesced({blank}));
    QVERIFY(hotkey.getHotkeyActionValues(0).isEmpty());
    QCOMPARE(blank.value("KeyModifiers").toInt(), 65536);
    for (const QString &flag : kFlags)
        QCOMPARE(blank.value(flag), QJsonValue(false));
}

void TestBuiltInActions::families_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("family"); // "" for none
    // Each identifier belongs to one family at most. The plugin action belongs to none, so every
    // predicate must be false for it.
    QTest::newRow("system hotkey") << kSystemHotkey << "simulated";
    QTest::newRow("hotkey preset") << "com.nevric.orvane.hotkey.browser.back" << "simulated";
    QTest::newRow("knob hotkey") << "com.talvex.orvane.knob.hotkey" << "simulated";
    QTest::newRow("super hotkey") << "com.nevric.orvane.system.super.hotkey" << "device";
    QTest::newRow("super hotkey preset") << "com.nevric.orvane.super.hotkey.x" << "device";
    QTest::newRow("text") << "com.nevric.orvane.system.text" << "text";
    QTest::newRow("password") << "com.nevric.orvane.system.password" << "password";
    QTest::newRow("OBS record") << "com.nevric.orvane.obsstudio.record" << "obs";
    QTest::newRow("plugin action") << "com.example.action" << "";
}

void TestBuiltInActions::families()
{
    QFETCH(QString, uuid);
    QFETCH(QString, family);
    // The two super hotkey identifiers are device-typed, and the other hotkeys, including the knob
    // hotkey, are simulated.
    QCOMPARE(OVBuiltInActionHelpers::isSimulatedHotkeyAction(uuid), family == "simulated");
    QCOMPARE(OVBuiltInActionHelpers::isDeviceTypedHotkeyAction(uuid), family == "device");
    // A password is a text action that keeps its text in the keychain.
    QCOMPARE(OVBuiltInActionHelpers::isTextAction(uuid),
             family == "text" || family == "password");
    QCOMPARE(OVBuiltInActionHelpers::isPasswordAction(uuid), family == "password");
    QCOMPARE(OVBuiltInActionHelpers::isObsStudioAction(uuid), family == "obs");
}

QTEST_MAIN(TestBuiltInActions)
#include "tst_builtinactions.moc"
