// The hotkey panel and its recording from the keyboard or a key name, the
// touch-bar shortcut panel, and the include panel's arrow.
#include "propertypanel/ovpropertyinspectorwidget.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QtDebug>

#include "ovlibrary/system/hook.h"
#include "ovlibrary/system/hotkeykeyvaluehandler.h"
#include "actioneditors/hotkeyselectbutton.h"
#include "actioneditors/listenhotkeyinputbutton.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "core/ovcoreconfiguration.h"
#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "ovlibrary/system/utilitiesmac.h"

namespace {

// A recorded code that is not a key of the table.
constexpr unsigned int kIgnoredCode = 179;

#ifdef Q_OS_LINUX
// Keys are typed through XTest, which asks for no permission.
constexpr bool kHotkeysNeedPermission = false;
#else
// On every build except Linux, buildHotkeyPanel adds the accessibility hint and its settings
// button below the hotkey rows.
constexpr bool kHotkeysNeedPermission = true;
#endif

// Pairs a recorded code with the name of the boolean field that code toggles in a hotkey entry.
struct ModifierFlag
{
    unsigned int code;
    const char *field;
};

// Eight codes, a left and a right one for each of four modifiers. The field names are also the
// keys that defaultHotkeyEntry writes as false and storedHotkeyEntry reads back.
constexpr ModifierFlag kModifierFlags[] = {
    {55, "KeyCmd"},    {54, "RKeyCmd"},    {59, "KeyCtrl"},  {62, "RKeyCtrl"},
    {58, "KeyOption"}, {61, "RKeyOption"}, {56, "KeyShift"}, {60, "RKeyShift"},
};

// Linear search of the table. It returns null for every code not listed, and getKeyDownValue then
// takes that code as the hotkey's main key.
const ModifierFlag *modifierOf(unsigned int code)
{
    for (const ModifierFlag &flag : kModifierFlags) {
        if (flag.code == code)
            return &flag;
    }
    return nullptr;
}

QString watchingText()
{
    return LanguageUtilities::translated("WatchingForKeyInput", "正在观察按键输入...");
}

QString assignText()
{
    return LanguageUtilities::translated("GetHotkeyToolTips", "点击通过键盘输入进行分配");
}

// An exact string match on the controller. Only such slots show the two turn rows and use more
// than entry 0.
bool isKnob(OVActionCanvasLabel *key)
{
    return key->getController() == QLatin1String("Knob");
}

QJsonObject defaultHotkeyEntry()
{
    // A default entry has the fixed modifier value 65536 and -1 for all three key codes. All eight
    // modifier flags are set to false by the loop below.
    QJsonObject entry{{"KeyModifiers", 65536}, {"NativeCode", -1}, {"QTKeyCode", -1},
                      {"VKeyCode", -1}};
    for (const ModifierFlag &flag : kModifierFlags)
        entry.insert(QString::fromUtf8(flag.field), false);
    return entry;
}

// Three default entries with the stored ones copied over them by position.
QJsonArray threeHotkeyEntries(const QJsonObject &settings)
{
    // The result always has exactly three entries. If "Hotkeys" is missing or is not an array, all
    // three stay defaults. If one stored entry holds only "VKeyCode", entry 0 becomes the defaults
    // with that code copied in and entries 1 and 2 stay defaults. Stored entries past the third
    // are dropped.
    QJsonArray entries{defaultHotkeyEntry(), defaultHotkeyEntry(), defaultHotkeyEntry()};
    const QJsonArray stored = settings.value(QStringLiteral("Hotkeys")).toArray();
    for (qsizetype i = 0; i < qMin<qsizetype>(3, stored.size()); ++i) {
        // Starting each position from a fresh default lets a stored entry that lacks fields still
        // carry every field.
        QJsonObject entry = defaultHotkeyEntry();
        const QJsonObject storedEntry = stored.at(i).toObject();
        for (auto it = storedEntry.begin(); it != storedEntry.end(); ++it)
            entry.insert(it.key(), it.value());
        entries.replace(i, entry);
    }
    return entries;
}

// Entry `index` with its modifiers and key as the key slot reads them, so
// settings kept in the older flat form are carried over.
QJsonObject storedHotkeyEntry(OVActionCanvasLabel *key, int index)
{
    // `index` must be 0 to 2. The array always has three entries, so any of those is present.
    QJsonObject entry = threeHotkeyEntries(key->getSettings()).at(index).toObject();
    const OVBuiltInActionSettings settings = key->builtInSettings();
    for (const ModifierFlag &flag : kModifierFlags) {
        const QString field = QString::fromUtf8(flag.field);
        // The flags and the key code are taken from the builtInSettings accessors, so their values
        // replace whatever the array held for those fields.
        entry.insert(field, settings.getHotkeyActionModifierKey(field, index));
    }
    const QString code = QStringLiteral("VKeyCode");
    entry.insert(code, settings.getHotkeyActionCode(code, index));
    return entry;
}

} // namespace

