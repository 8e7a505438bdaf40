#include "OVCommon/src/utilities.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// QPainter cannot draw on palette and one-bit images.
bool isPaintableFormat(QImage::Format format)
{
    return format != QImage::Format_Indexed8 && format != QImage::Format_Mono
        && format != QImage::Format_MonoLSB;
}

} // namespace

bool Utilities::pixmapIsOnly48Bit(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    if (image.height() < 50)
        return true;
    for (int y = 49; y < image.height(); ++y) {
        for (int x = 49; x < image.width(); ++x) {
            if (image.pixel(x, y) > 0xFFFFFFu)
                return false;
        }
    }
    return true;
}

QImage Utilities::resizeImage(QImage &image, int width, int height, QColor background)
{
    // A palette or one-bit image is centred on a 32-bit canvas: drawn onto
    // its own format, the picture would be lost.
    const QImage::Format format =
        isPaintableFormat(image.format()) ? image.format() : QImage::Format_ARGB32;
    QImage result(width, height, format);
    if (result.isNull())
        return result;
    result.fill(background);
    QPainter painter(&result);
    painter.drawImage((width - image.width()) / 2, (height - image.height()) / 2, image);
    return result;
}
