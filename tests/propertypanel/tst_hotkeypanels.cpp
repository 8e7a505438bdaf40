// The hotkey panel on a real key slot: a device view showing a page of the
// profile store, its device a headless virtual keypad that counts the key
// images it receives; the hook's reports arrive through the real hook
// object, and what the panel saves is read from the manifest. On a private
// X server, keys typed through XTest are recorded for real.
#include <QAction>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "ovlibrary/system/hook.h"
#include "actioneditors/hotkeyselectbutton.h"
#include "keyslotfixture.h"
#include "OVCommon/src/language/languageutilities.h"
#include "actioneditors/listenhotkeyinputbutton.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "core/ovcoreconfiguration.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "profiles/ovprofilemanager.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "ovlibrary/system/ovxtestconnection.h"
#include "testsupport.h"
#include "viewkeypad.h"
#include "testmain.h"
#include "xvfbserver.h"

namespace {

// Drives the hotkey panel of the property inspector against a key slot of a device view, then
// checks what reaches the hook, the buttons' tooltips, the profile manifest on disk and the
// virtual keypad's image count. HotkeyStage builds the view and inspector for each test and tears
// them down afterwards, in that order. The offscreen tests feed the hook's signals directly
// through report(). The X11 class types real keys over XTest into a focused window on Xvfb. kWait
// is the timeout in milliseconds for every QTest wait and retry below.
constexpr int kWait = 10000;
const QString kModel = QString::fromLatin1(KeySlotFixture::kModel);
const QString kPosition = QString::fromLatin1(KeySlotFixture::kPosition);
// Action identifier of the hotkey plugin; showKey uses it unless a test names another action.
const QString kHotkey = QStringLiteral("com.nevric.orvane.system.hotkey");
// Tooltip a record button shows while it waits for keys.
const QString kWatching = QStringLiteral("Observing keystrokes...");
// Tooltip of a record button whose entry holds no key.
const QString kAssign = QStringLiteral("Click To Assign Via Keyboard Input");

// A hotkey entry with no key or modifier set. Every saved entry must have exactly these keys,
// which verifyThreeEntries checks.
QJsonObject defaultEntry()
{
    return {{"KeyModifiers", 65536}, {"NativeCode", -1}, {"QTKeyCode", -1}, {"VKeyCode", -1},
            {"KeyCmd", false},       {"RKeyCmd", false}, {"KeyCtrl", false}, {"RKeyCtrl", false},
            {"KeyOption", false},    {"RKeyOption", false}, {"KeyShift", false},
            {"RKeyShift", false}};
}

// A default entry with `fields` set.
QJsonObject entryWith(const QJsonObject &fields)
{
    // Insert overwrites a default of the same name. A key that is not among the defaults is added,
    // and that would change the key set verifyThreeEntries compares.
    QJsonObject entry = defaultEntry();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        entry.insert(it.key(), it.value());
    return entry;
}

// Builds the settings form with three entries in the order counter-clockwise, clockwise, main. An
// omitted argument becomes a default entry. For example, hotkeys({{"KeyCmd", true}, {"VKeyCode",
// 0}}) gives a first entry with those two fields and two untouched defaults.
QJsonObject hotkeys(const QJsonObject &first, const QJsonObject &second = {},
                    const QJsonObject &third = {})
{
    return {{"Coalesce", true},
            {"Hotkeys", QJsonArray{entryWith(first), entryWith(second), entryWith(third)}}};
}

// What the hook reports for a key the way it reports it: modifiers by flags.
void report(unsigned int code)
{
    // Codes 54 to 62, except 57, go out as flags and anything else goes out as a key-down. In the
    // data below, 55 records as Super and 57 as CapsLock, which ends a recording like any ordinary
    // key.
    const bool modifier = code >= 54 && code <= 62 && code != 57;
    if (modifier)
        emit Hook::instance()->sendFlagsValue(int(code));
    else
        emit Hook::instance()->sendKeyDownValue(code);
}

// The event is sent straight to the widget, so it works offscreen without a real focus change.
void loseFocus(QWidget *widget)
{
    // Carries the FocusOut type, so the record button reacts as if the user had clicked elsewhere.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(widget, &focusOut);
}

} // namespace

