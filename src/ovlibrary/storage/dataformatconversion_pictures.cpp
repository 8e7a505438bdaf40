// Pictures for a keypad's own screen: the picture-data format of
// docs/device-protocol.md.
#include "ovlibrary/storage/dataformatconversion.h"
#include "ovlibrary/storage/regularfile.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

namespace {

// Layout: width at byte 0, height at 2, pixel format code at 4, a zero byte at 5, frame count at
// 6, all 16-bit but the code, then the stream's length as 32 bits at 8.
constexpr int kHeaderSize = 12;
// Bounds set by the header's 16-bit width, height and frame-count fields.
constexpr int kMaxSide = 65535;
constexpr int kMaxFrames = 65535;

// Zero marks a format the picture data cannot carry; both entry points refuse on it.
int pixelFormatCode(QImage::Format format)
{
    switch (format) {
    case QImage::Format_BGR888: return 1;
    case QImage::Format_RGB16: return 2;
    default: return 0;
    }
}

// Transparent parts show black: the keypad's screen has no alpha.
QImage opaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    return canvas;
}

// Rows top to bottom without the scan-line padding; 16-bit pixels little-endian.
void appendPixels(QByteArray &out, const QImage &image)
{
    // Two bytes per RGB16 pixel and three per BGR888: a 10-pixel row takes 20 or 30 bytes,
    // whatever padding the scan line carries.
    const int rowBytes = image.width() * (image.format() == QImage::Format_RGB16 ? 2 : 3);
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const char *>(image.constScanLine(y));
        // BGR888 rows, and RGB16 rows on a little-endian host, are copied as they are; only RGB16
        // on a big-endian host is swapped pixel by pixel.
        if (image.format() != QImage::Format_RGB16 || Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            out.append(row, rowBytes);
            continue;
        }
        const auto *pixels = reinterpret_cast<const quint16 *>(row);
        for (int x = 0; x < image.width(); ++x) {
            char pixel[2];
            qToLittleEndian(pixels[x], pixel);
            out.append(pixel, 2);
        }
    }
}

QByteArray picture(const QList<QImage> &frames, QImage::Format format)
{
    const QSize size = frames.first().size();
    QByteArray pixels;
    // Reserves three bytes per pixel, the larger of the two formats.
    pixels.reserve(qsizetype(size.width()) * size.height() * 3 * frames.size());
    for (const QImage &frame : frames)
        appendPixels(pixels, frame);
    // qCompress puts the unpacked length in front of the zlib stream.
    const QByteArray stream = qCompress(pixels).mid(4);

    QByteArray out(kHeaderSize, '\0');
    qToLittleEndian<quint16>(quint16(size.width()), out.data());
    qToLittleEndian<quint16>(quint16(size.height()), out.data() + 2);
    out[4] = char(pixelFormatCode(format));
    qToLittleEndian<quint16>(quint16(frames.size()), out.data() + 6);
    qToLittleEndian<quint32>(quint32(stream.size()), out.data() + 8);
    return out + stream;
}

} // namespace

QByteArray DataFormatConversion::imageToBin(const QString &path, QImage::Format format,
                                            bool rotate, double angle, bool mirrorLeftRight,
                                            bool mirrorTopBottom)
{
    if (!pixelFormatCode(format))
        return {};
    QFile source;
    if (RegularFile::open(source, path) != RegularFile::Status::Ok)
        return {};
    QImageReader reader(&source);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    int count = 1;
    // A single image takes the frame path with a count of 1 and no smooth turn.
    return gifToBin({image}, count, format, false, rotate, angle, mirrorLeftRight,
                    mirrorTopBottom);
}

QByteArray DataFormatConversion::gifToBin(const QList<QImage> &frames, int &count,
                                          QImage::Format format, bool smoothTurn, bool rotate,
                                          double angle, bool mirrorLeftRight, bool mirrorTopBottom)
{
    // Clamped to the frames given and kMaxFrames: asking for 100 of 40 frames encodes 40, and a
    // negative count becomes 0.
    count = qBound(0, count, qMin(int(frames.size()), kMaxFrames));
    if (!pixelFormatCode(format) || count == 0 || frames.first().isNull()) {
        count = 0;
        return {};
    }
    const QSize size = frames.first().size();
    QList<QImage> prepared;
    for (int index = 0; index < count; ++index) {
        // copy() with the first frame's rectangle cuts larger frames and pads smaller ones with
        // zeros, which show black once opaque() has run.
        QImage frame = opaque(frames.at(index).copy(QRect(QPoint(0, 0), size)));
        if (rotate)
            frame = opaque(turned(frame, angle, smoothTurn, false));
        frame = frame.mirrored(mirrorLeftRight, mirrorTopBottom).convertToFormat(format);
        // Checked after turning, since a turn can grow the bounding box past the header's 16-bit
        // fields.
        if (frame.width() > kMaxSide || frame.height() > kMaxSide) {
            count = 0;
            return {};
        }
        prepared.append(frame);
    }
    return picture(prepared, format);
}
