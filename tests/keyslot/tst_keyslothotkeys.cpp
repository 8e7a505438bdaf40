// Hotkey settings of a key slot on a real page: the record whose entries
// the slot reads, its lookups as the classes that do them answer, and the
// reset of an entry. The lookups themselves are tst_builtinactions'.
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <memory>

#include "hotkeyfixture.h"
#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovbuiltinactionhelpers.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "testsupport.h"

using namespace HotkeyFixture;
using namespace KeySlotFixture;

namespace {

// What reset leaves in an entry: codes of -1, the KeyModifiers value, and every flag in kFlags set
// to false.
QJsonObject defaultEntry()
{
    QJsonObject object{{"KeyModifiers", 65536}, {"NativeCode", -1}, {"QTKeyCode", -1},
                       {"VKeyCode", -1}};
    for (const QString &flag : kFlags)
        object.insert(flag, false);
    return object;
}

// Wraps several entries as a coalesced list under "Hotkeys".
QJsonObject coalesced(const QJsonArray &entries)
{
    return QJsonObject{{"Coalesce", true}, {"Hotkeys", entries}};
}

// Settings are replaced after pluginAction builds the action with the context "hotkey-id".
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

    void itemReadsItsOwnSettings();
    void lookupsAnswerAsTheSettings_data();
    void lookupsAnswerAsTheSettings();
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
    // The plugin server is released in each cleanup, before the setup ends.
    OVPluginServer::release();
    m_setup.end();
}

// A placed slot whose action was stored through setSettings, so it is on disk.
std::unique_ptr<OVActionCanvasLabel> TestKeySlotHotkeys::slotWith(const QString &uuid,
                                                                  const QJsonObject &settings) const
{
    auto slot = m_setup.placedSlot();
    // Set with empty settings first, so the stored settings are exactly those written by
    // setSettings below.
    slot->setActionData(hotkeyAction(uuid, QJsonObject()));
    slot->setSettings(settings);
    return slot;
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

    // Selects which routine item builtInSettings() reads; -1 selects none, and the lookups come
    // back empty.
    slot->m_currentMultiActionItemIndex = 0;
    // The first item's entry reads as ⌘ and A and is displayed as "Super+A".
    QCOMPARE(slot->builtInSettings().getHotkeyActionValues(0), values({"⌘", "A"}));
    QCOMPARE(slot->builtInSettings().getHotkeyActionDisplayString(0), QString("Super+A"));
    slot->m_currentMultiActionItemIndex = 1;
    // The second item stores _Mac fields and is still read through the same lookup.
    QCOMPARE(slot->builtInSettings().getHotkeyActionValues(0), values({"⌘", "]"}));
    slot->m_currentMultiActionItemIndex = -1;
    QVERIFY(slot->builtInSettings().getHotkeyActionValues(0).isEmpty());
}

void TestKeySlotHotkeys::lookupsAnswerAsTheSettings_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QJsonObject>("settings");

    QTest::newRow("one entry") << kSystemHotkey
                               << entry({"KeyCmd", "KeyShift"}, value("A"));
    QTest::newRow("three entries")
        << kSystemHotkey
        << coalesced({entry({"KeyCtrl"}, value("B")), entry({"RKeyOption"}, value("C")),
                      entry({}, value("D"))});
    QTest::newRow("preset, _Mac fields")
        << "com.nevric.orvane.hotkey.browser.forward"
        << coalesced({entry({"KeyCmd"}, value("]"), "_Mac"), entry({"KeyShift"}, value("E"))});
    QTest::newRow("typed by the keypad")
        << "com.nevric.orvane.system.super.hotkey"
        << coalesced({entry({"RKeyShift"}, value("F")), entry({"KeyCtrl"}, value("G"))});
}

// Through the key, as the inspector and the runs call them: each answers
// what OVBuiltInActionSettings or OVBuiltInActionHelpers answer.
void TestKeySlotHotkeys::lookupsAnswerAsTheSettings()
{
    QFETCH(QString, uuid);
    QFETCH(QJsonObject, settings);
    auto slot = slotWith(uuid, settings);
    const OVBuiltInActionSettings expected(uuid, settings);
    // Makes sure the row yields a hotkey, so the comparisons below do not pass on empty answers
    // alone.
    QVERIFY(!expected.getHotkeyActionValues(0).isEmpty());

    // Every field name, both plain and with the _Mac suffix, is checked against both lookups.
    QStringList names{"VKeyCode", "VKeyCode_Mac"};
    for (const QString &flag : kFlags)
        names << flag << flag + "_Mac";
    // Indices up to 3 reach past the entries of every row, so out-of-range answers are compared
    // too.
    for (int index = 0; index <= 3; ++index) {
        QCOMPARE(slot->getHotkeyActionValues(index), expected.getHotkeyActionValues(index));
        QCOMPARE(slot->getHotkeyActionDisplayString(index),
                 expected.getHotkeyActionDisplayString(index));
        // The static forms must match the helpers given the same uuid and settings.
        QCOMPARE(OVActionCanvasLabel::getHotkeyActionValues(uuid, settings, index),
                 OVBuiltInActionHelpers::getHotkeyActionValues(uuid, settings, index));
        for (const QString &name : names) {
            QCOMPARE(slot->getHotkeyActionModifierKey(name, index),
                     expected.getHotkeyActionModifierKey(name, index));
            QCOMPARE(slot->getHotkeyActionCode(name, index), expected.getHotkeyActionCode(name, index));
            QCOMPARE(OVActionCanvasLabel::getMultiactionItemHotkeyActionModifierKey(settings, name, index),
                     OVBuiltInActionHelpers::getMultiactionItemHotkeyActionModifierKey(settings, name,
                                                                                       index));
            QCOMPARE(OVActionCanvasLabel::getMultiactionItemHotkeyActionCode(settings, name, index),
                     OVBuiltInActionHelpers::getMultiactionItemHotkeyActionCode(settings, name, index));
        }
    }
}

void TestKeySlotHotkeys::reset_data()
{
    QTest::addColumn<QString>("controller");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<bool>>("kept");

    // On a knob only the entry at the index returns to its default; index 3 lies past the three
    // entries and changes none.
    QTest::newRow("knob entry 1") << "Knob" << 1 << QList<bool>{true, false, true};
    QTest::newRow("knob entry 0") << "Knob" << 0 << QList<bool>{false, true, true};
    QTest::newRow("knob, index outside") << "Knob" << 3 << QList<bool>{true, true, true};
    // On a keypad all three entries reset, whatever the index.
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
    // The stored settings start with Coalesce false; reset saves Coalesce as true and keeps other
    // keys such as Other.
    settings.insert("Coalesce", false);
    settings.insert("Other", "stays");
    auto slot = slotWith(kSystemHotkey, settings);
    slot->setController(controller);

    slot->resetHotkeyActionSettings(index);

    // Read from the page on disk and compared with the slot's settings, so memory and disk agree.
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
