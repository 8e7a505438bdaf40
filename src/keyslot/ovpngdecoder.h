#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// A fast path for the PNG pictures keys show most: 8-bit RGB or RGBA, not
// interlaced, with no palette, transparency key, text, offset or colour
// profile beyond the sRGB mark. Inflating is most of a PNG's decode, and
// this one inflates the whole image data in one go. The image is the one
// Qt's reader gives for such a file (format, pixels, resolution and colour
// space); anything else is left to Qt's reader.
class OVPngDecoder
{
public:
    enum class Outcome { Decoded, NotHandled };

    // Decodes `bytes` into `image`, scaled to `size` as OVPictureCache
    // scales (its own size when `size` is empty), when the file is of the
    // kind above, intact and no side longer than `maxSide`; NotHandled (and
    // `image` untouched) otherwise.
    static Outcome decode(const QByteArray &bytes, const QSize &size, QImage &image, int maxSide);
};
