#include "keyslot/ovanimationframeencoder.h"

#include <QByteArrayView>
#include <QCryptographicHash>

#include "OVCommon/src/utilities.h"

namespace {

// JPEG limit of one frame: animation frames must go out quickly.
constexpr int kAnimationFrameBudget = 3000;
// Encoded frames kept per running animation (about 3 KB each).
constexpr int kMaxCachedFrames = 512;

} // namespace

QByteArray OVAnimationFrameEncoder::encode(const QString &model, QImage &image)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(model.toUtf8());
    const int angle = Utilities::getRotationAngle();
    hash.addData(QByteArray::number(angle));
    hash.addData(QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height())
                 + ':' + QByteArray::number(int(image.format())));
    hash.addData(QByteArrayView(image.constBits(), image.sizeInBytes()));
    const QByteArray key = hash.result();
    const auto cached = m_encoded.constFind(key);
    if (cached != m_encoded.constEnd())
        return cached.value();
    // The first new frame searches, from the quality found before when the
    // animation ran already; later frames go lower only for themselves when
    // they do not fit.
    const QByteArray bytes = m_searched
        ? Utilities::getImageByteArrayDataAtMost(model, image, kAnimationFrameBudget, m_quality,
                                                 angle)
        : Utilities::getImageByteArrayData(model, image, kAnimationFrameBudget, &m_quality, angle);
    m_searched = m_quality >= 0;
    if (m_encoded.size() < kMaxCachedFrames)
        m_encoded.insert(key, bytes);
    return bytes;
}

void OVAnimationFrameEncoder::reset()
{
    m_encoded.clear();
    m_searched = false;
}
