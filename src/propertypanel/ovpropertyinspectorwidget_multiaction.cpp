// Multi-action editing: while the editor is open, the inspector shows the
// multi-action's summary or the item selected in the editor. The key slot's
// item index makes every accessor the panels use address that item.
#include "propertypanel/ovpropertyinspectorwidget.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextEdit>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"
#include "actioneditors/ovmultiactiondelaysconfigwidget.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"

using namespace OVBuiltInActions;

namespace {

// The delay of a delay item that has none stored. It is written into the item the first time the
// item is shown.
constexpr int kDefaultItemDelay = 1000;
// The press-to-release value used when "Delay1" is absent.
constexpr int kDefaultPressToRelease = 1;
// The between-actions value used when "Delay2" is absent.
constexpr int kDefaultBetweenActions = 100;

// Items open no folder, page or profile of their own.
bool isNavigation(const QString &uuid)
{
    // The list is built once. A match makes showNativeItemPanel return false, so the item falls
    // through to the plugin inspector.
    static const QStringList names{kBackToParent, kOpenChild,  kRotateProfile, kPreviousPage,
                                   kNextPage,     kChangePage, kGotoPage,      kPageIndicator};
    return names.contains(uuid);
}

int storedDelay(const QJsonObject &delays, const char *name, int missing)
{
    // QJsonValue::toInt gives `missing` both when the key is absent and when its value is not a
    // number.
    return delays.value(QLatin1String(name)).toInt(missing);
}

// 0 for an empty text, a non-number or one outside the int range.
int delayOfText(const QString &text)
{
    bool ok = false;
    // For example, "250" gives 250 and "" gives 0. Digits alone can still overflow: "9999999999"
    // fails the conversion and gives 0.
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

void OVPropertyInspectorWidget::buildMultiActionDelayPanel()
{
    m_multiActionDelayWidget = newPanel(QStringLiteral("multiActionDelayPanel"));
    QHBoxLayout *row
        = addFieldRow(m_multiActionDelayWidget, LanguageUtilities::translated("Delay_", "延迟："));
    m_multiActionDelayEdit = new QLineEdit(m_multiActionDelayWidget);
    m_multiActionDelayEdit->setObjectName(QStringLiteral("multiActionDelayEdit"));
    m_multiActionDelayEdit->setFixedHeight(24);
    m_multiActionDelayEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_multiActionDelayEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]+$")), m_multiActionDelayEdit));
    auto *unit = new QLabel(QStringLiteral("ms"), m_multiActionDelayWidget);
    unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    unit->setFixedHeight(24);
    row->addWidget(m_multiActionDelayEdit, 1);
    row->addWidget(unit);
    // textEdited fires only on the user's edits. The setText in loadMultiActionDelayPanel
    // therefore writes nothing back.
    connect(m_multiActionDelayEdit, &QLineEdit::textEdited, this,
            &OVPropertyInspectorWidget::onMultiActionsDelayValueChanged);
}

void OVPropertyInspectorWidget::onShowMultiActionConfigWidget()
{
    m_deleteButton->hide();
    m_dirButton->hide();
    // The item picked the last time is no selection of this editing.
    m_currentMultiActionItemIndex = -1;
    // Most of the multi-action handlers below do nothing unless this flag is set.
    m_multiActionConfigShown = true;
}

void OVPropertyInspectorWidget::onHideMultiActionConfigWidget()
{
    // The icon, the delays editor and the style button are restored only if editing was open,
    // because only then were they changed.
    if (m_multiActionConfigShown) {
        m_iconLabel->setClickable(true);
        m_delaysEditor->hide();
        m_titleStyleButton->show();
    }
    m_deleteButton->show();
    m_dirButton->show();
    if (OVActionCanvasLabel *key = shownKey()) {
        // Resetting the slot's item index makes its accessors address the multi-action itself
        // again before the key's own inspector is requested.
        key->m_currentMultiActionItemIndex = -1;
        emit key->sigShowActionPropertyInspectorWidget(key);
    }
    m_multiActionConfigShown = false;
}

bool OVPropertyInspectorWidget::isItemOfShownKey(int index) const
{
    OVActionCanvasLabel *key = shownKey();
    // False when no key is shown, and for any index outside the key's item list.
    return key && index >= 0 && index < key->getMultiActionData().size();
}

// An index the key has no item for selects nothing and writes nothing;
// -1 with the multi-action's own identifier is the multi-action itself.
void OVPropertyInspectorWidget::onMultiActionCurrentItemChanged(int index, const QString &uuid)
{
    if (!m_multiActionConfigShown)
        return;
    const bool summary = isMultiActionUUID(uuid);
    // With three items, index 2 passes and index 3 returns. Index -1 passes only with a
    // multi-action identifier.
    if (!isItemOfShownKey(index) && !(summary && index == -1 && shownKey()))
        return;
    // Passing either check implies a shown key, so shownKey() is not null here. The slot's index
    // and the widget's index are always set together.
    shownKey()->m_currentMultiActionItemIndex = index;
    m_currentMultiActionItemIndex = index;
    if (summary) {
        m_iconLabel->setClickable(true);
        m_delaysEditor->hide();
        m_titleStyleButton->show();
        showMultiActionConfigWidget();
    } else if (uuid == kMultiActionDelay) {
        m_iconLabel->setClickable(false);
        m_delaysEditor->hide();
        m_titleStyleButton->hide();
        showMultiActionItemConfigWidget(index, uuid);
    } else {
        // Every other item shows the delays editor, loaded for the index set just above.
        onShowMultiActionDelaysConfigWidget();
        showMultiActionItemConfigWidget(index, uuid);
    }
}

void OVPropertyInspectorWidget::onShowMultiActionDelaysConfigWidget()
{
    if (!m_multiActionConfigShown)
        return;
    m_iconLabel->setClickable(false);
    if (OVActionCanvasLabel *key = shownKey()) {
        const QJsonObject delays = key->getMultiActionItemDelaysData(m_currentMultiActionItemIndex);
        // While this flag is set, onMultiActionDelaysChanged ignores the signals the editor emits
        // as its values are loaded.
        m_loadingDelays = true;
        m_delaysEditor->setMultiActionDelays(
            storedDelay(delays, "Delay1", kDefaultPressToRelease),
            storedDelay(delays, "Delay2", kDefaultBetweenActions));
        m_loadingDelays = false;
    }
    m_delaysEditor->show();
    m_titleStyleButton->hide();
}

void OVPropertyInspectorWidget::onHideMultiActionDelaysConfigWidget()
{
    if (!m_multiActionConfigShown)
        return;
    m_iconLabel->setClickable(true);
    m_delaysEditor->hide();
    m_titleStyleButton->show();
}

void OVPropertyInspectorWidget::onMultiActionDelaysChanged(int pressToRelease, int betweenActions)
{
    OVActionCanvasLabel *key = shownKey();
    // Writes happen only for a real item of the shown key, not for the multi-action itself at -1.
    if (!key || m_loadingDelays || !isItemOfShownKey(m_currentMultiActionItemIndex))
        return;
    QJsonObject delays = key->getMultiActionItemDelaysData(m_currentMultiActionItemIndex);
    // When both values equal their stored or default values, nothing is written.
    if (storedDelay(delays, "Delay1", kDefaultPressToRelease) == pressToRelease
        && storedDelay(delays, "Delay2", kDefaultBetweenActions) == betweenActions)
        return;
    delays.insert(QStringLiteral("Delay1"), pressToRelease);
    delays.insert(QStringLiteral("Delay2"), betweenActions);
    key->setMultiActionItemDelaysData(delays, m_currentMultiActionItemIndex);
}

void OVPropertyInspectorWidget::onMultiActionsDelayValueChanged(const QString &text)
{
    OVActionCanvasLabel *key = shownKey();
    if (!key)
        return;
    // This reads the slot's own item index, which onMultiActionCurrentItemChanged sets together
    // with the widget's.
    const int index = key->m_currentMultiActionItemIndex;
    if (!isItemOfShownKey(index))
        return;
    QJsonObject settings = key->getMultiActionItemSettingsData(index);
    const int value = delayOfText(text);
    if (settings.value(QStringLiteral("delay")).toInt(0) == value)
        return;
    settings.insert(QStringLiteral("delay"), value);
    key->setMultiActionItemSettingsData(settings, index);
}

// A delay item shown for the first time gets its delay stored at once.
void OVPropertyInspectorWidget::loadMultiActionDelayPanel(OVActionCanvasLabel *key, int index)
{
    QJsonObject settings = key->getMultiActionItemSettingsData(index);
    int value = kDefaultItemDelay;
    const QJsonValue stored = settings.value(QStringLiteral("delay"));
    // An absent delay is stored once as 1000. A stored value that is not a number shows 1000 but
    // is not overwritten.
    if (stored.isUndefined()) {
        settings.insert(QStringLiteral("delay"), kDefaultItemDelay);
        key->setMultiActionItemSettingsData(settings, index);
    } else if (stored.isDouble()) {
        value = stored.toInt();
    }
    m_multiActionDelayEdit->setText(QString::number(value));
    m_multiActionDelayWidget->show();
}

void OVPropertyInspectorWidget::showMultiActionConfigWidget()
{
    OVActionCanvasLabel *key = shownKey();
    if (!key)
        return;
    m_titleEdit->setEnabled(true);
    initAllActionsConfigWidgetDisplay();
    m_iconLabel->setPixmap(key->pixmap());
    const ActionData action = key->getActionData();
    fillHeader(key, action.UUID, action.Name);
    // The include panel counts the multi-action's own items.
    loadIncludePanel(int(key->getMultiActionData().size()));
    // The title comes from state 0. The title edit is cleared when the key has no states.
    if (key->getStates().isEmpty())
        m_titleEdit->clear();
    else
        m_titleEdit->setPlainText(key->getTitle(0));
}

void OVPropertyInspectorWidget::showMultiActionItemConfigWidget(int index, const QString &uuid)
{
    // The previous web view is released before any check, so even a rejected index clears it.
    releasePropertyInspectorWebView();
    OVActionCanvasLabel *key = shownKey();
    if (!key || !isItemOfShownKey(index))
        return;
    m_iconLabel->setPixmap(key->getMultiActionItemPixmap(index));
    m_titleEdit->setEnabled(true);
    initAllActionsConfigWidgetDisplay();
    const QJsonObject item = key->getMultiActionItemData(index);
    const ActionData action = Utilities::QJsonObjectToActionData(item);
    // If fillHeader fails or the identifier is empty, no panel is loaded and the title edit keeps
    // its text.
    if (!fillHeader(key, uuid, action.Name) || uuid.isEmpty())
        return;
    if (!showNativeItemPanel(key, index, uuid, item))
        showPluginPropertyInspector(
            OVPluginManager::instance(nullptr, nullptr)->findPluginPathByUUID(uuid), uuid);
    const QJsonArray states = action.States;
    if (states.isEmpty())
        m_titleEdit->clear();
    else
        m_titleEdit->setPlainText(states.first().toObject().value(QStringLiteral("Title")).toString());
}

// A key's panels, but: navigation is none of an item's business, brightness
// is offered on every slot kind, a touch-bar item keeps its plugin's
// category, and a nested multi-action counts its own items.
bool OVPropertyInspectorWidget::showNativeItemPanel(OVActionCanvasLabel *key, int index,
                                                    const QString &uuid, const QJsonObject &item)
{
    if (isNavigation(uuid))
        return false;
    if (uuid == kMultiActionDelay) {
        loadMultiActionDelayPanel(key, index);
    } else if (isMultiActionUUID(uuid)) {
        // A nested multi-action counts the entries of its own "Actions" array, not those of the
        // outer key.
        loadIncludePanel(int(item.value(QStringLiteral("Actions")).toArray().size()));
    } else if (uuid == kDeviceBrightness) {
        loadBrightnessPanel(key);
    } else {
        // showNativePanel may set its own category, so the label is saved here and put back
        // afterwards.
        const QString category = m_categoryLabel->text();
        // False means no native panel fits, and the caller falls back to the plugin inspector.
        if (!showNativePanel(key, uuid, item.value(QStringLiteral("Settings")).toObject()))
            return false;
        m_categoryLabel->setText(category);
    }
    return true;
}