// The panel on a key of a device view over a virtual keypad; shared by the
// offscreen tests and the run on X.
class HotkeyStage
{
public:
    bool start()
    {
        // ViewPages::stage fills the keypad, the view and the page for the model. On failure no
        // inspector is made, and init() fails the test.
        if (!ViewPages::stage(m_keypad, m_view, m_page, kModel))
            return false;
        m_inspector = std::make_unique<OVPropertyInspectorWidget>(nullptr);
        return true;
    }
    // Disables the hook so that no test leaves recording on for the next one. The inspector is
    // destroyed before the view, because it was shown a key that lives in the view. Then the
    // keypad stops, the profile store is released and the data folder is emptied.
    void stop()
    {
        Hook::instance()->disableHook();
        m_inspector.reset();
        m_view.reset();
        m_keypad.stop();
        OVProfileManager::release();
        TestSupport::clearDataFolder();
    }
    // Returns null when the view has no slot at kPosition, and every caller checks that. The
    // controller kind decides how many hotkey rows the panel shows.
    OVActionCanvasLabel *showKey(const QJsonObject &settings, const QString &kind = "Keypad",
                                 const QString &uuid = kHotkey)
    {
        OVActionCanvasLabel *key = ViewPages::slotAt(*m_view, kPosition);
        if (!key)
            return nullptr;
        key->setController(kind);
        key->setActionData(KeySlotFixture::pluginAction(uuid, QString(), settings));
        m_inspector->showActionPropertyInspectorWidget(key);
        // Reads the keypad's image count for this key and drops it. Tests later compare the count
        // against 0 or 1 after their own actions.
        keyImages(key);
        return key;
    }
    int keyImages(const OVActionCanvasLabel *key)
    {
        return m_keypad.keyImages(m_view->getCurrentDevice(), key->getLocation());
    }
    // Reads the manifest from disk on every call, so only what the panel has saved is seen. A
    // missing action or field comes back as an empty object.
    QJsonObject savedAction() const
    {
        return TestSupport::readManifest(m_page.profilePath)
            .value("Actions").toObject().value(kPosition).toObject();
    }
    QJsonObject savedSettings() const { return savedAction().value("Settings").toObject(); }
    QJsonObject savedEntry(int index) const
    {
        // An index beyond the array yields an empty object, which no entry built by entryWith
        // equals.
        return savedSettings().value("Hotkeys").toArray().at(index).toObject();
    }
    // Row is the number in the button's object name: 0 counter-clockwise, 1 clockwise, 2 main.
    ListenHotKeyInputButton *record(int row) const
    {
        return m_inspector->findChild<ListenHotKeyInputButton *>(
            QStringLiteral("recordHotkeyButton%1").arg(row));
    }
    HotkeySelectButton *chooser(int row) const
    {
        // Indexes all choosers by creation order. value() gives null for a row that does not
        // exist.
        return m_inspector->findChildren<HotkeySelectButton *>("hotkeySelectButton").value(row);
    }
    // Picks `name` in the key-name menu of `row` as a user would.
    bool pick(int row, const QString &name) const
    {
        // Breadth-first search through the menu. Each submenu's actions are appended to the list
        // being walked, so an index loop is used and nested names are reached after the top level.
        HotkeySelectButton *button = chooser(row);
        // resetMenu runs first so the menu holds its entries before they are searched.
        button->resetMenu();
        QList<QAction *> entries = button->keyMenu()->actions();
        for (int i = 0; i < entries.size(); ++i) {
            if (QMenu *submenu = entries.at(i)->menu())
                entries += submenu->actions();
            else if (entries.at(i)->text() == name && entries.at(i)->isEnabled()) {
                entries.at(i)->trigger();
                return true;
            }
        }
        return false;
    }
    OVPropertyInspectorWidget *inspector() const { return m_inspector.get(); }

private:
    ViewKeypad m_keypad;
    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    std::unique_ptr<OVPropertyInspectorWidget> m_inspector;
    ProfileData m_page;
};

class TestHotkeyPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadingShowsTheStoredHotkeys_data();
    void loadingShowsTheStoredHotkeys();
    void recording_data();
    void recording();
    void recordingWithoutAKeyOnlyShows();
    void mousePressCountsOnlyWhileRecording();
    void leavingTheButton_data();
    void leavingTheButton();
    void choosingAKeyByName_data();
    void choosingAKeyByName();
    void choosingTheStoredKeyWritesNothing();
    void includeArrowOpensWhatTheKeyHolds_data();
    void includeArrowOpensWhatTheKeyHolds();
    void settingsButtonsOnlyLog_data();
    void settingsButtonsOnlyLog();
    void hotkeyPanelAsksForNoPermission();
    void recordsFromTheKeyboardOnX11();

