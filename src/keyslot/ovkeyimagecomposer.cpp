// Key image composition: where the slot image comes from, how it is sized
// for the device, the title over it, the pressed look and the device records.
#include <QBuffer>
#include <QCache>
#include <QDateTime>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPen>

#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "profiles/ovprofilemanager.h"
#include "keyslot/ovstateimagepath.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "OVCommon/src/utilities.h"

using namespace OVBuiltInActions;

namespace {

// JPEG limits of one key record; animation frames must go out quickly.
constexpr int kKeyImageBudget = 9000;
constexpr int kAnimationFrameBudget = 3000;
// Pictures come from plugins and imported profiles: refuse absurd sizes
// before they are decoded.
constexpr int kMaxImageSide = 4096;
// Encoded frames kept per running animation (about 3 KB each).
constexpr int kMaxCachedFrames = 512;
// Decoded pictures kept across compositions, in KiB.
constexpr int kDecodedCacheKiB = 64 * 1024;

// A 256 x 256 transparent PNG with a white question mark.
const char kPluginRemovedPng[] =
    "iVBORw0KGgoAAAANSUhEUgAAAQAAAAEACAYAAABccqhmAAAACXBIWXMAAA7EAAAOxAGVKw4bAAAMM0lEQVR4nO3df+zd1V3H"
    "8efZoGMdMOmmoSxsOlBYNSM2LkFnos5W4y8oidsMOFn4QxMzFFkcxiUm/oiRmSjM+o9/AQL+oQ5KMobA9v0m1h/8Qc3MJHWT"
    "oe2gSwYla1k317KXf3xulwaB9vu593zOvZ/P85Hcf9pv3uece+953/M55/M5ByRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJ"
    "kiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkqQJKK0roDqSnAVcAmw75fUW4I3A+ae8AI6c8voq8DTwxCmvJ0sp"
    "J4asv4ZhAhiJJJuAK4EdwE5gO7BpQeG/CewDHpm9HiulfHNBsdWQCWCFJTkfeC9wDfDjwBsGKvprwDrwCeDvSilHBipXmrYk"
    "r02yM8ndSY6lvWPp6rIjyWtbvz/SKCU5N8mHkxxo2dtP40C6Op7b+v2SRiHJliS/l+S5pl17Y55LV+cLWr9/0kpK94v/R0mO"
    "Nu3K8zmarg1DzU1Iqy1JSfJLSb7UtOsu1sEk70/ipPOS8QNZIkl+ANgN/FjrulSyDtxYSvlc64qo85rWFRAkeU2SD9OttY+1"
    "80O3VLkvyc1J/O4tAUcAjSX5LuAO4GcaV2VonwKuL6V8pXVFpswE0FCSnwDuAba2rksjh4DrSilrrSsyVQ7DGknyK8DDTLfz"
    "Q9f2h5N8oHVFpsoEMLB0s/y/A9wJnNW6PkvgLOCuJLe4SjA83/ABzSa+bgNubF2XJfUXwE2llG+1rshUmAAGMvt1ux07/+l8"
    "nC4JpHVFpsBLgOF8BDv/mfgN4LdbV2IqHAEMIMn1dEt9OnPXl1Lual2JsTMBVDZb6nsYJ/w26gTwUy4R1mUCqGh2k89ngQtb"
    "12VFHQKu8GahepwDqGQ2438Hdv55bAXu8Lbhenxj67mJ6d3eW8PPAr/ZuhJj5SVABbOn+vYBZ7euC/AF4J/oLkW+CDwFPAsc"
    "m70ANs9ebwa+B3g7cAXwbuB7B67vyzkObPcpwsUzASzYbL1/jbZP9e0F7gXuL6UcmidQkq3ALuA6uoTQyjrwHu8P0FKbbXzR"
    "wokkdya5rGLbLpuVcaJRG99Xq23S3NJt49ViJ59PJbl0wHZemuShBu08GLcX07JKt//dkA4nuTYNHqJJ91DTtUmeH7jNfzh0"
    "W8fMOYAFSbIF+B9gqC2xnwR+rpTynwOV97LSXXJ8ku4YsiEcBd5WSnl+oPJGzWXAxfkQw3X+vcCVrTs/wKwOV9KtNAzhPLr3"
    "WloO6a79h9q3/+4kr2vd5pdKck6SewZ6D56Lh48shCOAxfg1YMsA5XwM+EAp5X8HKGtDSinfAH4Z+NMBitsC/OoA5UivLt1Z"
    "fUMc13V3VmDHnHSTg0OMBA7EswjVWrpDMWv7xyzhsP+VpLsc2DvA+7KjdVtXnZcA8/tg5fhPAtcs47D/lcwuB3bR1b2m6yvH"
    "H72lH1IusyTnA18GXl+piOeBH16G2f4+0i0R/gtQ65DQrwMXllKOVIo/eo4A5vNe6nV+gA+taueHby8R1twG7fXAL1aMP3om"
    "gPlcUzH2Q8DfVIw/lHuBf6gYv+ZnMHpeAvSUZBNwGKhxb/qLwOWllP+qEHtw6Z5T2A/UmLV/AdhSSjleIfboOQLo70rqdH6A"
    "e8bS+QFmbbm3Uvhz6T4L9WAC6K/mEtQfV4zdSs02uRzYkwmgv52V4u5d5Ym/V1JK2U+95wVqfRajZwLoIclZwPZK4WsNlZdB"
    "rbZtn30m2iATQD+XAJsqxb6vUtxlUKttr6Pbx1AbZALoZ1uluF8opXy5UuzmZvsT1prcrPWZjJoJoJ9aX7ahnqlvaW+luCaA"
    "HkwA/dT6sn22Utxl8u+V4n5/pbijZgLo5y2V4n6xUtxlUquNF1WKO2omgH7eWCnuU5XiLpNaCaDWZzJqJoB+zq8U99lKcZfJ"
    "c5Xi1vpMRs0E0E+tL9ux0//JyqvVRhNADyaAfkwA/dVqo5cAPZgA+qnx5NkLPtGmoZkA+pnrwM0BYy6jzZXifrVS3FEzAfTz"
    "xIrEXEa1EoDbgvVgAujngRWJuYzeVCmuCaAHE0A/99GdUbcoR4H7FxhvmdV6aMdLgB5MAD2UUg7TndKzKLfOYk5BrQTwTKW4"
    "o2YC6O/PgH9bQJx9wJ8vIM6qeGeluP9RKe6omQB6KqUcA65mvl+eZ4Bds1hT8aOV4k5lElXLJMnFSfb1ONbq8SQXt67/kJJs"
    "XdCRYC/n+1q3TxOVZHOSjyY5cgZf1COzv621HLa0kvx6pc7/jbglmFpLsiXJDUnuT/L5JEdnr8/P/u2GJEMcI76UUu/A0H9u"
    "3TZJryLJ5ZU6f5L8fuv2rSonATWU360Y+9GKsUfNo8FUXTwabGk5AlBVSQqwmzqdH2Ddzt+fCUC1XQv8dMX4Yz5HoTovAVRN"
    "ksuAfwW+o1IRx4ALSymLfC5jUhwBqIokbwY+Sb3OD/AJO/98TABauCTn0D3deEnlou6sHF/SRiQpSe6puOZ/0oEktSYWJ8MR"
    "gBZmNuN/K93EX223lVJeHKAcSaeT5Jwk9w7wy58kzyY5t3Wbx8AHKDS3JN9Jtxz37oGKvL2U8sJAZY2ay4CaS7qlvgept9PP"
    "Sx0F3lZKeX6g8kbNOQD1km6y7zq6df6hOj90v/52fqmVJJcmeWig6/1THUzyhtbtlyYp3SO9dyV5sUHnT5L3tX4PxsY5AL2q"
    "JFuBa4DrgB9pWJU14CdLKWlYh9ExAUxckk10p/Vspju04+2z1zvpNvC8tF3tvu04sL2U8rnWFRkblwEnJMmbgF3AVcA2YCuw"
    "CtfUt9j563AEMAHpNiC9GfgIcF7j6mzUg8DPO/SvwwQwcum2Ht8D/GDruvRwCLiilPKV1hUZKy8BRmzW+R+jG+qvmhPAtXb+"
    "urwRaKRmw/49rGbnB7ihlLLeuhJjZwIYr5tZzWE/dJN+f926ElPgHMAIzWb7n2L1JvwAPg7c5KTfMBwBjNMuVrfz/5adfzgm"
    "gHG6qnUFeriF7pf/W60rMiWuAozTttYV2IATdBN+XvM3YAIYp1WZ+T9Et9S33roiU+Uk4AglWYVr6AeBD7rO35ZzABracbol"
    "yl+w87fnJYCGtA7c6IM9y8MRgIbwJeD9wHvs/MvFEYBqOgrcDvxJKeVrrSuj/88EoBoOA7cBu93Ac7mZALRIB+k6/l+5b/9q"
    "MAFoXl8H/h64A1jzTr7VYgJQHy/QzejfB/ytR3SvLhOANuIPgEeAx0opx1tXRvPzTsARqnUnYCnF78vIeB+ANGEmAGnCTADS"
    "hJkApAkzAUgTZgKQJswEIE2YCUCaMBOANGEmAGnCTADShJkApAkzAUgTZgKQJswEIE2YCUCaMBOANGEmgHGqsQe/u/yOkAlg"
    "nA6tSEw1ZgIYpydWJKYaMwGM0wMrElONucvrCCXZAvw3cN6CQh4FvruUcnhB8bQkHAGM0KyjfmyBIW+180srJMnmJPsyv8eT"
    "bG7dHkkblOTiJE/P0fmfTnJx63ZI6mmWBPqMBB6380sjkO5y4KNJjpxBxz8y+1uH/RPgKsCEpFsd2AVcBWwDts7+6xDdOv8D"
    "wP1O+EmSJEmSJEmSJEmSJEmSJEmSJC0nHwaaiCQFuBy4GtgBvBW4aPbfzwAHgEeBPcD+Ukpa1FPSgiV5V5L1DewFsJbkXa3r"
    "LWkOSc5O8pcb6PgvtTvJ2a3bIWmDklyQ5DNzdP6TPpPkgtbtkXSGZr/8awvo/Cd9Oo4EpNWQ+Yb9r2R363ZJOo10E361ODEo"
    "LaskJYsd+r/UWus2arG8D2BEkryD+od4vqOUsr9yGRqIR4ONy9UjKUMDMQGMy44Bytg5QBkaiAlgXN46QBmeFjQiJoBxuej0"
    "f7ISZWggJgBpwkwA4/LMSMrQQEwA43JggDIODlCGBmICGJdHByjjkQHK0EBMAOOyZyRlaCAmgHHZD6xXjL/uXYDSEkvdh4F+"
    "qHX7JJ1GfBxYmq50G4IsYjegk9wQRFolWdyWYJ+OW4JJqyfdSGD3HJ3fTUGlVZduYnBtAx1/LU74TYIbgkxIkpMHg+yke6rv"
    "1INBDtLd5LPHpT5JkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJkiRJ"
    "kiRJkiRJkiRJK+D/ANDjAkgnyU+eAAAAAElFTkSuQmCC";

QImage paintable(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
    }
}

