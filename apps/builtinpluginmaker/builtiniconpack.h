#pragma once

#include <QString>

// The icon pack built into the application: key pictures drawn like the
// built-in actions' pictures, shown first in the icon library.
namespace BuiltInIconPack {

// The pack's folder name, its identity among the icon packs.
extern const QString kFolder;

// Writes the pack folder (manifest.json, icons.json, the pack icon and the
// icons folder) into `iconPacksFolder`, replacing what was there.
bool write(const QString &iconPacksFolder);

} // namespace BuiltInIconPack