private:
    // "Hotkeys" holds three complete entries and "Coalesce" is on.
    void verifyThreeEntries();

    // One stage per class. init() starts it and cleanup() stops it around each test function.
    HotkeyStage m_stage;
};

// A private home and the English texts, for both test classes.
bool prepareHomeInEnglish()
{
    // Fails outside ctest, where no private home is set up.
    if (!TestSupport::initTestHome())
        return false;
    // The texts compared below, such as kAssign, kWatching and the key names, are the English
    // ones.
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
    return true;
}

void TestHotkeyPanels::initTestCase()
{
    QVERIFY2(prepareHomeInEnglish(), "run through ctest (private home)");
}

void TestHotkeyPanels::init()
{
    QVERIFY(m_stage.start());
}

void TestHotkeyPanels::cleanup()
{
    m_stage.stop();
}

// Must come after the panel has saved. A missing "Hotkeys" array gives size 0 and fails.
void TestHotkeyPanels::verifyThreeEntries()
{
    const QJsonObject settings = m_stage.savedSettings();
    QCOMPARE(settings.value("Coalesce").toBool(), true);
    const QJsonArray entries = settings.value("Hotkeys").toArray();
    QCOMPARE(entries.size(), 3);
    for (const QJsonValue &entry : entries) {
        // Each entry keeps its non-flag defaults, and only the flags and VKeyCode may differ.
        QCOMPARE(entry.toObject().value("KeyModifiers").toInt(), 65536);
        QCOMPARE(entry.toObject().value("NativeCode").toInt(), -1);
        QCOMPARE(entry.toObject().value("QTKeyCode").toInt(), -1);
        QCOMPARE(entry.toObject().keys(), defaultEntry().keys());
    }
}

void TestHotkeyPanels::loadingShowsTheStoredHotkeys_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("mainLabel");
    // Counter-clockwise, clockwise, main; empty for a hidden row.
    QTest::addColumn<QStringList>("texts");
    // A keypad shows only the main row. Its stored VKeyCode 0 with KeyCmd reads as "Super+A".
    QTest::newRow("key") << "Keypad" << hotkeys({{"KeyCmd", true}, {"VKeyCode", 0}}) << "Hotkey:"
                         << QStringList{"", "", "Super+A"};
    // With empty settings the main row shows the unassigned text.
    QTest::newRow("key without hotkey") << "Keypad" << QJsonObject() << "Hotkey:"
                                        << QStringList{"", "", kAssign};
    // Settings without a "Hotkeys" array still load into the main row, here as "Shift+B".
    QTest::newRow("older flat settings") << "Keypad"
                                         << QJsonObject{{"KeyShift", true}, {"VKeyCode", 11}}
                                         << "Hotkey:" << QStringList{"", "", "Shift+B"};
    // A knob shows all three rows with a different main label. The empty second entry shows
    // kAssign, and right option with VKeyCode 8 shows "Right Alt+C".
    QTest::newRow("knob") << "Knob"
                          << hotkeys({{"KeyCtrl", true}, {"VKeyCode", 11}}, {},
                                     {{"RKeyOption", true}, {"VKeyCode", 8}})
                          << "Press:" << QStringList{"Ctrl+B", kAssign, "Right Alt+C"};
}

void TestHotkeyPanels::loadingShowsTheStoredHotkeys()
{
    QFETCH(QString, kind);
    QFETCH(QJsonObject, settings);
    QFETCH(QString, mainLabel);
    QFETCH(QStringList, texts);
    QVERIFY(m_stage.showKey(settings, kind));
    QWidget *panel = m_stage.inspector()->findChild<QWidget *>("hotkeyPanel");
    // isVisibleTo is relative to the inspector, which is never shown in these offscreen tests.
    QVERIFY(panel->isVisibleTo(m_stage.inspector()));
    for (int row = 0; row < 3; ++row) {
        ListenHotKeyInputButton *button = m_stage.record(row);
        // The expected text list also encodes visibility: an empty string means the row is hidden.
        QCOMPARE(button->isVisibleTo(m_stage.inspector()), !texts.at(row).isEmpty());
        QCOMPARE(m_stage.chooser(row)->isVisibleTo(m_stage.inspector()), !texts.at(row).isEmpty());
        if (!texts.at(row).isEmpty())
            QCOMPARE(button->toolTip(), texts.at(row));
    }
    QStringList labels;
    for (const QLabel *label : panel->findChildren<QLabel *>())
        labels.append(label->text());
    QVERIFY2(labels.contains(mainLabel), qPrintable(labels.join('|')));
    // Loading stores nothing.
    QCOMPARE(m_stage.savedSettings(), settings);
}