bool tooLarge(const QSize &size)
{
    return size.width() > kMaxImageSide || size.height() > kMaxImageSide;
}

// The first frame only; animated files are the animation's business.
QImage readBounded(QImageReader &reader)
{
    if (tooLarge(reader.size()))
        return {};
    const QImage image = reader.read();
    if (image.isNull() || image.size().isEmpty() || tooLarge(image.size()))
        return {};
    return paintable(image);
}

QImage decodeBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readBounded(reader);
}

// Decoded pictures by file, so a page refresh decodes each picture once
// while it stays unchanged on disk. Slots compose on more than one thread.
class DecodedImageCache
{
public:
    QImage load(const QFileInfo &info)
    {
        const QString key = info.absoluteFilePath();
        const qint64 modified = info.lastModified().toMSecsSinceEpoch();
        {
            QMutexLocker locker(&m_mutex);
            const Entry *entry = m_entries.object(key);
            if (entry && entry->modified == modified && entry->size == info.size())
                return entry->image;
        }
        QImageReader reader(key);
        const QImage image = readBounded(reader);
        QMutexLocker locker(&m_mutex);
        m_entries.insert(key, new Entry{image, modified, info.size()},
                         qMax<qsizetype>(1, image.sizeInBytes() / 1024));
        return image;
    }

private:
    struct Entry
    {
        QImage image;
        qint64 modified;
        qint64 size;
    };
    QMutex m_mutex;
    QCache<QString, Entry> m_entries{kDecodedCacheKiB};
};