// Rows are created in the order counterclockwise, clockwise, main. The main row's label starts
// empty because loadHotkeyPanel sets it to the press or hotkey wording for each slot shown.
void OVPropertyInspectorWidget::buildHotkeyPanel()
{
    m_hotkeyWidget = newPanel(QStringLiteral("hotkeyPanel"));
    const QString rotate = LanguageUtilities::translated("Rotate", "旋转");
    const QString colon = LanguageUtilities::instance(nullptr)->labelColon();
    addHotkeyRow(kCounterClockwiseRow, rotate + QStringLiteral(" CCW") + colon);
    addHotkeyRow(kClockwiseRow, rotate + QStringLiteral(" CW") + colon);
    addHotkeyRow(kMainRow, QString());
    if (kHotkeysNeedPermission)
        addAccessibilityRows();
}

void OVPropertyInspectorWidget::addAccessibilityRows()
{
    auto *hint = new QLabel(
        OVCoreConfiguration::getSoftwareName()
            + LanguageUtilities::translated("AccessibilityTips", "需要访问辅助功能才能正常使用热键功能。"),
        m_hotkeyWidget);
    hint->setWordWrap(true);
    hint->adjustSize();
    // The empty field label keeps the hint in the same column as the fields of the rows above it.
    addFieldRow(m_hotkeyWidget, QString())->addWidget(hint, 1);

    auto *accessibility
        = new QPushButton(LanguageUtilities::translated("Accessibility", "打开系统偏好设置"), m_hotkeyWidget);
    accessibility->setObjectName(QStringLiteral("accessibilityButtonHotkey"));
    accessibility->setFixedHeight(24);
    connect(accessibility, &QPushButton::clicked, this, [] { UtilitiesMac::openAccessibilityWidow(); });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch();
    buttonRow->addWidget(accessibility);
    // Like addFieldRow, this casts the panel's layout to a QBoxLayout, so it relies on newPanel
    // giving the panel that kind of layout.
    static_cast<QBoxLayout *>(m_hotkeyWidget->layout())->addLayout(buttonRow);
}

void OVPropertyInspectorWidget::addHotkeyRow(HotkeyRowIndex row, const QString &label)
{
    QHBoxLayout *layout = addFieldRow(m_hotkeyWidget, label);
    layout->setContentsMargins(0, 0, 0, 0);
    HotkeyRow &widgets = m_hotkeyRows[row];
    // itemAt(0) is the field label that addFieldRow has just inserted. qobject_cast gives null if
    // that item is not a QLabel.
    widgets.label = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
    widgets.record = new ListenHotKeyInputButton(m_hotkeyWidget);
    // Each record button gets the row number in its name. All choose buttons share a single name.
    widgets.record->setObjectName(QStringLiteral("recordHotkeyButton%1").arg(row));
    widgets.record->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    widgets.record->setFixedHeight(24);
    widgets.choose = new HotkeySelectButton(m_hotkeyWidget);
    widgets.choose->setObjectName(QStringLiteral("hotkeySelectButton"));
    layout->addWidget(widgets.record, 1);
    layout->addWidget(widgets.choose);
    // The three rows feed the same slots. Each slot recovers its row from sender() through
    // hotkeyRowOf.
    connect(widgets.record, &QPushButton::clicked, this,
            &OVPropertyInspectorWidget::listenForKeyInput);
    connect(widgets.record, &ListenHotKeyInputButton::listenHotKeyFocusOut, this,
            &OVPropertyInspectorWidget::listenForHotKeyFocusOut);
    connect(widgets.choose, &HotkeySelectButton::selectHotKey, this,
            &OVPropertyInspectorWidget::getHotKey);
}

