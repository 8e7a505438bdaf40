// Titles and fonts per state, and the few per-action values their editor
// reads. Every attribute but the title lives on the slot's own states, also
// while a multi-action item is selected; OVKeyImageComposer::TitleStyle
// reads a stored look.
#include "keyslot/ovactioncanvaslabel.h"

namespace {

// Titles are limited to 6 through 42, both included. setTitleFontSize ignores anything else.
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 42;

QString composedFontStyle(bool bold, bool italic)
{
    // For example, bold and italic give "Bold Italic", and neither gives an empty style.
    if (bold && italic)
        return QStringLiteral("Bold Italic");
    if (bold)
        return QStringLiteral("Bold");
    return italic ? QStringLiteral("Italic") : QString();
}

} // namespace

QString OVActionCanvasLabel::getName(int stateIndex) const
{
    return recordState(stateIndex).value("Name").toString();
}

QString OVActionCanvasLabel::getTitle(int stateIndex) const
{
    return recordState(stateIndex).value("Title").toString();
}

bool OVActionCanvasLabel::getShowTitleState(int stateIndex) const
{
    return OVKeyImageComposer::TitleStyle(ownState(stateIndex)).shown();
}

QColor OVActionCanvasLabel::getTitleColor(int stateIndex) const
{
    return OVKeyImageComposer::TitleStyle(ownState(stateIndex)).colour();
}

QString OVActionCanvasLabel::getTitleAlignment(int stateIndex) const
{
    return OVKeyImageComposer::TitleStyle(ownState(stateIndex)).alignment();
}

QString OVActionCanvasLabel::getTitleFontFramily(int stateIndex) const
{
    return OVKeyImageComposer::TitleStyle(ownState(stateIndex)).fontFamily();
}

bool OVActionCanvasLabel::getTitleBoldState(int stateIndex) const
{
    return OVKeyImageComposer::TitleStyle(ownState(stateIndex)).bold();
}

bool OVActionCanvasLabel::getTitleItalicState(int stateIndex) const
{
    return OVKeyImageComposer::TitleStyle(ownState(stateIndex)).italic();
}

int OVActionCanvasLabel::getTitleFontSize(int stateIndex) const
{
    return OVKeyImageComposer::TitleStyle(ownState(stateIndex)).fontSize();
}

bool OVActionCanvasLabel::getTitleUnderlineState(int stateIndex) const
{
    return OVKeyImageComposer::TitleStyle(ownState(stateIndex)).underline();
}

void OVActionCanvasLabel::setStatesValue(const QString &key, const QJsonValue &value)
{
    // The same value goes into every state. With no states nothing is written, but plugins are
    // still told and the action is still saved.
    for (qsizetype i = 0; i < m_action.States.size(); ++i) {
        QJsonObject state = m_action.States.at(i).toObject();
        state.insert(key, value);
        m_action.States.replace(i, state);
    }
    // Plugins hear of the change before it is saved.
    titleParametersDidChange();
    saveAction();
}

void OVActionCanvasLabel::setTitle(const QString &title)
{
    // When user titles are off, the title is not changed on either the slot or an item.
    if (!m_action.UserTitleEnabled)
        return;
    if (!standsForItem()) {
        setStatesValue("Title", title);
        return;
    }
    // On an item, the title goes into each of the item's own states. No title notice is sent on
    // this path.
    QJsonObject item = currentItem();
    QJsonArray states = item.value("States").toArray();
    for (qsizetype i = 0; i < states.size(); ++i) {
        QJsonObject state = states.at(i).toObject();
        state.insert("Title", title);
        states.replace(i, state);
    }
    item.insert("States", states);
    setMultiActionItemData(item, m_currentMultiActionItemIndex);
}

void OVActionCanvasLabel::setShowTitleState(bool shown) { setStatesValue("ShowTitle", shown); }

void OVActionCanvasLabel::setShowTitleState(const Qt::CheckState &hideBox)
{
    // A checked hide box stores false and any other state stores true, so a partially checked box
    // shows the title.
    setStatesValue("ShowTitle", hideBox != Qt::Checked);
}

void OVActionCanvasLabel::setTitleColor(const QColor &colour)
{
    setStatesValue("TitleColor", colour.name());
}

void OVActionCanvasLabel::setTitleAlignment(int flags)
{
    constexpr int top = Qt::AlignHCenter | Qt::AlignTop;       // 36
    constexpr int bottom = Qt::AlignHCenter | Qt::AlignBottom; // 68
    QString alignment = QStringLiteral("middle");
    // Any other combination, such as Qt::AlignCenter (132), stores "middle".
    if (flags == top)
        alignment = QStringLiteral("top");
    else if (flags == bottom)
        alignment = QStringLiteral("bottom");
    setStatesValue("TitleAlignment", alignment);
}

void OVActionCanvasLabel::setTitleAlignment(const QString &alignment)
{
    // Strings other than the three names are ignored, so nothing is stored or sent.
    if (alignment != QLatin1String("top") && alignment != QLatin1String("middle")
        && alignment != QLatin1String("bottom"))
        return;
    setStatesValue("TitleAlignment", alignment);
}

void OVActionCanvasLabel::setTitleFontFramily(const QString &family)
{
    if (!family.isEmpty())
        setStatesValue("FontFamily", family);
}

void OVActionCanvasLabel::setTitleBoldState(bool bold)
{
    // State 0's italic flag is kept, so every state gets the same combined style even if they
    // differed before.
    setStatesValue("FontStyle", composedFontStyle(bold, getTitleItalicState(0)));
}

void OVActionCanvasLabel::setTitleItalicState(bool italic)
{
    // Mirrors setTitleBoldState by keeping state 0's bold flag.
    setStatesValue("FontStyle", composedFontStyle(getTitleBoldState(0), italic));
}

void OVActionCanvasLabel::setTitleFontSize(int size)
{
    // Out-of-range sizes are dropped silently: 5 or 43 leave the stored size as it was.
    if (size >= kMinFontSize && size <= kMaxFontSize)
        setStatesValue("FontSize", size);
}

void OVActionCanvasLabel::setTitleUnderlineState(bool underline)
{
    setStatesValue("FontUnderline", underline);
}

bool OVActionCanvasLabel::userTitleEnabled() const { return m_action.UserTitleEnabled; }
bool OVActionCanvasLabel::disableCaching() const { return m_action.DisableCaching; }

QString OVActionCanvasLabel::getActionProfileUUID() const
{
    // Read from the slot's own settings, not through getSettings.
    return m_action.Settings.value("ProfileUUID").toString();
}

void OVActionCanvasLabel::setActionProfileUUID(const QString &profile)
{
    QJsonObject settings = getSettings();
    // When the profile is unchanged, setSettings is not called, so nothing is saved or sent.
    if (settings.value("ProfileUUID").toString() == profile)
        return;
    settings.insert("ProfileUUID", profile);
    setSettings(settings);
}