QImage loadFile(const QString &file)
{
    if (file.isEmpty())
        return {};
    const QFileInfo info(file);
    if (!info.isFile())
        return {};
    static DecodedImageCache cache;
    return cache.load(info);
}

// `file` itself, then `name` with each image extension appended, each
// resolved by `resolve` (names in manifests carry no extension).
template <typename Resolve>
QImage loadWithExtensions(const QString &file, const QString &name, Resolve resolve)
{
    QImage image = loadFile(file);
    if (!image.isNull() || name.isEmpty())
        return image;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        image = loadFile(resolve(name + '.' + QString::fromLatin1(format)));
        if (!image.isNull())
            return image;
    }
    return image;
}

QImage loadFromPlugin(const QString &folder, const QString &name)
{
    const auto resolve = [&folder](const QString &n) {
        return OVStateImagePath::pluginFile(folder, n);
    };
    return loadWithExtensions(resolve(name), name, resolve);
}

QImage scaledTo(const QImage &image, const QSize &size)
{
    if (image.isNull() || image.size() == size || size.isEmpty())
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString manifestImage(const QJsonArray &manifestStates, int index)
{
    if (index < 0 || index >= manifestStates.size())
        return {};
    return manifestStates.at(index).toObject().value("Image").toString();
}

void setRenderHints(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

} // namespace

QImage OVActionCanvasLabel::pluginRemovedImage()
{
    static const QImage image =
        QImage::fromData(QByteArray::fromBase64(QByteArray(kPluginRemovedPng)), "PNG");
    return image;
}

QImage OVActionCanvasLabel::defaultActionImage()
{
    return QImage(QStringLiteral(":/images/defaultActionImage.png"));
}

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

bool OVActionCanvasLabel::isLargeKnob() const
{
    const QString model = deviceModel();
    return (model == QLatin1String("Hesk-YV2") || model == QLatin1String("ZenloProKB"))
        && m_location == Utilities::getLocationByCoordinates(model, 3, 0);
}

QSize OVActionCanvasLabel::deviceImageSize() const
{
    return Utilities::getDeviceSize(deviceModel(), m_controller, size());
}

QString OVActionCanvasLabel::getMultimediaActionImage(int actionIdx) const
{
    static const QHash<int, QString> pictures = {
        {1, "btn_media_play_pause"},          {22, "btn_media_play_pause"},
        {2, "btn_media_next_track"},          {3, "btn_media_stop"},
        {4, "btn_media_mute"},                {5, "btn_media_volume_up"},
        {6, "btn_media_volume_down"},         {7, "btn_media_brightness_up"},
        {8, "btn_media_brightness_down"},     {9, "btn_media_contrast_up"},
        {10, "btn_media_contrast_down"},      {11, "btn_media_eject"},
        {12, "btn_media_video_mirror"},       {13, "btn_media_fast_forward"},
        {14, "btn_media_rewind"},             {15, "btn_media_kbdbrightness_up"},
        {16, "btn_media_kbdbrightness_down"}, {17, "btn_media_kbdbacklight"},
        {18, "btn_media_volume"},
    };
    if (actionIdx == 0) {
        return m_controller == QLatin1String("Knob") ? QStringLiteral("Images/btn_media_volume")
                                                     : QStringLiteral("Images/btn_media_prev_track");
    }
    const QString name = pictures.value(actionIdx);
    return name.isEmpty() ? QString() : QStringLiteral("Images/") + name;
}

QString OVActionCanvasLabel::getDeviceBrightnessActionImage(int actionIdx) const
{
    if (actionIdx == 0)
        return QStringLiteral("Images/btn_keybrightness_increase");
    if (actionIdx == 1)
        return QStringLiteral("Images/btn_keybrightness_decrease");
    return {};
}

QString OVActionCanvasLabel::builtInPicture(const QString &uuid) const
{
    if (uuid == kMultimedia)
        return getMultimediaActionImage(getMultimediaActionIndex());
    if (uuid == kDeviceBrightness)
        return getDeviceBrightnessActionImage(getDeviceBrightnessActionIndex());
    return {};
}

QImage OVActionCanvasLabel::getThisImage(bool forDevice)
{
    if (OVPluginManager::isPluginRemoved(deviceModel(), getActionUUID()))
        return getTmpDisplayImage(pluginRemovedImage());
    if (!m_tmpBackgroundImage.isEmpty())
        return getTmpDisplayImage(m_tmpBackgroundImage);
    if (!m_tmpDisplayImageData.isEmpty())
        return getTmpDisplayImage(m_tmpDisplayImageData);
    if (forDevice && !m_motionGraphFrame.isNull())
        return getTmpDisplayImage(m_motionGraphFrame);

    QImage image = loadStateImage();
    if (image.isNull())
        return image;
    image = scaledTo(image, isLargeKnob() ? QSize(140, 140) : deviceImageSize());
    drawTextToImage(image, true);
    return image;
}

int OVActionCanvasLabel::shownStateIndex()
{
    // An index past the states is a stale one: start over at the first.
    if (getState() > getStates().size())
        setState(0);
    return getState();
}

QString OVActionCanvasLabel::stateImageOrBuiltIn(int state) const
{
    const QString path = getImage(state);
    return path.isEmpty() ? builtInPicture(getActionUUID()) : path;
}

QImage OVActionCanvasLabel::loadStateImage()
{
    const int state = shownStateIndex();
    const QString path = stateImageOrBuiltIn(state);
    if (OVStateImagePath::isDataUri(path))
        return decodeBytes(Utilities::getImageFromDataURIScheme(path));
    return loadFromFiles(path, state);
}

QImage OVActionCanvasLabel::loadFromFiles(QString path, int state)
{
    const QString uuid = getActionUUID();
    OVPluginManager *plugins = pluginManager();
    const QJsonArray manifestStates =
        plugins ? plugins->findActionDataFromPluginByUUID(uuid).value("States").toArray()
                : QJsonArray();
    if (path.isEmpty())
        path = manifestImage(manifestStates, state);

    const auto pageFile = [this](const QString &name) {
        return OVStateImagePath::pageImageFile(m_currentProfilePath, name);
    };
    QImage image = loadWithExtensions(getCustomImagesAbsolutePath(path), path, pageFile);
    if (image.isNull())
        image = loadFromPlugin(m_pluginFilePath, path);
    if (image.isNull() && !path.isEmpty())
        image = loadFromPlugin(m_pluginFilePath, path + QStringLiteral("@2x"));
    if (image.isNull() && !manifestStates.isEmpty())
        image = loadRepairedFromManifest(manifestStates, state);
    if (image.isNull() && !uuid.isEmpty())
        image = paintable(defaultActionImage());
    return image;
}

QImage OVActionCanvasLabel::loadRepairedFromManifest(const QJsonArray &manifestStates, int state)
{
    // Stored states may name pictures an updated plugin no longer has.
    // States past the manifest's keep their own picture.
    QJsonArray repaired = getStates();
    for (int i = 0; i < repaired.size() && i < manifestStates.size(); ++i) {
        QJsonObject entry = repaired.at(i).toObject();
        entry.insert("Image", manifestImage(manifestStates, i));
        repaired[i] = entry;
    }
    if (repaired != getStates())
        setStates(repaired);
    const QString path = getImage(state);
    return path.isEmpty() ? QImage() : loadFromPlugin(m_pluginFilePath, path);
}

QImage OVActionCanvasLabel::getTmpDisplayImage(const QByteArray &data)
{
    return getTmpDisplayImage(decodeBytes(data));
}

QImage OVActionCanvasLabel::getTmpDisplayImage(const QImage &image)
{
    if (image.isNull())
        return image;
    QImage sized = scaledTo(paintable(image), deviceImageSize());
    drawTextToImage(sized, true);
    return sized;
}

QPixmap OVActionCanvasLabel::getTmpDisplayPixmap(const QByteArray &data)
{
    const QImage image = decodeBytes(data);
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(scaledTo(image, deviceImageSize()));
    drawTextToPixmap(pixmap, true);
    return pixmap;
}

QPixmap OVActionCanvasLabel::getPluginRemovedPixmap()
{
    return QPixmap::fromImage(scaledTo(pluginRemovedImage(), deviceImageSize()));
}

QPixmap OVActionCanvasLabel::getThisPixmap()
{
    if (OVPluginManager::isPluginRemoved(deviceModel(), getActionUUID()))
        return getPluginRemovedPixmap();
    if (!m_tmpBackgroundImage.isEmpty())
        return getTmpDisplayPixmap(m_tmpBackgroundImage);
    if (!m_tmpDisplayImageData.isEmpty())
        return getTmpDisplayPixmap(m_tmpDisplayImageData);
    const QImage image = loadStateImage();
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(scaledTo(image, deviceImageSize()));
    drawTextToPixmap(pixmap, true);
    return pixmap;
}

QString OVActionCanvasLabel::titleText() const
{
    const QString uuid = getActionUUID();
    if (uuid == kPageIndicator)
        return pageIndicatorText();
    if (uuid == kGotoPage)
        return QString::number(getPageIndex());
    // A negative target hides the title as well.
    if (!getShowTitleState(0) || static_cast<unsigned>(m_target) > 1u)
        return {};
    const QString title = userTitleEnabled() ? getTitle(0) : QString();
    return title.isEmpty() ? m_tmpDisplayString : title;
}

QString OVActionCanvasLabel::pageIndicatorText() const
{
    const QJsonObject pages =
        OVProfileManager::getProfilePages(m_currentMainProfileName, m_currentMainProfilePath);
    const QString current = pages.value("Current").toString();
    if (current.isEmpty())
        return QStringLiteral("1");
    const QJsonArray names = pages.value("Pages").toArray();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).toString() == current)
            return QString::number(i + 1);
    }
    return {};
}