void OVPropertyInspectorWidget::buildTouchBarPanel()
{
    m_touchBarWidget = newPanel(QStringLiteral("touchBarPanel"));
    m_touchBarShortcutLabel = new QLabel(m_touchBarWidget);
    m_touchBarShortcutLabel->setObjectName(QStringLiteral("touchBarShortcutLabel"));
    m_touchBarShortcutLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_touchBarShortcutLabel->setFixedHeight(24);
    addFieldRow(m_touchBarWidget, LanguageUtilities::translated("ShortcutKey_", "快捷键："))
        ->addWidget(m_touchBarShortcutLabel, 1);

    auto *hint
        = new QLabel(OVCoreConfiguration::getSoftwareName()
                         + LanguageUtilities::translated("AppleScriptsPermissions",
                                                         "需要使用AppleScripts才能使用完整的Touch Bar功能。"),
                     m_touchBarWidget);
    hint->setWordWrap(true);
    addFieldRow(m_touchBarWidget, QString())->addWidget(hint, 1);

    auto *keyboard
        = new QPushButton(LanguageUtilities::translated("KeyboardSetting", "打开键盘设置"), m_touchBarWidget);
    keyboard->setObjectName(QStringLiteral("keyboardButton"));
    keyboard->setFixedHeight(24);
    // The keyboard button only writes a log line when clicked.
    connect(keyboard, &QPushButton::clicked, this,
            [] { qInfo("Opening the keyboard settings is unsupported on this platform"); });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(keyboard);
    static_cast<QBoxLayout *>(m_touchBarWidget->layout())->addLayout(buttonRow);
}

void OVPropertyInspectorWidget::loadTouchBarPanel(const QString &shortcut)
{
    // The shortcut text is shown as given, with no lookup or formatting.
    m_touchBarShortcutLabel->setText(shortcut);
    m_touchBarWidget->show();
}

// A knob edits its turns and its press; any other slot one hotkey.
void OVPropertyInspectorWidget::loadHotkeyPanel(OVActionCanvasLabel *key)
{
    m_hotkeyWidget->show();
    const bool knob = isKnob(key);
    // The two turn rows are shown only for a knob.
    for (int row : {kCounterClockwiseRow, kClockwiseRow}) {
        m_hotkeyRows[row].label->setVisible(knob);
        m_hotkeyRows[row].record->setVisible(knob);
        m_hotkeyRows[row].choose->setVisible(knob);
    }
    m_hotkeyRows[kMainRow].label->setText(knob ? LanguageUtilities::translated("Press_", "按下：")
                                               : LanguageUtilities::translated("Hotkey_", "热键："));
    // For a knob, each row shows the entry that hotkeyEntryIndex maps it to. Any other slot
    // updates only the main row, which reads entry 0.
    for (int row = 0; row < kHotkeyRowCount; ++row) {
        if (!knob && row != kMainRow)
            continue;
        const int entryIndex = hotkeyEntryIndex(key, row);
        const QString text = key->getHotkeyActionDisplayString(entryIndex);
        // A slot with no hotkey shows the prompt to assign one by typing.
        m_hotkeyRows[row].record->setDisplayText(text.isEmpty() ? assignText() : text);
    }
}