void TestHotkeyPanels::recording_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<QJsonObject>("stored");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("stillRecording");
    // Every entry in stored differs from the default, so a cleared or untouched entry is easy to
    // tell apart.
    const QJsonObject stored = hotkeys({{"KeyCtrl", true}, {"VKeyCode", 3}},
                                       {{"VKeyCode", 12}}, {{"KeyShift", true}, {"VKeyCode", 13}});
    QTest::newRow("left command then A")
        << "Keypad" << 2 << stored << QList<int>{55, 0}
        << QJsonObject{{"KeyCmd", true}, {"VKeyCode", 0}} << "Super+A" << false;
    QTest::newRow("control, option, K")
        << "Keypad" << 2 << stored << QList<int>{59, 58, 40}
        << QJsonObject{{"KeyCtrl", true}, {"KeyOption", true}, {"VKeyCode", 40}} << "Ctrl+Alt+K"
        << false;
    // A lone modifier is saved and shown, but recording keeps going until a non-modifier arrives.
    QTest::newRow("right option pressed")
        << "Keypad" << 2 << stored << QList<int>{61} << QJsonObject{{"RKeyOption", true}}
        << "Right Alt" << true;
    // A second report of the same modifier takes it back off: the entry returns to the default and
    // the tooltip to kWatching.
    QTest::newRow("right option pressed and released")
        << "Keypad" << 2 << stored << QList<int>{61, 61} << QJsonObject() << kWatching << true;
    QTest::newRow("caps lock ends it") << "Keypad" << 2 << stored << QList<int>{57}
                                       << QJsonObject{{"VKeyCode", 57}} << "CapsLock" << false;
    QTest::newRow("code 179 ignored") << "Keypad" << 2 << stored << QList<int>{179}
                                      << QJsonObject() << kWatching << true;
    // Modifiers pressed in any order are shown in a fixed order: Ctrl, Alt, Shift, Super, each
    // left before right.
    QTest::newRow("all modifiers listed in order")
        << "Keypad" << 2 << QJsonObject() << QList<int>{56, 60, 58, 61, 59, 62, 54, 55, 29}
        << QJsonObject{{"KeyShift", true}, {"RKeyShift", true}, {"KeyOption", true},
                       {"RKeyOption", true}, {"KeyCtrl", true}, {"RKeyCtrl", true},
                       {"KeyCmd", true}, {"RKeyCmd", true}, {"VKeyCode", 29}}
        << "Ctrl+Right Ctrl+Alt+Right Alt+Shift+Right Shift+Super+Right Super+0" << false;
    QTest::newRow("knob clockwise") << "Knob" << 1 << stored << QList<int>{56, 1}
                                    << QJsonObject{{"KeyShift", true}, {"VKeyCode", 1}} << "Shift+S"
                                    << false;
    // One non-modifier code with no flags ends the recording on the counter-clockwise row.
    QTest::newRow("knob counter-clockwise") << "Knob" << 0 << stored << QList<int>{122}
                                            << QJsonObject{{"VKeyCode", 122}} << "F1" << false;
}

// A click clears the button's entry at once; each report then updates the
// stored entry and the button.
void TestHotkeyPanels::recording()
{
    QFETCH(QString, kind);
    QFETCH(int, row);
    QFETCH(QJsonObject, stored);
    QFETCH(QList<int>, codes);
    QFETCH(QJsonObject, fields);
    QFETCH(QString, shown);
    QFETCH(bool, stillRecording);
    OVActionCanvasLabel *key = m_stage.showKey(stored, kind);
    QVERIFY(key);
    // A keypad's main row (row 2) saves into entry 0. A knob's row n saves into entry n, so "knob
    // clockwise" writes entry 1.
    const int index = kind == "Knob" ? row : 0;
    const QJsonArray before = stored.value("Hotkeys").toArray();

    m_stage.record(row)->click();
    // The click alone must switch the hook on.
    QVERIFY(Hook::instance()->isKeyboardHookEnabled());
    QCOMPARE(m_stage.record(row)->toolTip(), kWatching);
    // The entry is already reset to the default before any key arrives.
    QCOMPARE(m_stage.savedEntry(index), defaultEntry());
    for (int code : codes)
        report(unsigned(code));

    QCOMPARE(m_stage.savedEntry(index), entryWith(fields));
    QCOMPARE(m_stage.record(row)->toolTip(), shown);
    QCOMPARE(Hook::instance()->isKeyboardHookEnabled(), stillRecording);
    // Recording uses only the keyboard hook.
    QVERIFY(!Hook::instance()->isMouseHookEnabled());
    verifyThreeEntries();
    if (kind == "Knob") {
        // For a knob, the two rows not being recorded keep their stored entries.
        for (int other = 0; other < 3; ++other) {
            if (other != index)
                QCOMPARE(m_stage.savedEntry(other), before.at(other).toObject());
        }
    }
    // Nothing is redrawn or sent while recording.
    QCOMPARE(m_stage.keyImages(key), 0);
}

