#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// One key picture: a rounded tile in `color` with a white glyph. A glyph
// is either one of the shapes drawn here, written "@name" ("@play",
// "@volume+", ...), or text set in a bold sans-serif face.
struct Artwork
{
    QString file;  // relative to the plugin folder, without extension
    QColor color;  // tile colour; an invalid colour draws no tile
    QString glyph;
};

// Tile colours by family, shared by the key pictures and the icon pack.
namespace Tile {
inline const QColor kNavigation(0x2f, 0x6f, 0xdf);
inline const QColor kSystem(0x1f, 0x9a, 0x8a);
inline const QColor kHotkey(0x7a, 0x4f, 0xd6);
inline const QColor kMedia(0xe0, 0x7b, 0x1f);
inline const QColor kSound(0xd0, 0x3f, 0x8f);
inline const QColor kSoundOn(0xf0, 0x5a, 0xaa);
inline const QColor kControl(0x4a, 0x5a, 0x70);
inline const QColor kMulti(0x3f, 0x9f, 0x3f);
inline const QColor kObs(0x40, 0x40, 0x48);
inline const QColor kObsOn(0xc8, 0x30, 0x30);
inline const QColor kNetwork(0x1f, 0x8f, 0xc8);
inline const QColor kVideo(0xc0, 0x20, 0x20);
inline const QColor kPlain(0x60, 0x60, 0x60);
} // namespace Tile

namespace ArtworkPainter {

// Key pictures are drawn at the size of the largest key image (140 px,
// the large knob) rounded up to twice the 72 px of the common keys.
constexpr int kSize = 144;

// The glyph must be known (isKnownGlyph).
QImage draw(const Artwork &art);
bool isKnownGlyph(const QString &glyph);

} // namespace ArtworkPainter
