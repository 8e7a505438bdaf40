#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QPixmap>

// Conversions between images and encoded bytes.
class DataFormatConversion
{
public:
    // Encodes `image` in `format` (an image format name such as "JPG" or "PNG",
    // case-insensitive) at `quality` (0 to 100; -1 leaves the encoder's default,
    // 75 for JPEG). Returns an empty array when the image is null or the format
    // cannot be written.
    //
    // When `rotate` is true the image is first turned by `angle` degrees
    // clockwise as seen on screen (90 moves the top-left corner to the top
    // right; negative angles turn counter-clockwise). Multiples of 90 are exact
    // pixel permutations.
    //
    // The two flags only matter when the image is turned:
    //  - flagA, smooth turn: interpolate pixels while turning instead of taking
    //    the nearest one; it changes nothing for multiples of 90 degrees.
    //  - flagB, keep size: give the result the size of `image`, the turned
    //    picture centred on it and cropped where it overhangs (transparent,
    //    black in JPEG, where it does not cover). Without it the result has the
    //    size of the turned picture's bounding box. For a square image at a
    //    multiple of 90 degrees both sizes are the same.
    static QByteArray QImageToQByteArray(const QImage &image, const char *format, int quality,
                                         bool rotate, double angle, bool flagA, bool flagB);
    // The same for a pixmap, turned without interpolation and keeping the
    // turned picture's own size.
    static QByteArray QPixmapToQByteArrayUseQBuffer(const QPixmap &pixmap, const char *format,
                                                    int quality, bool rotate, double angle);

    // A picture for a keypad's own screen (boot logo, screensaver, animated
    // image) in the picture-data format of docs/device-protocol.md: `format`
    // is QImage::Format_BGR888 or QImage::Format_RGB16 (anything else gives
    // an empty array). With `rotate` the picture is first turned by `angle`
    // degrees clockwise as on screen; then mirrored left to right and top to
    // bottom as the two flags say. Empty when the file cannot be read.
    static QByteArray imageToBin(const QString &path, QImage::Format format, bool rotate,
                                 double angle, bool mirrorLeftRight, bool mirrorTopBottom);
    // The same for the first `count` frames, each turned and mirrored
    // alike, `smoothTurn` interpolating while turning. Frames of another size
    // than the first are cut or padded with black to it. `count` becomes the
    // number of frames encoded (0: an empty array).
    static QByteArray gifToBin(const QList<QImage> &frames, int &count, QImage::Format format,
                               bool smoothTurn, bool rotate, double angle, bool mirrorLeftRight,
                               bool mirrorTopBottom);

private:
    static QImage turned(const QImage &image, double angle, bool smoothTurn, bool keepSize);
};