void OVActionCanvasLabel::drawTextToImage(QImage &image, bool outlined)
{
    if (!image.isNull())
        drawTitle(image, outlined);
}

void OVActionCanvasLabel::drawTextToPixmap(QPixmap &pixmap, bool outlined)
{
    if (!pixmap.isNull())
        drawTitle(pixmap, outlined);
}

void OVActionCanvasLabel::drawTitle(QPaintDevice &target, bool outlined)
{
    const QString text = titleText();
    if (text.isEmpty())
        return;
    QPixmap overlay(target.width(), target.height());
    overlay.fill(Qt::transparent);
    QPainter painter(&overlay);
    setRenderHints(painter);

    QFont font = painter.font();
    font.setFamily(getTitleFontFramily(0));
    font.setPointSize(getTitleFontSize(0) + 2);
    font.setWeight(getTitleBoldState(0) ? QFont::Bold : QFont::Normal);
    font.setItalic(getTitleItalicState(0));
    font.setUnderline(getTitleUnderlineState(0));
    const QPainterPath path = addPathText(overlay.rect(), font, text, getTitleAlignment(0));

    const QColor colour = getTitleColor(0);
    if (outlined) {
        const QColor outline(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
        painter.strokePath(path, QPen(outline, 2));
    }
    painter.fillPath(path, colour);
    painter.setPen(QPen(colour, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.end();

    QPainter onto(&target);
    onto.drawPixmap(0, 0, overlay);
}

QPainterPath OVActionCanvasLabel::addPathText(const QRect &rect, const QFont &font,
                                              const QString &text,
                                              const QString &alignment) const
{
    QFont lineFont = font;
    if (isLargeKnob())
        lineFont.setPointSize(lineFont.pointSize() * 2);
    const QFontMetrics metrics(lineFont);
    const int h = metrics.height();
    const int a = metrics.ascent();
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int n = int(lines.size());
    const int height = rect.bottom() - rect.top();
    const bool bottom = alignment == QLatin1String("bottom");

    int y0 = a + ((height + 1) - n * h) / 2;
    if (alignment == QLatin1String("top"))
        y0 = h < 14 ? h / 2 + 2 : h / 2 + h / 7;
    else if (bottom)
        y0 = h / 6 + height - h / 4 + 1;

    QPainterPath path;
    for (int i = 0; i < n; ++i) {
        const int baseline = bottom ? y0 + (i - n + 1) * h : y0 + i * h;
        const int width = metrics.horizontalAdvance(lines.at(i));
        const int x = ((rect.right() + 1) - (width + rect.left())) / 2;
        path.addText(x, baseline, lineFont, lines.at(i));
    }
    return path;
}

void OVActionCanvasLabel::addRoundedCorners(QPixmap &pixmap, double rx, double ry)
{
    if (pixmap.isNull())
        return;
    QPixmap rounded(pixmap.size());
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    setRenderHints(painter);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rounded.rect()), rx, ry, Qt::AbsoluteSize);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, pixmap);
    painter.end();
    pixmap = rounded.copy();
}

