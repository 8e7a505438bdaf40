/*
 * Builds a square RGB32 image from smooth sine and cosine bands plus per-pixel grain from one
 * 32-bit congruential sequence started from seed, so the same seed and side always give the same
 * image.
 */
#pragma once

#include <QImage>
#include <QtGlobal>

#include <cmath>

// A user's own photo for the benchmarks: fine detail and grain everywhere,
// a different one for each seed.
inline QImage grainyPhoto(int seed, int side)
{
    const auto channel = [](int value) { return qBound(0, value, 255); };
    QImage image(side, side, QImage::Format_RGB32);
    quint32 noise = quint32(seed + 1) * 2654435761u;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so the grain runs from -16 to 15 and is added
            // equally to all three channels.
            const int grain = int(noise >> 27) - 16;
            const int r = 120 + int(80 * std::sin(x * 0.12 + seed) * std::cos(y * 0.07));
            const int g = 110 + int(70 * std::sin((x + y) * 0.09 - seed));
            const int b = 140 + int(60 * std::cos(x * 0.04 - y * 0.11 + seed));
            line[x] = qRgb(channel(r + grain), channel(g + grain), channel(b + grain));
        }
    }
    return image;
}