// Without a key in the inspector a report only tells the button to wait.
void TestHotkeyPanels::recordingWithoutAKeyOnlyShows()
{
    QVERIFY(m_stage.showKey({}));
    // Replaces the key in the inspector with the selection tips, so the record button no longer
    // has a key behind it.
    m_stage.inspector()->showSelectActionTipsWidget();
    m_stage.record(2)->click();
    // Turned on by hand so the check below can show that a report switches it off.
    Hook::instance()->enableMouseHook();
    report(0);
    QCOMPARE(m_stage.record(2)->toolTip(), kWatching);
    QVERIFY(Hook::instance()->isKeyboardHookEnabled());
    QVERIFY(!Hook::instance()->isMouseHookEnabled());
    // Nothing is saved: the settings stay as empty as they were loaded.
    QCOMPARE(m_stage.savedSettings(), QJsonObject());
}

void TestHotkeyPanels::mousePressCountsOnlyWhileRecording()
{
    QVERIFY(m_stage.showKey({}));
    // Before any record click, a mouse press changes nothing.
    emit Hook::instance()->sendMousePressValue(11);
    QCOMPARE(m_stage.savedSettings(), QJsonObject());

    m_stage.record(2)->click();
    emit Hook::instance()->sendMousePressValue(11);
    // While recording, the press value is saved as the entry's VKeyCode, with no modifiers.
    QCOMPARE(m_stage.savedEntry(0), entryWith({{"VKeyCode", 11}}));
}

void TestHotkeyPanels::leavingTheButton_data()
{
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("shown");
    // Leaving with nothing recorded shows the unassigned text again.
    QTest::newRow("nothing recorded") << QList<int>() << kAssign;
    // A held modifier stays as the result when focus is lost.
    QTest::newRow("modifier held") << QList<int>{58} << "Alt";
    QTest::newRow("completed") << QList<int>{55, 0} << "Super+A";
}

void TestHotkeyPanels::leavingTheButton()
{
    QFETCH(QList<int>, codes);
    QFETCH(QString, shown);
    QVERIFY(m_stage.showKey({}));
    m_stage.record(2)->click();
    for (int code : codes)
        report(unsigned(code));
    // Loss of focus ends recording and turns the keyboard hook off.
    loseFocus(m_stage.record(2));
    QCOMPARE(m_stage.record(2)->toolTip(), shown);
    QVERIFY(!Hook::instance()->isKeyboardHookEnabled());
    // The button no longer records: a later report changes no button.
    report(11);
    QCOMPARE(m_stage.record(2)->toolTip(), shown);
}

void TestHotkeyPanels::choosingAKeyByName_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("multiActionItem");
    QTest::addColumn<QJsonObject>("fields");
    // Every row starts from the same held entry. Picking a name replaces only VKeyCode and keeps
    // KeyCtrl and RKeyCmd.
    QTest::newRow("letter keeps the modifiers")
        << "Keypad" << 2 << "B" << false << QJsonObject{{"KeyCtrl", true}, {"RKeyCmd", true}, {"VKeyCode", 11}};
    QTest::newRow("modifier name is a key")
        << "Keypad" << 2 << "Shift" << false << QJsonObject{{"KeyCtrl", true}, {"RKeyCmd", true}, {"VKeyCode", 56}};
    // Shown and titled as Linux names it; the value stays the Command key's.
    QTest::newRow("right Super") << "Keypad" << 2 << "Right Super" << false
                                 << QJsonObject{{"KeyCtrl", true}, {"RKeyCmd", true}, {"VKeyCode", 54}};
    QTest::newRow("numeric pad") << "Keypad" << 2 << "NumPad Enter" << false
                                 << QJsonObject{{"KeyCtrl", true}, {"RKeyCmd", true}, {"VKeyCode", 76}};
    QTest::newRow("knob clockwise") << "Knob" << 1 << "F20" << false
                                    << QJsonObject{{"KeyCtrl", true}, {"RKeyCmd", true}, {"VKeyCode", 90}};
    // With an item of a multi-action open, the title change goes out as a signal instead of a
    // redraw.
    QTest::newRow("multi-action item") << "Keypad" << 2 << "=" << true
                                       << QJsonObject{{"KeyCtrl", true}, {"RKeyCmd", true}, {"VKeyCode", 24}};
}

