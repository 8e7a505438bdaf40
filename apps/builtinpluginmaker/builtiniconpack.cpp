/*
 * Writes the built-in icon pack folder: a PNG for each entry of the icon list under icons/, the
 * pack's own icon, an icons.json index and a manifest.json. write wipes and recreates the folder.
 * writeIcons then draws each icon through ArtworkPainter and appends its path, name and tags to
 * the index in list order, followed by the pack icon and the two JSON files. Each step runs only
 * if the one before it succeeded, and the first failure makes write return false, leaving what was
 * already written in place.
 */
#include "builtiniconpack.h"

#include <QColor>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTextStream>

#include "artwork.h"
#include "output.h"

namespace BuiltInIconPack {

const QString kFolder = QStringLiteral("com.nevric.orvane.essentials.ovIconPack");

namespace {

// Tile colours used only by this pack's light and coffee icons.
const QColor kLight(0xd8, 0x92, 0x16);
const QColor kCoffee(0x8a, 0x5a, 0x3a);

struct Icon
{
    QString file; // in the icons folder, without extension
    QString name;
    QStringList tags;
    QColor color;
    QString glyph;
};

// In display order; the tags are what the icon library's search matches.
const QList<Icon> &icons()
{
    using namespace Tile;
    static const QList<Icon> list{
        {"microphone", "Microphone", {"microphone", "mic", "voice", "audio", "input"}, kSound, "@mic"},
        {"camera", "Camera", {"camera", "webcam", "video"}, kNetwork, "@camera"},
        {"record", "Record", {"record", "recording", "capture", "video"}, kObsOn, "@record"},
        {"stream", "Stream", {"stream", "live", "broadcast", "streaming"}, kHotkey, "@broadcast"},
        {"mute", "Mute", {"mute", "silence", "sound", "audio", "off"}, kSound, "@mute"},
        {"volume", "Volume", {"volume", "sound", "speaker", "audio"}, kSound, "@speaker"},
        {"play", "Play", {"play", "start", "media", "music"}, kMedia, "@play"},
        {"pause", "Pause", {"pause", "wait", "media", "music"}, kMedia, "@pause"},
        {"next", "Next", {"next", "skip", "track", "media", "music"}, kMedia, "@next"},
        {"light", "Light", {"light", "lamp", "bulb", "idea"}, kLight, "@bulb"},
        {"coffee", "Coffee", {"coffee", "break", "cup", "drink"}, kCoffee, "@cup"},
        {"chat", "Chat", {"chat", "message", "talk", "comment"}, kMulti, "@bubble"},
    };
    return list;
}

// The pack icon is saved as icon.png in the pack folder, the same name the manifest's Icon entry
// gives.
const Artwork kPackIcon{QStringLiteral("icon"), Tile::kNavigation, QStringLiteral("@tiles")};

QJsonObject manifest()
{
    return {{"Name", "Orvane Essentials"},
            {"Version", "1.0"},
            {"Description", "Microphone, camera, recording, media and break keys"},
            {"Author", "Nevric"},
            {"URL", ""},
            {"Icon", kPackIcon.file + ".png"},
            {"License", "Same licence as Orvane"}};
}

bool writeIcons(const QDir &pack, QJsonArray &list)
{
    for (const Icon &icon : icons()) {
        // A bad glyph stops the whole pack before draw could call an empty shape; icons already
        // saved stay on disk.
        if (!ArtworkPainter::isKnownGlyph(icon.glyph)) {
            QTextStream(stderr) << "unknown glyph " << icon.glyph << "\n";
            return false;
        }
        const QString file = icon.file + ".png";
        if (!Output::savePicture(pack.filePath("icons/" + file),
                                 ArtworkPainter::draw({icon.file, icon.color, icon.glyph})))
            return false;
        // The index stores the path relative to icons/, e.g. microphone.png, while the file itself
        // goes to icons/microphone.png.
        list.append(QJsonObject{{"path", file}, {"name", icon.name},
                                {"tags", QJsonArray::fromStringList(icon.tags)}});
    }
    return true;
}

} // namespace

bool write(const QString &iconPacksFolder)
{
    // Drawn afresh every time, so an icon taken out of the list leaves no file.
    QDir pack(QDir(iconPacksFolder).filePath(kFolder));
    // removeRecursively clears the old pack, then mkpath creates the pack folder and icons/
    // beneath it in one call.
    if ((pack.exists() && !pack.removeRecursively()) || !pack.mkpath("icons")) {
        QTextStream(stderr) << "cannot prepare " << pack.path() << "\n";
        return false;
    }
    QJsonArray list;
    // && stops at the first failing write, so the JSON files are written only after every picture
    // has been saved.
    return writeIcons(pack, list)
        && Output::savePicture(pack.filePath(kPackIcon.file + ".png"), ArtworkPainter::draw(kPackIcon))
        && Output::save(pack.filePath("icons.json"), QJsonDocument(list).toJson())
        && Output::save(pack.filePath("manifest.json"), QJsonDocument(manifest()).toJson());
}

} // namespace BuiltInIconPack
