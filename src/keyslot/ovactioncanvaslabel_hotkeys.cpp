// The reset of a key's hotkey entries; the lookups are
// OVBuiltInActionSettings'.
#include "keyslot/ovactioncanvaslabel.h"

#include <QLatin1String>

#include "keyslot/ovbuiltinactionhelpers.h"

void OVActionCanvasLabel::resetHotkeyActionSettings(int index)
{
    QJsonObject settings = getSettings();
    settings.insert("Coalesce", true);
    const QJsonObject blank = OVBuiltInActionHelpers::defaultHotkeyEntry();
    QJsonArray entries{blank, blank, blank};
    if (m_controller == QLatin1String("Knob")) {
        const QJsonArray existing = settings.value("Hotkeys").toArray();
        for (qsizetype i = 0; i < qMin<qsizetype>(3, existing.size()); ++i)
            entries.replace(i, existing.at(i));
        if (index >= 0 && index <= 2)
            entries.replace(index, blank);
    }
    settings.insert("Hotkeys", entries);
    setSettings(settings);
}