// The name's value goes into the row's entry and becomes the title; a
// key is redrawn and sent, an item's row is told instead.
void TestHotkeyPanels::choosingAKeyByName()
{
    QFETCH(QString, kind);
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(bool, multiActionItem);
    QFETCH(QJsonObject, fields);
    // KeyCtrl with RKeyCmd gives the entries a modifier pair that the pick must preserve.
    const QJsonObject held{{"KeyCtrl", true}, {"RKeyCmd", true}, {"VKeyCode", 0}};
    const QJsonObject stored = hotkeys(held, held, held);
    OVActionCanvasLabel *key = m_stage.showKey(stored, kind);
    QVERIFY(key);
    // Both fields are set directly to put the inspector into or out of the multi-action item
    // state. Index 2 is what the signal must then carry.
    m_stage.inspector()->m_multiActionConfigShown = multiActionItem;
    m_stage.inspector()->m_currentMultiActionItemIndex = multiActionItem ? 2 : -1;
    QSignalSpy itemTitles(m_stage.inspector(), &OVPropertyInspectorWidget::sigMultiActionItemTitleChanged);

    QVERIFY(m_stage.pick(row, name));

    const int index = kind == "Knob" ? row : 0;
    for (int entry = 0; entry < 3; ++entry)
        QCOMPARE(m_stage.savedEntry(entry), entryWith(entry == index ? fields : held));
    verifyThreeEntries();
    QCOMPARE(m_stage.record(row)->toolTip(), name);
    // The chosen name also becomes the first state's title in the manifest.
    QCOMPARE(m_stage.savedAction().value("States").toArray().first().toObject().value("Title").toString(),
             name);
    QCOMPARE(itemTitles.count(), multiActionItem ? 1 : 0);
    if (multiActionItem)
        QCOMPARE(itemTitles.first(), (QVariantList{name, 2}));
    // A plain key is redrawn and sent once. A multi-action item sends no image.
    QCOMPARE(m_stage.keyImages(key), multiActionItem ? 0 : 1);
}

void TestHotkeyPanels::choosingTheStoredKeyWritesNothing()
{
    // The stored entry already holds VKeyCode 0 with KeyCmd, and picking "A" selects that same
    // key.
    OVActionCanvasLabel *key = m_stage.showKey(hotkeys({{"KeyCmd", true}, {"VKeyCode", 0}}));
    QVERIFY(key);
    const QJsonObject before = m_stage.savedAction();
    QVERIFY(m_stage.pick(2, "A"));
    // The manifest is left byte-for-byte the same and no image is sent, although the tooltip drops
    // to "A".
    QCOMPARE(m_stage.savedAction(), before);
    QCOMPARE(m_stage.record(2)->toolTip(), QString("A"));
    QCOMPARE(m_stage.keyImages(key), 0);
}

void TestHotkeyPanels::includeArrowOpensWhatTheKeyHolds_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("selectHints");
    QTest::addColumn<int>("multiActions");
    // A folder key emits both the folder signal and the select-tips signal once.
    QTest::newRow("folder") << "com.nevric.orvane.profile.openchild" << 1 << 1 << 0;
    QTest::newRow("routine") << "com.nevric.orvane.multiactions.routine" << 0 << 0 << 1;
    QTest::newRow("random") << "com.nevric.orvane.multiactions.random" << 0 << 0 << 1;
}

