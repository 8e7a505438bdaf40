/*
 * Renders the job's recipe unless the cached entry already holds an image, then encodes it for the
 * device within the byte budget. run() fills the entry, keep() then stores it, and isComplete()
 * says whether run() has anything left to do.
 */
#include "keyslot/ovkeyimagejob.h"

#include "OVCommon/src/utilities.h"

namespace {

// A null image gives empty bytes. `quality` is read and written back, starting from the cached
// value.
QByteArray encoded(const OVKeyImageJob &job, QImage image, int &quality)
{
    if (image.isNull())
        return {};
    return Utilities::getImageByteArrayData(job.model, image, job.byteBudget, &quality,
                                            job.rotationAngle);
}

} // namespace

bool OVKeyImageJob::isComplete() const
{
    if (entry.image.isNull())
        return false;
    return !forDevice || !deviceBytes().isEmpty();
}

void OVKeyImageJob::run()
{
    if (entry.image.isNull())
        entry.image = OVKeyImageComposer::render(recipe);
    // Preview jobs and entries that already hold the device bytes stop after rendering.
    if (!forDevice || entry.image.isNull() || !deviceBytes().isEmpty())
        return;
    if (pressed) {
        // The pressed look is another picture: it does not set the key's quality.
        int quality = entry.quality;
        entry.pressedBytes = encoded(*this, OVKeyImageComposer::pressedImage(entry.image), quality);
    } else
        entry.bytes = encoded(*this, entry.image, entry.quality);
}

void OVKeyImageJob::keep() const
{
    if (isCacheable() && !entry.image.isNull())
        OVKeyImageCache::instance().store(cacheKey, fingerprint, entry);
}
