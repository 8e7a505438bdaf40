#pragma once

#include <QByteArray>

#include <functional>

// Finds the highest JPEG quality of the grid 100, 96, ..., 0 whose encode
// fits a byte budget, in as few encodes as the picture allows. The caller
// supplies the encoder, so the search knows nothing of rotation or format.
//
// JPEG size grows with quality almost everywhere, but not strictly: a step
// up can shrink the file by a few bytes. The search assumes it never does
// (a quality that fits means every lower one fits; one that does not means
// no higher one does) and so probes only a few qualities instead of all of
// them. Where a picture breaks that assumption the result can be lower than
// a top-down scan would find; it is never above it, and the bytes returned
// always fit: only an encode that fitted is ever returned.
class JpegQualitySearch
{
public:
    static constexpr int kNoQuality = -1;

    // Encodes the picture at a quality (0 to 100).
    using Encoder = std::function<QByteArray(int quality)>;

    struct Result
    {
        QByteArray bytes;               // empty when nothing fits
        int quality = kNoQuality;       // the grid quality of `bytes`
        int encodes = 0;                // how many encodes it took
        // The size of the encode one grid step above `quality`, when the
        // search made it (it did not fit); -1 otherwise.
        int nextStepSize = -1;
    };

    JpegQualitySearch(Encoder encoder, int byteBudget);

    // Searches the grid qualities up to `ceiling` (a grid quality). It starts
    // at `hint` when that is a grid quality no higher than the ceiling (the
    // quality that fitted the key's previous picture), otherwise at
    // estimatedQuality() for `pixelCount` pixels, capped by the ceiling.
    Result run(int hint, int pixelCount, int ceiling = 100);

    // Where a picture of `pixelCount` pixels probably fits: the quality at
    // which a typical key picture (an icon with a gradient and a title) fits.
    static int estimatedQuality(int pixelCount, int byteBudget);
    // The highest grid quality up to `ceiling` expected to fit, from the
    // size one encode had at `quality`.
    static int predictedQuality(int quality, int size, int byteBudget, int ceiling = 100);

    // How much a step up grew on a picture like this one (size at quality
    // + 4 over size at quality): a start that fits stops on one encode when
    // the next step would not fit by that growth. 0 forgets it.
    void expectStepGrowth(double growth) { m_expectedGrowth = growth; }

    static bool isGridQuality(int quality);

private:
    int probe(int quality);
    bool settled() const;
    bool mayStopEarly(int quality, int size, bool hintedStart) const;
    int nextQuality(int quality, int size) const;

    Encoder m_encoder;
    int m_budget;
    int m_ceiling = 100;
    Result m_result;
    int m_fit = 0;             // highest quality known to fit (one step below 0: none)
    int m_fail = 0;            // lowest quality known not to fit (one step above the ceiling: none)
    int m_previousQuality = 0; // the probe before the last, and its size
    int m_previousSize = -1;
    double m_expectedGrowth = 0;
    int m_sizes[26] = {};      // each grid quality's size once encoded; 0: not encoded
};