ImageStruct OVActionCanvasLabel::recordOf(QImage image)
{
    emit sigPrintLog(QStringLiteral("Send this image to device, image size(%1, %2)")
                         .arg(image.width())
                         .arg(image.height()));
    if (image.isNull())
        return {};
    const QString model = deviceModel();
    ImageStruct record;
    record.type = ImageStruct::KeyImage;
    if ((model == QLatin1String("KEBA") || model == QLatin1String("ZP6IN2"))
        && m_controller == QLatin1String("SecondaryScreen")) {
        record.type = ImageStruct::RegionImage;
        record.rect = m_tmpBackgroundRect;
    }
    record.data = m_motionGraphFrame.isNull()
        ? Utilities::getImageByteArrayData(model, image, kKeyImageBudget)
        : encodedAnimationFrame(model, image);
    record.location = m_location;
    return record;
}

QByteArray OVActionCanvasLabel::encodedAnimationFrame(const QString &model, QImage &image)
{
    // A looping animation composes the same pictures again and again; the
    // budget search costs up to a dozen JPEG encodes per frame, so each
    // distinct picture is encoded once per model and turn.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(model.toUtf8());
    hash.addData(QByteArray::number(Utilities::getRotationAngle()));
    hash.addData(QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height())
                 + ':' + QByteArray::number(int(image.format())));
    hash.addData(QByteArrayView(image.constBits(), image.sizeInBytes()));
    const QByteArray key = hash.result();
    const auto cached = m_frameEncodeCache.constFind(key);
    if (cached != m_frameEncodeCache.constEnd())
        return cached.value();
    const QByteArray bytes = Utilities::getImageByteArrayData(model, image, kAnimationFrameBudget);
    if (m_frameEncodeCache.size() < kMaxCachedFrames)
        m_frameEncodeCache.insert(key, bytes);
    return bytes;
}

