#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "ovlibrary/system/hotkeykeyvaluehandler.h"

// Hotkey entries as the hotkey action stores them. Widget-free.
namespace HotkeyFixture {

extern const QString kSystemHotkey;
// The modifier fields of an entry.
extern const QStringList kFlags;

HotkeyKeyValueHandler *keys();
// A key's value by its shown symbol or, failing that, its name.
unsigned short value(const QString &nameOrSymbol);
QList<unsigned short> values(const QStringList &namesOrSymbols);
// An entry holding `flags` and the main key `vkey` (-1: none); `suffix`
// picks the "_Mac" field names.
QJsonObject entry(const QStringList &flags, int vkey, const QString &suffix = QString());

} // namespace HotkeyFixture