// Returns -1 for a null widget or one that belongs to no row, for example when a slot is called
// directly and so has no sender.
int OVPropertyInspectorWidget::hotkeyRowOf(const QObject *widget) const
{
    for (int row = 0; row < kHotkeyRowCount; ++row) {
        if (widget && (m_hotkeyRows[row].record == widget || m_hotkeyRows[row].choose == widget))
            return row;
    }
    return -1;
}

int OVPropertyInspectorWidget::hotkeyEntryIndex(OVActionCanvasLabel *key, int row)
{
    // A row of -1 falls back to entry 0, even for a knob.
    return isKnob(key) && row >= 0 ? row : 0;
}

// The whole "Hotkeys" array is written back as three entries, so a shorter stored array is padded
// with defaults. "Coalesce" is set to true on every store.
void OVPropertyInspectorWidget::storeHotkeyEntry(OVActionCanvasLabel *key, int index,
                                                 const QJsonObject &entry)
{
    QJsonObject settings = key->getSettings();
    QJsonArray entries = threeHotkeyEntries(settings);
    entries.replace(index, entry);
    settings.insert(QStringLiteral("Coalesce"), true);
    settings.insert(QStringLiteral("Hotkeys"), entries);
    key->setSettings(settings);
}

// Removes every connection from each record button to this widget, including clicked and
// focus-out, so the rows no longer start or end recordings. The hook is switched off only while a
// recording button is set.
void OVPropertyInspectorWidget::releaseHotkeyRecording()
{
    for (const HotkeyRow &row : m_hotkeyRows)
        disconnect(row.record, nullptr, this, nullptr);
    if (m_recordingButton)
        Hook::instance()->disableHook();
}

// A click starts a recording: the entry is cleared at once and the button
// waits for keys.
void OVPropertyInspectorWidget::listenForKeyInput()
{
    Hook *hook = Hook::instance();
    // The keyboard hook is switched on only when a recording starts.
    if (!hook->isKeyboardHookEnabled())
        hook->enableKeyboardHook();
    const int row = hotkeyRowOf(sender());
    // The entry is reset before any key arrives, so a recording that ends with no key leaves the
    // hotkey empty.
    if (OVActionCanvasLabel *key = shownKey())
        key->resetHotkeyActionSettings(hotkeyEntryIndex(key, row));
    // An unknown sender leaves no recording button. Keys still go to entry 0, but no button text
    // changes.
    m_recordingButton = row >= 0 ? m_hotkeyRows[row].record : nullptr;
    if (m_recordingButton) {
        // The button takes focus so that leaving it emits listenHotKeyFocusOut, which ends the
        // recording.
        m_recordingButton->setFocus(Qt::OtherFocusReason);
        m_recordingButton->setDisplayText(watchingText());
    }
}

// A modifier flips its flag (it is reported at press and at release); any
// other key is the hotkey's key and ends the recording.
void OVPropertyInspectorWidget::getKeyDownValue(unsigned int code)
{
    if (code == kIgnoredCode)
        return;
    Hook *hook = Hook::instance();
    OVActionCanvasLabel *key = shownKey();
    // With no key shown, nothing is stored and the keyboard hook is left on.
    if (!key) {
        if (m_recordingButton)
            m_recordingButton->setDisplayText(watchingText());
        hook->disableMouseHook();
        return;
    }
    // When no recording button is set, hotkeyRowOf gives -1 and the code goes to entry 0.
    const int index = hotkeyEntryIndex(key, hotkeyRowOf(m_recordingButton));
    // The entry is read as the slot reports it, so each flag toggles from its current effective
    // value.
    QJsonObject entry = storedHotkeyEntry(key, index);
    const ModifierFlag *modifier = modifierOf(code);
    if (modifier) {
        const QString field = QString::fromUtf8(modifier->field);
        // A modifier is reported at press and again at release, so one pressed and released during
        // a recording flips twice and ends up false. One still held when the main key arrives
        // stays true.
        entry.insert(field, !entry.value(field).toBool());
    } else {
        entry.insert(QStringLiteral("VKeyCode"), static_cast<int>(code));
    }
    storeHotkeyEntry(key, index, entry);

    const QString shown = key->getHotkeyActionDisplayString(index);
    if (m_recordingButton)
        m_recordingButton->setDisplayText(shown.isEmpty() ? watchingText() : shown);
    hook->disableMouseHook();
    // A modifier keeps the hook on so the main key can follow. The first code that is not a
    // modifier ends the recording.
    if (!modifier)
        hook->disableHook();
}