ImageStruct OVActionCanvasLabel::getThisImageDataStruct()
{
    return recordOf(getThisImage(true));
}

ImageStruct OVActionCanvasLabel::getThisScaledImageDataStruct()
{
    const QImage image = getThisImage(true);
    if (image.isNull())
        return recordOf(image);
    const int w = image.width();
    const int h = image.height();
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.drawImage(QPoint(int(w * 0.2 * 0.5), int(h * 0.2 * 0.5)),
                      image.scaled(int(w * 0.8), int(h * 0.8), Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation));
    painter.end();
    return recordOf(canvas);
}

bool OVActionCanvasLabel::itemPluginUnavailable(const QString &pluginFolder) const
{
    OVPluginManager *plugins = pluginManager();
    const QString name = QFileInfo(pluginFolder).fileName();
    QJsonObject manifest = plugins->getThirdPartyPluginData(name);
    if (manifest.isEmpty())
        manifest = plugins->getPrivatePluginData(name);
    const PluginData plugin(manifest);
    if (plugin.Actions.isEmpty())
        return false;
    const QString model = deviceModel();
    const bool listed = OVStoreCacheHandler::getDeviceArrayByPluginName(name).contains(model);
    if (!plugin.PrivateAPI)
        return !listed;
    const bool restrictedModel =
        model == QLatin1String("Orvane[Q09K]") || model == QLatin1String("UW-482");
    return restrictedModel && name == kObsStudioPlugin && !listed;
}

