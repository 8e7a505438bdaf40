#include "keyslot/ovkeyimagejob.h"

#include "OVCommon/src/utilities.h"

namespace {

QByteArray encoded(const QString &model, QImage image, int byteBudget, int &quality)
{
    if (image.isNull())
        return {};
    return Utilities::getImageByteArrayData(model, image, byteBudget, &quality);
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
    if (!forDevice || entry.image.isNull() || !deviceBytes().isEmpty())
        return;
    if (pressed) {
        // The pressed look is another picture: it does not set the key's quality.
        int quality = entry.quality;
        entry.pressedBytes = encoded(model, OVKeyImageComposer::pressedImage(entry.image),
                                     byteBudget, quality);
    } else
        entry.bytes = encoded(model, entry.image, byteBudget, entry.quality);
}

void OVKeyImageJob::keep() const
{
    if (isCacheable() && !entry.image.isNull())
        OVKeyImageCache::instance().store(cacheKey, fingerprint, entry);
}