// Releases need no handling, because modifier state is kept by toggling in getKeyDownValue.
void OVPropertyInspectorWidget::getKeyUpValue(unsigned int) {}

void OVPropertyInspectorWidget::getMousePressValue(unsigned int value)
{
    // A mouse code counts only while the keyboard hook is on. It then goes through the same table,
    // so a code equal to a modifier's toggles that flag.
    if (Hook::instance()->isKeyboardHookEnabled())
        getKeyDownValue(value);
}

void OVPropertyInspectorWidget::listenForHotKeyFocusOut()
{
    Hook *hook = Hook::instance();
    if (hook->isKeyboardHookEnabled())
        hook->disableHook();
    const int row = hotkeyRowOf(sender());
    // The button's tooltip is compared with the watching text. A button that already shows a
    // recorded key keeps it, and only one still waiting returns to the prompt.
    if (row >= 0 && m_hotkeyRows[row].record == sender()
        && m_hotkeyRows[row].record->toolTip() == watchingText())
        m_hotkeyRows[row].record->setDisplayText(assignText());
    // Clearing the recording button makes later key reports go to entry 0 and change no button
    // text.
    m_recordingButton = nullptr;
}

// A key picked by name keeps the entry's modifiers and becomes the title.
void OVPropertyInspectorWidget::getHotKey(const QString &name)
{
    OVActionCanvasLabel *key = shownKey();
    if (name.isEmpty() || !key)
        return;
    // For any slot other than a knob, the sender is ignored and the main row is used.
    const int row = isKnob(key) ? hotkeyRowOf(sender()) : kMainRow;
    const int index = hotkeyEntryIndex(key, row);
    const QString shown = HotkeyKeyValueHandler::shownName(name);
    // For a knob with an unknown sender the row is -1, so no button text changes but entry 0 is
    // still written.
    if (row >= 0)
        m_hotkeyRows[row].record->setDisplayText(shown);
    // Only the low eight bits of the handler's value are kept. For example, 0x141 stores 0x41.
    const int value = HotkeyKeyValueHandler::instance()->getValue(name) & 0xFF;
    // When the key is unchanged, only the button text is updated. No store, no title change and no
    // redraw happen.
    if (value == key->getHotkeyActionCode(QStringLiteral("VKeyCode"), index))
        return;
    QJsonObject entry = storedHotkeyEntry(key, index);
    entry.insert(QStringLiteral("VKeyCode"), value);
    storeHotkeyEntry(key, index, entry);
    key->setTitle(shown);
    // While a multi-action item is being edited, the new title is sent for that item instead of
    // redrawing the slot.
    if (m_multiActionConfigShown && m_currentMultiActionItemIndex != -1)
        emit sigMultiActionItemTitleChanged(shown, m_currentMultiActionItemIndex);
    else
        resendKeyImage(key);
}

void OVPropertyInspectorWidget::showDirWidget()
{
    OVActionCanvasLabel *key = shownKey();
    if (!key)
        return;
    const QString uuid = key->getActionUUID();
    // A folder action sends its action data so the folder opens, and then asks for the action
    // tips.
    if (uuid == OVBuiltInActions::kOpenChild) {
        emit key->doubleClickedFolderAction(key->getActionData());
        emit key->sigShowSelectActionTipsWidget();
    } else if (isMultiActionUUID(uuid)) {
        emit key->doubleClickedMultiAction();
    }
}
