// A key's hotkey entries: their reset, and the lookups, which are
// OVBuiltInActionSettings' and OVBuiltInActionHelpers'.
#include "keyslot/ovactioncanvaslabel.h"

#include <QLatin1String>

#include "keyslot/ovbuiltinactionhelpers.h"

// Always writes exactly three default entries and sets "Coalesce" to true. A knob keeps its first
// three existing entries and blanks only the entry at index 0 to 2. Example: [A, B, C] with index
// 1 gives [A, blank, C]. An out-of-range index changes nothing. Any other controller gets three
// blanks whatever the index.
void OVActionCanvasLabel::resetHotkeyActionSettings(int index)
{
    QJsonObject settings = getSettings();
    settings.insert("Coalesce", true);
    const QJsonObject blank = OVBuiltInActionHelpers::defaultHotkeyEntry();
    QJsonArray entries{blank, blank, blank};
    if (m_controller == QLatin1String("Knob")) {
        const QJsonArray existing = settings.value("Hotkeys").toArray();
        // If fewer than three entries are stored, the rest stay blank; entries beyond the third
        // are dropped.
        for (qsizetype i = 0; i < qMin<qsizetype>(3, existing.size()); ++i)
            entries.replace(i, existing.at(i));
        if (index >= 0 && index <= 2)
            entries.replace(index, blank);
    }
    settings.insert("Hotkeys", entries);
    // Stored through setSettings, so the reset takes effect like any other settings change.
    setSettings(settings);
}

bool OVActionCanvasLabel::getHotkeyActionModifierKey(const QString &name, int index) const
{
    // The instance lookups read this slot's own settings through builtInSettings.
    return builtInSettings().getHotkeyActionModifierKey(name, index);
}

int OVActionCanvasLabel::getHotkeyActionCode(const QString &name, int index) const
{
    return builtInSettings().getHotkeyActionCode(name, index);
}

// Execution code calls this with index 0 for key actions and with knobHotkeyIndex for knob events.
QList<unsigned short> OVActionCanvasLabel::getHotkeyActionValues(int index) const
{
    return builtInSettings().getHotkeyActionValues(index);
}

QString OVActionCanvasLabel::getHotkeyActionDisplayString(int index) const
{
    return builtInSettings().getHotkeyActionDisplayString(index);
}

QList<unsigned short> OVActionCanvasLabel::getHotkeyActionValues(const QString &identifier,
                                                                const QJsonObject &settings,
                                                                int index)
{
    // These overloads read only the arguments passed in, never the slot's own settings.
    return OVBuiltInActionHelpers::getHotkeyActionValues(identifier, settings, index);
}

bool OVActionCanvasLabel::getMultiactionItemHotkeyActionModifierKey(const QJsonObject &settings,
                                                                    const QString &name, int index)
{
    return OVBuiltInActionHelpers::getMultiactionItemHotkeyActionModifierKey(settings, name, index);
}

int OVActionCanvasLabel::getMultiactionItemHotkeyActionCode(const QJsonObject &settings,
                                                            const QString &name, int index)
{
    return OVBuiltInActionHelpers::getMultiactionItemHotkeyActionCode(settings, name, index);
}