QPixmap OVActionCanvasLabel::getMultiActionItemPixmap(int n)
{
    const QJsonArray items = getMultiActionData();
    if (n < 0 || n >= items.size())
        return {};
    const QJsonObject item = items.at(n).toObject();
    OVPluginManager *plugins = pluginManager();
    const QString folder =
        plugins ? plugins->findPluginPathByUUID(item.value("UUID").toString()) : QString();

    QImage image;
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || itemPluginUnavailable(folder))
        image = pluginRemovedImage();
    else
        image = loadItemImage(item, folder);
    if (image.isNull())
        return {};

    QPixmap pixmap = QPixmap::fromImage(scaledTo(image, size()));
    const int w = pixmap.width();
    const int radius = m_controller == QLatin1String("Knob") ? w / 2 : 2 * w / 9;
    addRoundedCorners(pixmap, radius, radius);
    return pixmap;
}

QImage OVActionCanvasLabel::loadItemImage(const QJsonObject &item, const QString &folder)
{
    const int state = item.value("Settings").toObject().value("State").toInt(0);
    const QString uuid = item.value("UUID").toString();
    QString path = getImage(state);
    if (path.isEmpty())
        path = builtInPicture(uuid);
    if (OVStateImagePath::isDataUri(path))
        return decodeBytes(Utilities::getImageFromDataURIScheme(path));
    QImage image = loadFromPlugin(folder, path);
    if (!image.isNull())
        return image;

    const QJsonArray manifestStates =
        pluginManager()->findActionDataFromPluginByUUID(uuid).value("States").toArray();
    const QString manifestPath = manifestImage(manifestStates, item.value("State").toInt(0));
    if (manifestPath.isEmpty())
        return image;
    image = loadFromPlugin(folder, manifestPath);
    QJsonArray states = item.value("States").toArray();
    if (state >= 0 && state < states.size()
        && states.at(state).toObject().value("Image").toString() != manifestPath) {
        QJsonObject entry = states.at(state).toObject();
        entry.insert("Image", manifestPath);
        states[state] = entry;
        setStates(states);
    }
    return image;
}
