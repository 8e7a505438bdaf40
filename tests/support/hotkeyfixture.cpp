/*
 * Builds hotkey entries in the stored field layout and looks up key values through the shared
 * HotkeyKeyValueHandler instance.
 */
#include "hotkeyfixture.h"

namespace HotkeyFixture {

const QString kSystemHotkey = QStringLiteral("com.nevric.orvane.system.hotkey");
const QStringList kFlags{"KeyCmd",   "RKeyCmd",   "KeyCtrl",   "RKeyCtrl",
                         "KeyOption", "RKeyOption", "KeyShift", "RKeyShift"};

HotkeyKeyValueHandler *keys() { return HotkeyKeyValueHandler::instance(); }

unsigned short value(const QString &nameOrSymbol)
{
    const unsigned short bySymbol = keys()->getValue_Show(nameOrSymbol);
    // The symbol lookup runs first; only when it returns kNoKey does the name lookup decide.
    return bySymbol != HotkeyKeyValueHandler::kNoKey ? bySymbol : keys()->getValue(nameOrSymbol);
}

QList<unsigned short> values(const QStringList &namesOrSymbols)
{
    QList<unsigned short> list;
    for (const QString &name : namesOrSymbols)
        list.append(value(name));
    return list;
}

QJsonObject entry(const QStringList &flags, int vkey, const QString &suffix)
{
    QJsonObject object{{"VKeyCode" + suffix, vkey}};
    // Every flag in kFlags is written, true or false. For example entry({"KeyCmd"}, 36, "_Mac")
    // gives VKeyCode_Mac 36, KeyCmd_Mac true and the other seven fields false.
    for (const QString &flag : kFlags)
        object.insert(flag + suffix, flags.contains(flag));
    return object;
}

} // namespace HotkeyFixture
