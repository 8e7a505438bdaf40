#pragma once

// A key image's JPEG without the budget search: the floor the key-image
// benchmarks compare with.

#include <QByteArray>
#include <QImage>

#include "ovlibrary/storage/dataformatconversion.h"

namespace PlainJpeg {

// Not turned: the benchmarks' models show their keys upright by default.
inline QByteArray encode(const QImage &image, int quality)
{
    return DataFormatConversion::QImageToQByteArray(image, "JPG", quality, false, 0, true, true);
}

// The quality the budget search settles on, by the same sequence; -1 when
// nothing fits.
inline int fittingQuality(const QImage &image, int budget)
{
    for (int quality = 100; quality >= 0; quality -= 4) {
        if (encode(image, quality).size() <= budget)
            return quality;
    }
    return -1;
}

} // namespace PlainJpeg
