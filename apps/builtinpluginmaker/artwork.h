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

namespace ArtworkPainter {

// Key pictures are drawn at the size of the largest key image (140 px,
// the large knob) rounded up to twice the 72 px of the common keys.
constexpr int kSize = 144;

// The glyph must be known (isKnownGlyph).
QImage draw(const Artwork &art);
bool isKnownGlyph(const QString &glyph);

} // namespace ArtworkPainter
