#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>

#include "OVCommon/src/jpegqualitysearch.h"

// What pictures of each kind took in JPEG, so the quality search for the
// next one starts where it will most likely end and stops on one encode.
// Pictures of one kind (by how much detail they carry: flat icons, photos,
// busy animation frames) take about the same bytes per pixel at a quality
// and grow about as much a step up; the model keeps the last search's
// outcome per kind. Shared by all keys and thread-safe.
class JpegSizeModel
{
public:
    static JpegSizeModel &shared();

    // Runs the search for `image` (the picture `encode` encodes). A valid
    // `hint` (the quality the key's previous picture took) starts it as
    // before; otherwise it starts from what this kind of picture took, else
    // from startQuality(), and the outcome is learnt.
    JpegQualitySearch::Result search(const QImage &image, const JpegQualitySearch::Encoder &encode,
                                     int byteBudget, int hint, int ceiling = 100);

    // Where the search for a picture of a kind not seen yet starts: the
    // quality its detail says fits, corrected by an encode of a quarter of
    // its blocks; for a flat picture also how much it grows from there a
    // step up (the same sample a step up; 0 otherwise). -1 for a null
    // picture.
    struct Start
    {
        int quality = JpegQualitySearch::kNoQuality;
        double stepGrowth = 0;
    };
    static Start startOf(const QImage &image, int byteBudget, int ceiling = 100);
    static int startQuality(const QImage &image, int byteBudget, int ceiling = 100);

    // The kind of a picture: a bucket of its mean difference between
    // neighbouring pixels, from a sample of its rows.
    static int kindOf(const QImage &image);

    void clear();

private:
    struct Outcome
    {
        int quality = JpegQualitySearch::kNoQuality;
        double bytesPerPixel = 0; // at `quality`
        double stepGrowth = 0;    // from growthQuality to the next grid quality; 0: not seen
        int growthQuality = JpegQualitySearch::kNoQuality;
    };
    bool outcomeOf(int kind, Outcome &outcome) const;
    void learn(int kind, int pixelCount, const JpegQualitySearch::Result &result);

    mutable QMutex m_mutex;
    QHash<int, Outcome> m_outcomes;
};