void TestHotkeyPanels::includeArrowOpensWhatTheKeyHolds()
{
    QFETCH(QString, uuid);
    QFETCH(int, folders);
    QFETCH(int, selectHints);
    QFETCH(int, multiActions);
    OVActionCanvasLabel *key = m_stage.showKey({}, "Keypad", uuid);
    QVERIFY(key);
    // ActionData is no meta type, so the folder signal is counted by hand.
    int folderOpened = 0;
    // Context object for the connection: the lambda is disconnected when it leaves scope, before
    // folderOpened does.
    QObject listening;
    connect(key, &OVActionCanvasLabel::doubleClickedFolderAction, &listening,
            [&folderOpened] { ++folderOpened; });
    QSignalSpy selectHint(key, &OVActionCanvasLabel::sigShowSelectActionTipsWidget);
    QSignalSpy multiActionOpened(key, &OVActionCanvasLabel::doubleClickedMultiAction);
    // The arrow must be visible for the action kind, or the test fails before clicking.
    auto *arrow = m_stage.inspector()->findChild<QPushButton *>("dirButton");
    QVERIFY(arrow->isVisibleTo(m_stage.inspector()));
    arrow->click();
    QCOMPARE(folderOpened, folders);
    QCOMPARE(selectHint.count(), selectHints);
    QCOMPARE(multiActionOpened.count(), multiActions);
}

void TestHotkeyPanels::settingsButtonsOnlyLog_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("logged");
    // The keyboard settings button of the screen-lock action.
    QTest::newRow("keyboard") << "com.nevric.orvane.touchbar.screenlock" << "keyboardButton"
                              << "Opening the keyboard settings is unsupported on this platform";
}

// Linux has no such settings window to open: one log line says so.
void TestHotkeyPanels::settingsButtonsOnlyLog()
{
    QFETCH(QString, uuid);
    QFETCH(QString, button);
    QFETCH(QString, logged);
    QVERIFY(m_stage.showKey({}, "Keypad", uuid));
    auto *settingsButton = m_stage.inspector()->findChild<QPushButton *>(button);
    QVERIFY(settingsButton->isVisibleTo(m_stage.inspector()));
    // The test fails if this info message is not logged by the click.
    QTest::ignoreMessage(QtInfoMsg, qPrintable(logged));
    settingsButton->click();
}

// Keys are typed through XTest, which needs no accessibility permission:
// the panel neither claims one is needed nor offers to open its settings.
void TestHotkeyPanels::hotkeyPanelAsksForNoPermission()
{
    QVERIFY(m_stage.showKey({}, "Keypad", kHotkey));
    QWidget *panel = m_stage.inspector()->findChild<QWidget *>("hotkeyPanel");
    QVERIFY(panel->isVisibleTo(m_stage.inspector()));
    // No accessibility button is created in the panel, and no label mentions accessibility.
    QVERIFY(!panel->findChild<QPushButton *>("accessibilityButtonHotkey"));
    for (const QLabel *label : panel->findChildren<QLabel *>())
        QVERIFY2(!label->text().contains("Accessibility"), qPrintable(label->text()));
}

void TestHotkeyPanels::recordsFromTheKeyboardOnX11()
{
    // Reruns this binary's X11 class under Xvfb, or skips when that is not possible.
    OV_RERUN_ON_XVFB_OR_SKIP();
}

// Xlib's macros (KeyPress, FocusOut, ...) would clash with Qt's names above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// Runs on Xvfb with platform "xcb": keys go through the X server to the
// focused window.
class TestHotkeyPanelsOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void superAndARecordCommandA();
    void keysOfAnotherClientAreNotSeen();

private:
    // Shows the inspector in a focused window, a hotkey key in it, and
    // clicks the main record button.
    void startRecording();

    HotkeyStage m_stage;
    std::unique_ptr<OVXTestConnection> m_keyboard;
};

void TestHotkeyPanelsOnX11::initTestCase()
{
    QVERIFY2(prepareHomeInEnglish(), "run through ctest (private home)");
    // One XTest connection serves all tests of the class. open() may return null, which fails
    // here.
    m_keyboard.reset(OVXTestConnection::open());
    QVERIFY(m_keyboard);
}

void TestHotkeyPanelsOnX11::init()
{
    QVERIFY(m_stage.start());
}

void TestHotkeyPanelsOnX11::cleanup()
{
    m_stage.stop();
}

void TestHotkeyPanelsOnX11::startRecording()
{
    // Row 2's stored Ctrl+3 entry is overwritten once the click clears it.
    QVERIFY(m_stage.showKey(hotkeys({{"KeyCtrl", true}, {"VKeyCode", 3}})));
    OVPropertyInspectorWidget *inspector = m_stage.inspector();
    // The window must be shown and active so the X server delivers the typed keys to it.
    inspector->resize(700, 400);
    inspector->show();
    inspector->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(inspector, kWait));
    m_stage.record(2)->click();
    // The focus arrives asynchronously through the X server, so it is polled instead of checked
    // once.
    QTRY_VERIFY_WITH_TIMEOUT(m_stage.record(2)->hasFocus(), kWait);
}

