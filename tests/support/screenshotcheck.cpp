/*
 * Compares a shown picture with a stored PNG pixel by pixel, after converting both to RGB32, or
 * overwrites the stored picture when renewal is asked for. differingPixels counts pixels whose
 * largest channel difference exceeds kPixelThreshold. compareWithReference turns that count into a
 * verdict against a share of the picture's area. blackShare measures how much of a picture is near
 * black.
 */
#include "screenshotcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <cstdlib>

namespace ScreenshotCheck {

// Walks the size of `a` only, so `b` must be at least as large; compareWithReference checks that
// the sizes match first. Example: (100,50,50) against (150,60,50) differs by 50 at most, which is
// over 40, so the pixel counts.
int differingPixels(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *one = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *other = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            const int distance = qMax(qMax(std::abs(qRed(one[x]) - qRed(other[x])),
                                           std::abs(qGreen(one[x]) - qGreen(other[x]))),
                                      std::abs(qBlue(one[x]) - qBlue(other[x])));
            if (distance > kPixelThreshold)
                ++count;
        }
    }
    return count;
}

double blackShare(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    // A null picture returns 0 instead of dividing by a zero area.
    if (image.isNull())
        return 0;
    qint64 black = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qMax(qMax(qRed(line[x]), qGreen(line[x])), qBlue(line[x])) <= kBlackLevel)
                ++black;
        }
    }
    // The area is widened to qint64 so a large picture's width times height cannot overflow int.
    return double(black) / (qint64(image.width()) * image.height());
}

QString compareWithReference(const QImage &shown, const QString &referencePath,
                             const QString &seenName)
{
    // Renewal writes the reference and reports success without comparing anything.
    if (qEnvironmentVariableIntValue("ORVANE_RENEW_SCREENSHOT") == 1) {
        if (!QDir().mkpath(QFileInfo(referencePath).path()) || !shown.save(referencePath, "PNG"))
            return "could not write " + referencePath;
        qInfo().noquote() << "reference renewed:" << referencePath;
        return QString();
    }
    const QString seen = QDir(qEnvironmentVariable("HOME")).filePath(seenName);
    // Saved before any check, so the seen picture exists even when the reference is missing or the
    // sizes differ; a failed save goes unreported.
    shown.save(seen, "PNG");
    const QImage expected = QImage(referencePath);
    if (expected.isNull())
        return "no reference picture " + referencePath + "; make it with ORVANE_RENEW_SCREENSHOT=1";
    if (expected.size() != shown.size())
        return QStringLiteral("shown %1x%2, reference %3x%4; seen: %5")
            .arg(shown.width()).arg(shown.height())
            .arg(expected.width()).arg(expected.height()).arg(seen);
    const int differing = differingPixels(shown, expected);
    // Example: a 200x100 picture allows int(0.005 * 20000) = 100 differing pixels.
    const int allowed = int(kDifferingShare * shown.width() * shown.height());
    if (differing > allowed)
        return QStringLiteral("%1 pixels differ, %2 allowed; seen: %3").arg(differing).arg(allowed).arg(seen);
    return QString();
}

} // namespace ScreenshotCheck
