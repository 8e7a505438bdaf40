/*
 * Encodes images through QImageWriter into an in-memory buffer, after an optional turn. turned()
 * rotates with QTransform and, when asked, centres the result on a canvas of the source's size.
 * The pixmap form converts to an image and takes the same path with both turn flags off.
 */
#include "ovlibrary/storage/dataformatconversion.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

#include <cmath>

QByteArray DataFormatConversion::QImageToQByteArray(const QImage &image, const char *format,
                                                    int quality, bool rotate, double angle,
                                                    bool flagA, bool flagB)
{
    if (image.isNull())
        return {};
    const QImage source = rotate ? turned(image, angle, flagA, flagB) : image;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // A failed write, such as a format with no writer, gives an empty array rather than a partial
    // buffer.
    if (!writer.write(source))
        return {};
    return bytes;
}

QByteArray DataFormatConversion::QPixmapToQByteArrayUseQBuffer(const QPixmap &pixmap,
                                                               const char *format, int quality,
                                                               bool rotate, double angle)
{
    return QImageToQByteArray(pixmap.toImage(), format, quality, rotate, angle, false, false);
}

QImage DataFormatConversion::turned(const QImage &image, double angle, bool smoothTurn,
                                    bool keepSize)
{
    // Qt's y axis points down, so a positive rotation is clockwise on screen.
    // QTransform gives exact sines only for -270..270, so fold whole turns away.
    const QTransform transform = QTransform().rotate(std::fmod(angle, 360.0));
    const QImage result = image.transformed(
        transform, smoothTurn ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (!keepSize || result.size() == image.size())
        return result;

    // A result without alpha is painted on a premultiplied ARGB canvas, so the corners it leaves
    // uncovered can be transparent.
    QImage canvas(image.size(), result.hasAlphaChannel() ? result.format()
                                                         : QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Negative offsets crop: a 100×50 image turned 90° becomes 50×100 and is drawn at (25, -25) on
    // the 100×50 canvas.
    painter.drawImage((image.width() - result.width()) / 2,
                      (image.height() - result.height()) / 2, result);
    painter.end();
    return canvas;
}
