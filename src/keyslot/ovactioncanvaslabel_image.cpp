// The slot's side of its key images: what it hands the composer
// (OVKeyImageComposer), and the records it sends the device.
#include "keyslot/ovactioncanvaslabel.h"

#include <QBuffer>

#include <limits>

#include "ovlibrary/device/ovdevice.h"
#include "OVCommon/src/utilities.h"

namespace {

// JPEG limit of one key record.
constexpr int kKeyImageBudget = 9000;

} // namespace

// Copies the slot's current fields into the key, so a composer built earlier does not see later
// changes.
OVKeyImageComposer::Key OVActionCanvasLabel::imageKey() const
{
    OVKeyImageComposer::Key key;
    key.deviceModel = deviceModel();
    key.controller = m_controller;
    key.location = m_location;
    key.itemIndex = m_currentMultiActionItemIndex;
    key.pagePath = m_currentProfilePath;
    key.mainProfileName = m_currentMainProfileName;
    key.mainProfilePath = m_currentMainProfilePath;
    key.pluginFolder = m_pluginFilePath;
    key.displayText = m_tmpDisplayString;
    // A slot that stands for a multi-action item gets no manifest default title.
    if (!standsForItem())
        key.defaultTitle = m_manifestTitle;
    key.displayImage = m_tmpDisplayImageData;
    key.backgroundImage = m_tmpBackgroundImage;
    key.target = m_target;
    key.motionFrame = m_motionGraphFrame;
    return key;
}

// A fresh composer is built on every call. Its corrections let it write back to this slot, through
// setState, setStates and getCustomImagesAbsolutePath; the last may create folders or migrate a
// legacy image.
OVKeyImageComposer OVActionCanvasLabel::imageComposer()
{
    OVKeyImageComposer::Corrections corrections;
    corrections.resetState = [this](int state) { setState(state); };
    corrections.repairStates = [this](const QJsonArray &states) { setStates(states); };
    corrections.pageImageFile = [this](const QString &name) {
        return getCustomImagesAbsolutePath(name);
    };
    return OVKeyImageComposer(m_action, imageKey(), std::move(corrections));
}

// The image is stored as PNG bytes at quality 100. A null image leaves the buffer empty.
void OVActionCanvasLabel::setTmpBackgroundImage(const QImage &image)
{
    m_tmpBackgroundImage.clear();
    if (image.isNull())
        return;
    QBuffer buffer(&m_tmpBackgroundImage);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100);
}

void OVActionCanvasLabel::setTmpBackgroundImageRect(const QRect &rect)
{
    m_tmpBackgroundRect = rect;
}

QRect OVActionCanvasLabel::getTmpBackgroundImageRect() const
{
    return m_tmpBackgroundRect;
}

QImage OVActionCanvasLabel::getTmpMotionGraphImage() const
{
    return m_motionGraphFrame;
}

QImage OVActionCanvasLabel::getThisImage(bool forDevice)
{
    OVKeyImageJob job = imageJob(forDevice);
    // The recipe and cache entry come from forDevice, but the flag is cleared before the job runs.
    job.forDevice = false;
    // A complete cache entry is returned as is; otherwise the job runs and keep() stores its
    // result.
    if (!job.isComplete()) {
        job.run();
        job.keep();
    }
    return job.entry.image;
}