void TestHotkeyPanelsOnX11::superAndARecordCommandA()
{
    startRecording();
    // Press Super, press and release a, then release Super, the order a user types it in.
    m_keyboard->key(XK_Super_L, true);
    m_keyboard->key(XK_a, true);
    m_keyboard->key(XK_a, false);
    m_keyboard->key(XK_Super_L, false);
    // Flushes the fake key events to the server before waiting.
    m_keyboard->sync();

    QTRY_COMPARE_WITH_TIMEOUT(m_stage.record(2)->toolTip(), QString("Super+A"), kWait);
    // Super is saved as KeyCmd, and a lowercase a gives VKeyCode 0, as in the offscreen row.
    QCOMPARE(m_stage.savedEntry(0), entryWith({{"KeyCmd", true}, {"VKeyCode", 0}}));
    // The completed key ends recording and switches the hook off.
    QVERIFY(!Hook::instance()->isKeyboardHookEnabled());
}

// Another X client has the keyboard focus: what is typed there is never
// seen, even with the keyboard hook on.
void TestHotkeyPanelsOnX11::keysOfAnotherClientAreNotSeen()
{
    startRecording();
    // A second client on the same display, which steals the focus from the inspector.
    Display *other = XOpenDisplay(nullptr);
    QVERIFY(other);
    const auto closeOther = qScopeGuard([other] { XCloseDisplay(other); });
    const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 200, 200,
                                              0, 0, 0);
    XSelectInput(other, window, KeyPressMask);
    // No window manager: the window is viewable once the server has mapped it.
    XMapRaised(other, window);
    XSync(other, False);
    // With no window manager present, this client sets the focus itself.
    XSetInputFocus(other, window, RevertToParent, CurrentTime);
    XSync(other, False);
    // Losing the focus ends the recording; the hook is put back on by hand.
    QTRY_VERIFY_WITH_TIMEOUT(!m_stage.record(2)->hasFocus(), kWait);
    QVERIFY(!Hook::instance()->isKeyboardHookEnabled());
    // Turned back on after the focus loss, so a miss below shows the keys were not delivered here
    // rather than that the hook was off.
    Hook::instance()->enableKeyboardHook();
    QSignalSpy downs(Hook::instance(), &Hook::sendKeyDownValue);
    QSignalSpy flags(Hook::instance(), &Hook::sendFlagsValue);

    m_keyboard->key(XK_Super_L, true);
    m_keyboard->key(XK_b, true);
    m_keyboard->key(XK_b, false);
    m_keyboard->key(XK_Super_L, false);
    m_keyboard->sync();

    // The other client got the keys ...
    QList<int> seenThere;
    // Drains this window's queued key presses into seenThere, which grows across retries, so the
    // comparison sees everything received so far. Index 0 gives the unshifted keysym.
    const auto keysThere = [&] {
        XEvent event;
        while (XPending(other) > 0 && XCheckWindowEvent(other, window, KeyPressMask, &event))
            seenThere.append(int(XLookupKeysym(&event.xkey, 0)));
        return seenThere;
    };
    QTRY_COMPARE_WITH_TIMEOUT(keysThere(), (QList<int>{XK_Super_L, XK_b}), kWait);
    // ... and this program saw none of them: a key typed into its window
    // afterwards is the first and only one reported.
    XSetInputFocus(other, Window(m_stage.inspector()->winId()), RevertToParent, CurrentTime);
    XSync(other, False);
    m_keyboard->key(XK_c, true);
    m_keyboard->key(XK_c, false);
    m_keyboard->sync();
    QTRY_COMPARE_WITH_TIMEOUT(downs.count(), 1, kWait);
    // Exactly one key-down is reported, with value 8 and no flags, so neither Super nor b from
    // before was seen. The knob row earlier shows VKeyCode 8 as C.
    QCOMPARE(downs.first().first().toUInt(), 8u);
    QCOMPARE(flags.count(), 0);
}

// Names both classes. recordsFromTheKeyboardOnX11 in the offscreen class defers to the X11 class
// through this macro.
OV_TEST_MAIN_WITH_X11_RERUN(TestHotkeyPanels, TestHotkeyPanelsOnX11)

#include "tst_hotkeypanels.moc"
