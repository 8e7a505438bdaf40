#pragma once

#include <QImage>
#include <QString>

// A picture compared with its reference in the tree. A pixel differs when
// one of its channels is more than kPixelThreshold away; a picture passes
// while at most kDifferingShare of its pixels differ. With
// ORVANE_RENEW_SCREENSHOT=1 the reference is written instead.
namespace ScreenshotCheck {

constexpr int kPixelThreshold = 40;
constexpr double kDifferingShare = 0.005;

int differingPixels(const QImage &a, const QImage &b);

// The share (0 to 1) of the pixels of `picture` whose every channel is at
// most kBlackLevel: a window the X server shows without its content reads
// all black.
constexpr int kBlackLevel = 16;
double blackShare(const QImage &picture);

// Empty when `shown` passes against `referencePath` (or renewed it), else
// why not. What was seen stays in the test's home as `seenName`.
QString compareWithReference(const QImage &shown, const QString &referencePath,
                             const QString &seenName);

} // namespace ScreenshotCheck