QPixmap OVActionCanvasLabel::getThisPixmap()
{
    // A slot whose plugin is removed shows the composer's placeholder instead of a composed image.
    if (OVKeyImageComposer composer = imageComposer(); composer.showsRemovedPlugin())
        return composer.pluginRemovedPixmap();
    const QImage image = getThisImage(false);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QPixmap OVActionCanvasLabel::getMultiActionItemPixmap(int n)
{
    return imageComposer().itemIcon(n, size());
}

QImage OVActionCanvasLabel::getTmpDisplayImage(const QByteArray &data)
{
    return imageComposer().displayImage(data);
}

QImage OVActionCanvasLabel::getTmpDisplayImage(const QImage &image)
{
    return imageComposer().displayImage(image);
}

QPixmap OVActionCanvasLabel::getTmpDisplayPixmap(const QByteArray &data)
{
    return imageComposer().displayPixmap(data);
}

QPixmap OVActionCanvasLabel::getPluginRemovedPixmap()
{
    return imageComposer().pluginRemovedPixmap();
}

QString OVActionCanvasLabel::getMultimediaActionImage(int actionIdx) const
{
    return OVKeyImageComposer::multimediaPicture(actionIdx, m_controller);
}

QString OVActionCanvasLabel::getDeviceBrightnessActionImage(int actionIdx)
{
    return OVKeyImageComposer::deviceBrightnessPicture(actionIdx);
}

void OVActionCanvasLabel::drawTextToImage(QImage &image, bool outlined)
{
    imageComposer().drawTitle(image, outlined);
}

void OVActionCanvasLabel::drawTextToPixmap(QPixmap &pixmap, bool outlined)
{
    imageComposer().drawTitle(pixmap, outlined);
}

QPainterPath OVActionCanvasLabel::addPathText(const QRect &rect, const QFont &font,
                                              const QString &text, const QString &alignment)
{
    return imageComposer().titlePath(rect, font, text, alignment);
}

void OVActionCanvasLabel::addRoundedCorners(QPixmap &pixmap, double rx, double ry)
{
    OVKeyImageComposer::addRoundedCorners(pixmap, rx, ry);
}

// ---- Device records ----

namespace {

// No RotationSnapshot is alive on this thread. kNotReadYet means a snapshot is alive but the angle
// is not read yet. Both sit at the bottom of the int range.
constexpr int kNoSnapshot = std::numeric_limits<int>::min();
constexpr int kNotReadYet = kNoSnapshot + 1;
// The angle of the innermost snapshot on this thread, read when first asked
// for: a key event that shows no picture does not pay for it.
thread_local int t_snapshotAngle = kNoSnapshot;

// Outside a snapshot, every call reads the angle anew. Inside one, the first call reads and stores
// it, so every image made under that snapshot uses the same angle.
int rotationAngle()
{
    if (t_snapshotAngle == kNoSnapshot)
        return Utilities::getRotationAngle();
    if (t_snapshotAngle == kNotReadYet)
        t_snapshotAngle = Utilities::getRotationAngle();
    return t_snapshotAngle;
}

} // namespace

// Saves the enclosing value so nesting restores it. Only the outermost snapshot switches to
// kNotReadYet; an inner one shares the outer one's value.
OVActionCanvasLabel::RotationSnapshot::RotationSnapshot() : m_outer(t_snapshotAngle)
{
    if (t_snapshotAngle == kNoSnapshot)
        t_snapshotAngle = kNotReadYet;
}

OVActionCanvasLabel::RotationSnapshot::~RotationSnapshot()
{
    // Restoring the saved value requires that snapshots end in reverse order of creation on the
    // thread that created them.
    t_snapshotAngle = m_outer;
}

OVKeyImageJob OVActionCanvasLabel::imageJob(bool forDevice, bool pressed)
{
    OVKeyImageJob job;
    job.recipe = imageComposer().recipe(forDevice);
    job.model = deviceModel();
    job.byteBudget = kKeyImageBudget;
    job.forDevice = forDevice;
    job.pressed = pressed;
    const bool turnsBySetting = Utilities::followsRotationSetting(job.model);
    if (turnsBySetting)
        job.rotationAngle = rotationAngle();
    // Non-cacheable recipes leave cacheKey and entry empty; callers render those directly.
    if (!job.recipe.isCacheable())
        return job;
    // The size tells the large knob's device picture from its preview.
    job.cacheKey = QStringLiteral("%1|%2|%3|%4|%5|%6x%7")
                       .arg(job.model, m_currentProfilePath, m_controller)
                       .arg(m_location)
                       .arg(m_currentMultiActionItemIndex)
                       .arg(job.recipe.size.width())
                       .arg(job.recipe.size.height());
    // The turn changes only the bytes, but a preview and the device picture
    // share their entry.
    job.fingerprint = job.recipe.fingerprint();
    // Adds the angle only for models that follow the rotation setting, so changing that setting
    // misses the cache for them.
    if (turnsBySetting)
        job.fingerprint += QByteArray::number(job.rotationAngle);
    job.entry = OVKeyImageCache::instance().find(job.cacheKey, job.fingerprint);
    return job;
}

QList<OVKeyImageJob> OVActionCanvasLabel::pageImageJobs()
{
    // A cacheable device job is enough, except on the large knob. A non-cacheable device job is
    // dropped and the preview job is added. Example: large knob, cacheable gives [device,
    // preview]; non-cacheable gives [preview].
    QList<OVKeyImageJob> jobs{imageJob(true)};
    if (jobs.first().isCacheable() && !imageComposer().isLargeKnob())
        return jobs;
    if (!jobs.first().isCacheable())
        jobs.removeFirst();
    jobs.append(imageJob(false));
    return jobs;
}

// The pictures a page's jobs made, as the device takes them.
ImageStruct OVActionCanvasLabel::deviceRecord(const OVKeyImageJob &job)
{
    // Uses the size of the image the job kept, together with the job's device bytes.
    return recordWith(job.entry.image.size(), job.deviceBytes());
}

ImageStruct OVActionCanvasLabel::deviceRecord(bool pressed)
{
    OVKeyImageJob job = imageJob(true, pressed);
    // A non-cacheable recipe renders directly, and the pressed look is applied here instead of
    // through the job.
    if (!job.isCacheable()) {
        const QImage image = OVKeyImageComposer::render(job.recipe);
        return recordOf(pressed && !image.isNull() ? OVKeyImageComposer::pressedImage(image)
                                                   : image);
    }
    if (!job.isComplete()) {
        job.run();
        job.keep();
    }
    return deviceRecord(job);
}

// An animation frame's record: its encodes are kept per frame.
ImageStruct OVActionCanvasLabel::recordOf(QImage image)
{
    // A null image gives empty data, so recordWith returns an empty record. m_frameEncoder is
    // reset in tryToStopMotionGraphMovie.
    const QByteArray data =
        image.isNull() ? QByteArray() : m_frameEncoder.encode(deviceModel(), image);
    return recordWith(image.size(), data);
}

ImageStruct OVActionCanvasLabel::recordWith(const QSize &size, const QByteArray &data)
{
    // The log line is emitted even when the data turns out to be empty.
    emit sigPrintLog(QStringLiteral("Send this image to device, image size(%1, %2)")
                         .arg(size.width())
                         .arg(size.height()));
    // A default record with empty data is returned; callers test record.data.isEmpty().
    if (data.isEmpty())
        return {};
    const QString model = deviceModel();
    ImageStruct record;
    record.type = ImageStruct::KeyImage;
    // Only these two models, and only on SecondaryScreen, send a region record placed at
    // m_tmpBackgroundRect; every other case sends a key image at m_location.
    if ((model == QLatin1String("KEBA") || model == QLatin1String("ZP6IN2"))
        && m_controller == QLatin1String("SecondaryScreen")) {
        record.type = ImageStruct::RegionImage;
        record.rect = m_tmpBackgroundRect;
    }
    record.data = data;
    record.location = m_location;
    return record;
}

ImageStruct OVActionCanvasLabel::getThisImageDataStruct()
{
    return deviceRecord(false);
}

// Gives the pressed record; sendThisPixmap picks it while m_keyDown is set.
ImageStruct OVActionCanvasLabel::getThisScaledImageDataStruct()
{
    return deviceRecord(true);
}
