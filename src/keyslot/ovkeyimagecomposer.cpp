// Key image composition: where a key's picture comes from, how it is sized
// for the device, the title over it and the pressed look.
#include "keyslot/ovkeyimagecomposer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPen>
#include <QPoint>

#include <cmath>
#include <limits>
#include <utility>

#include "keyslot/ovpicturecache.h"
#include "keyslot/ovpicturefilelookup.h"
#include "keyslot/ovstateimagepath.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/ovfilestamps.h"
#include "OVCommon/src/utilities.h"

using namespace OVBuiltInActions;

namespace {

// Used when a state gives no font size, or gives 0. paintTitle then draws the title two points
// larger than this value.
constexpr int kDefaultFontSize = 8;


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
    return OVPictureCache::paintable(image);
}

// One side past the picture cache's limit is enough to refuse a picture; both sides must be within
// it.
bool tooLarge(const QSize &size)
{
    return size.width() > OVPictureCache::kMaxSide || size.height() > OVPictureCache::kMaxSide;
}

// The first frame only; animated files are the animation's business.
QImage readBounded(QImageReader &reader)
{
    // Checked from the header before decoding, so an oversized file is refused without being
    // decoded. A reader that cannot tell the size gives an invalid size, which passes here.
    if (tooLarge(reader.size()))
        return {};
    const QImage image = reader.read();
    // Checked again after decoding, because the header size may be missing. A null or zero-sized
    // result counts as no picture.
    if (image.isNull() || image.size().isEmpty() || tooLarge(image.size()))
        return {};
    return paintable(image);
}

QImage decodeBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    // The buffer lives only for this call, and readBounded finishes reading before it returns, so
    // the reader never outlives its device.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readBounded(reader);
}

// `file` decoded at `size` (its own size when empty), once while it stays
// unchanged on disk.
QImage loadFile(const QString &file, const QSize &size = {})
{
    // An empty name, or a path that is missing or is a folder, gives a null image without asking
    // the picture cache. The cache is always given the absolute path.
    if (file.isEmpty())
        return {};
    const QFileInfo info(file);
    if (!info.isFile())
        return {};
    return OVPictureCache::shared().picture(info.absoluteFilePath(), size);
}

// The built-in default picture. stateFiles appends it after every other candidate.
const QString kDefaultActionImageFile = QStringLiteral(":/images/defaultActionImage.png");

QStringList pluginFiles(const QString &folder, const QString &name)
{
    // With no plugin folder there is nothing to look up, so no candidate files are returned.
    if (folder.isEmpty())
        return {};
    return OVPictureFileLookup::shared().existing('g', name, [&folder](const QString &n) {
        return OVStateImagePath::pluginFile(folder, n);
    });
}

QImage loadFromPlugin(const QString &folder, const QString &name)
{
    // The candidates are tried in order. A file that exists but does not decode is skipped in
    // favour of the next one.
    for (const QString &file : pluginFiles(folder, name)) {
        const QImage image = loadFile(file);
        if (!image.isNull())
            return image;
    }
    return {};
}

QImage scaledTo(const QImage &image, const QSize &size)
{
    return OVPictureCache::scaled(image, size);
}

QString manifestImage(const QJsonArray &manifestStates, int index)
{
    // A negative or too-large index gives an empty name rather than reading outside the array.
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

// A premultiplied pixel scaled by a coverage of 0 to 255, rounded as the
// painter rounds when it draws through an antialiased clip.
inline QRgb coveredPixel(QRgb pixel, uint coverage)
{
    // Red and blue sit in two 16-bit lanes of one word, and alpha and green in the other, so each
    // multiply scales two channels at once. Adding x>>8 and 0x80 before shifting approximates
    // dividing by 255 with rounding. Example: alpha 255 at coverage 128 gives 32640, plus 127 plus
    // 128 is 32895, and that shifted right by 8 is 128.
    quint32 redBlue = (pixel & 0xff00ffu) * coverage;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    quint32 alphaGreen = ((pixel >> 8) & 0xff00ffu) * coverage;
    // This lane is already shifted down by 8, so masking with 0xff00ff00 leaves alpha and green
    // back in their own bytes without a second shift.
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return alphaGreen | redBlue;
}

// How much of each pixel a rounded rectangle covers, in the alpha channel:
// white drawn through the painter's own clip, once per size and radius.
// Drawing every preview through that clip costs far more, and the painter
// hands the clipped rows of a window-thread drawing to the thread pool
// that composes the keys.
QImage roundedCoverage(const QSize &size, double rx, double ry)
{
    // The mask count is capped so that many sizes or radii cannot grow the static table without
    // bound.
    constexpr int kMaxKept = 64;
    static QMutex mutex;
    static QHash<QString, QImage> kept;
    // Seventeen significant digits keep two radii that differ only in low digits from sharing a
    // mask.
    const QString key = QStringLiteral("%1x%2/%3/%4")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(rx, 0, 'g', 17)
                            .arg(ry, 0, 'g', 17);
    // The lock is held through the drawing, which keeps the shared hash consistent across the
    // composing threads and stops two threads from drawing the same mask at once.
    QMutexLocker locker(&mutex);
    if (const auto found = kept.constFind(key); found != kept.cend())
        return *found;
    // White everywhere, so after clipping each pixel's alpha is exactly the part of it inside the
    // rounded rectangle.
    QImage white(size, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    QImage coverage(size, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    QPainter painter(&coverage);
    setRenderHints(painter);
    QPainterPath clip;
    // AbsoluteSize makes rx and ry pixel radii, not percentages of the rectangle.
    clip.addRoundedRect(QRectF(coverage.rect()), rx, ry, Qt::AbsoluteSize);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, white);
    painter.end();
    // When the table is full, every kept mask is dropped at once, not just the oldest; the sizes
    // asked for next refill it.
    if (kept.size() >= kMaxKept)
        kept.clear();
    kept.insert(key, coverage);
    return coverage;
}

QImage withRoundedCorners(QImage image, double rx, double ry)
{
    // Premultiplied, so scaling all four channels by one coverage keeps colours right.
    // coveredPixel relies on this, and the mask is made at the same size.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const QImage coverage = roundedCoverage(image.size(), rx, ry);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const auto *covered = reinterpret_cast<const QRgb *>(coverage.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // A fully covered pixel (255) is left as it is. A corner pixel with coverage 0 has all
            // four channels scaled to 0 and becomes fully transparent.
            const uint part = qAlpha(covered[x]);
            if (part != 255)
                line[x] = coveredPixel(line[x], part);
        }
    }
    return image;
}

} // namespace

// ---- Title looks ----

bool OVKeyImageComposer::TitleStyle::shown() const
{
    // A missing ShowTitle shows the title. A value that is present but not a boolean reads as
    // false and hides it.
    return m_state.contains("ShowTitle") ? m_state.value("ShowTitle").toBool() : true;
}

QColor OVKeyImageComposer::TitleStyle::colour() const
{
    // A missing or unparsable colour name falls back to white.
    const QColor colour(m_state.value("TitleColor").toString());
    return colour.isValid() ? colour : QColor(Qt::white);
}

QString OVKeyImageComposer::TitleStyle::alignment() const
{
    // Any non-empty value is passed on unchanged. titleLines treats everything other than "top"
    // and "bottom" as centred.
    const QString alignment = m_state.value("TitleAlignment").toString();
    return alignment.isEmpty() ? QStringLiteral("bottom") : alignment;
}

QString OVKeyImageComposer::TitleStyle::fontFamily() const
{
    const QString family = m_state.value("FontFamily").toString();
    return family.isEmpty() ? Utilities::getSoftwareDefaultFontFamily() : family;
}

bool OVKeyImageComposer::TitleStyle::bold() const
{
    // This is a substring match, so a style such as "Bold Italic" sets both bold and italic.
    return m_state.value("FontStyle").toString().contains(QLatin1String("Bold"));
}

bool OVKeyImageComposer::TitleStyle::italic() const
{
    return m_state.value("FontStyle").toString().contains(QLatin1String("Italic"));
}

int OVKeyImageComposer::TitleStyle::fontSize() const
{
    // Written as a number by the key slot, as decimal text by the profile store.
    const QJsonValue value = m_state.value("FontSize");
    // 0 means no size was given. Examples: 12.7 becomes 12, the text "12" becomes 12, the text
    // "abc" becomes 0 and so the default 8, and 3e10 is too large and also gives 8.
    int size = 0;
    // A number too large for an int counts as no size, not as garbage.
    if (value.isDouble() && std::abs(value.toDouble()) <= std::numeric_limits<int>::max())
        size = int(value.toDouble());
    else if (value.isString())
        size = value.toString().toInt();
    return size == 0 ? kDefaultFontSize : size;
}

bool OVKeyImageComposer::TitleStyle::underline() const
{
    return m_state.value("FontUnderline").toBool();
}

// ---- The record ----

OVKeyImageComposer::OVKeyImageComposer(const ActionData &action, Key key,
                                       Corrections corrections)
    : m_action(action), m_key(std::move(key)), m_corrections(std::move(corrections))
{
}

QJsonObject OVKeyImageComposer::item() const
{
    // While standsForItem() holds, the record accessors below read this item of the action's
    // Actions array. Otherwise they read the action's own fields.
    return m_action.Actions.at(m_key.itemIndex).toObject();
}

QString OVKeyImageComposer::recordUuid() const
{
    return standsForItem() ? item().value("UUID").toString() : m_action.UUID;
}

QJsonObject OVKeyImageComposer::recordSettings() const
{
    return standsForItem() ? item().value("Settings").toObject() : m_action.Settings;
}

QJsonArray OVKeyImageComposer::recordStates() const
{
    return standsForItem() ? item().value("States").toArray() : m_action.States;
}

int OVKeyImageComposer::recordState() const
{
    return standsForItem() ? item().value("State").toInt() : m_action.State;
}

QString OVKeyImageComposer::recordImage(int state) const
{
    // An out-of-range state gives an undefined value, which reads as an empty name;
    // statePictureName then falls back to the built-in picture.
    return recordStates().at(state).toObject().value("Image").toString();
}

// ---- Fixed pictures ----

QImage OVKeyImageComposer::pluginRemovedImage()
{
    // Decoded once, on first use; every later call shares the same image.
    static const QImage image =
        QImage::fromData(QByteArray::fromBase64(QByteArray(kPluginRemovedPng)), "PNG");
    return image;
}

QImage OVKeyImageComposer::defaultActionImage()
{
    // This one is not kept: it is loaded from the resources on each call.
    return QImage(kDefaultActionImageFile);
}

QString OVKeyImageComposer::multimediaPicture(int actionIdx, const QString &controller)
{
    // Index 0 is handled separately because its picture depends on the controller. Indices 1 and
    // 22 share a picture, and any index missing from the table gives no name.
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
        return controller == QLatin1String("Knob") ? QStringLiteral("Images/btn_media_volume")
                                                   : QStringLiteral("Images/btn_media_prev_track");
    }
    const QString name = pictures.value(actionIdx);
    // The folder prefix is added only to a known name, so an unknown index stays empty.
    return name.isEmpty() ? QString() : QStringLiteral("Images/") + name;
}

QString OVKeyImageComposer::deviceBrightnessPicture(int actionIdx)
{
    // Only indices 0 and 1 have a picture; any other index gives an empty name.
    if (actionIdx == 0)
        return QStringLiteral("Images/btn_keybrightness_increase");
    if (actionIdx == 1)
        return QStringLiteral("Images/btn_keybrightness_decrease");
    return {};
}

// The index comes from the shown record's settings, also for an item's icon.
QString OVKeyImageComposer::builtInPicture(const QString &uuid) const
{
    if (uuid == kMultimedia)
        return multimediaPicture(recordSettings().value("actionIdx").toInt(), m_key.controller);
    if (uuid == kDeviceBrightness)
        return deviceBrightnessPicture(recordSettings().value("actionIdx").toInt());
    return {};
}

// ---- Sizes ----

bool OVKeyImageComposer::isLargeKnob() const
{
    // Both conditions are needed: one of the two models, and the location Utilities maps (3, 0) to
    // on that model.
    const QString &model = m_key.deviceModel;
    return (model == QLatin1String("Hesk-YV2") || model == QLatin1String("ZenloProKB"))
        && m_key.location == Utilities::getLocationByCoordinates(model, 3, 0);
}

QSize OVKeyImageComposer::deviceImageSize() const
{
    // The empty QSize is the fallback when the model and controller give no size.
    return Utilities::getDeviceSize(m_key.deviceModel, m_key.controller, QSize());
}

// ---- The key's image ----

QImage OVKeyImageComposer::keyImage(bool forDevice)
{
    // The recipe alone decides what render draws. Recipe::fingerprint hashes the same fields,
    // except that the held image counts only through heldImageKey.
    return render(recipe(forDevice));
}

OVKeyImageComposer::Recipe OVKeyImageComposer::recipe(bool forDevice)
{
    // Precedence runs as follows: a removed plugin's picture, then the background bytes, then the
    // display bytes, then the motion frame (for the device only), and last the state's own picture
    // with the title.
    if (showsRemovedPlugin())
        return heldImageRecipe(pluginRemovedImage(), QByteArrayLiteral("plugin removed"));
    if (!m_key.backgroundImage.isEmpty())
        return bytesRecipe(m_key.backgroundImage);
    if (!m_key.displayImage.isEmpty())
        return bytesRecipe(m_key.displayImage);
    // Previews skip the motion frame and fall through to the state's picture.
    if (forDevice && !m_key.motionFrame.isNull())
        return heldImageRecipe(m_key.motionFrame);

    // On the device a large knob gets 140 x 140; its preview, and every other key, gets the
    // device's own size.
    Recipe recipe = titledRecipe(forDevice && isLargeKnob() ? QSize(140, 140) : deviceImageSize());
    addStatePicture(recipe);
    return recipe;
}

OVKeyImageComposer::Recipe OVKeyImageComposer::titledRecipe(const QSize &size) const
{
    Recipe recipe;
    recipe.size = size;
    recipe.title = titleText();
    // With no title the style fields keep their defaults; render skips paintTitle for an empty
    // title anyway.
    if (recipe.title.isEmpty())
        return recipe;
    // The look always comes from the action's first state, even when the record is an item. An
    // empty States array yields an empty object, and so every default.
    const TitleStyle look(m_action.States.at(0).toObject());
    recipe.fontFamily = look.fontFamily();
    recipe.fontSize = look.fontSize();
    recipe.bold = look.bold();
    recipe.italic = look.italic();
    recipe.underline = look.underline();
    recipe.colour = look.colour();
    recipe.alignment = look.alignment();
    recipe.largeTitle = isLargeKnob();
    return recipe;
}

OVKeyImageComposer::Recipe OVKeyImageComposer::heldImageRecipe(const QImage &image,
                                                               const QByteArray &key) const
{
    // Held images and bytes always use the device size, never the large knob's 140 x 140.
    Recipe recipe = titledRecipe(deviceImageSize());
    recipe.image = image;
    recipe.heldImageKey = key;
    return recipe;
}

OVKeyImageComposer::Recipe OVKeyImageComposer::bytesRecipe(const QByteArray &bytes) const
{
    Recipe recipe = titledRecipe(deviceImageSize());
    recipe.bytes = bytes;
    return recipe;
}

QImage OVKeyImageComposer::render(const Recipe &recipe)
{
    QImage image;
    // Files are decoded at recipe.size by the picture cache. The first one that decodes wins, then
    // the bytes are tried, then the held image.
    for (const QString &file : recipe.files) {
        image = loadFile(file, recipe.size);
        if (!image.isNull())
            break;
    }
    if (image.isNull())
        image = decodeBytes(recipe.bytes);
    if (image.isNull() && !recipe.image.isNull())
        image = paintable(recipe.image);
    // With nothing decodable the result is a null image, and no title is drawn onto it.
    if (image.isNull())
        return image;
    // Every source passes through here, so bytes and held images end up at recipe.size as well.
    image = scaledTo(image, recipe.size);
    if (!recipe.title.isEmpty())
        paintTitle(image, recipe);
    return image;
}

QByteArray OVKeyImageComposer::Recipe::fingerprint() const
{
    QByteArray description;
    QDataStream out(&description, QIODevice::WriteOnly);
    // Each file's stamp is included, so changing a file on disk changes the fingerprint.
    // QDataStream writes strings with their length, so adjacent fields cannot run together.
    for (const QString &file : files)
        out << file << OVFileStamps::shared().fileStamp(file);
    out << heldImageKey << size << title << fontFamily << fontSize << bold << italic << underline
        << largeTitle << colour << alignment << outlined;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(description);
    // The raw bytes are hashed directly instead of through the stream. The result is a 20-byte
    // SHA-1 digest.
    hash.addData(bytes);
    return hash.result();
}

int OVKeyImageComposer::shownState()
{
    // An index past the states is a stale one: start over at the first.
    if (recordState() > recordStates().size()) {
        // The callback lets the owner store the corrected index. Without it, the key still shows
        // state 0, but the record keeps its stale index.
        if (m_corrections.resetState)
            m_corrections.resetState(0);
        return 0;
    }
    return recordState();
}

QString OVKeyImageComposer::statePictureName(int state) const
{
    // The record's own picture comes first; only when that is empty is the built-in picture for
    // its UUID used, which may itself be empty.
    const QString path = recordImage(state);
    return path.isEmpty() ? builtInPicture(recordUuid()) : path;
}

void OVKeyImageComposer::addStatePicture(Recipe &recipe)
{
    const int state = shownState();
    const QString path = statePictureName(state);
    // A data URI becomes bytes and leaves files empty, so render decodes it. Any other name
    // becomes a list of candidate files.
    if (OVStateImagePath::isDataUri(path))
        recipe.bytes = Utilities::getImageFromDataURIScheme(path);
    else
        recipe.files = stateFiles(path, state);
}

QString OVKeyImageComposer::pageImageFile(const QString &name) const
{
    // A correction hook, when set, decides the file. Otherwise a key with no page path has no page
    // file.
    if (m_corrections.pageImageFile)
        return m_corrections.pageImageFile(name);
    return m_key.pagePath.isEmpty() ? QString()
                                    : OVStateImagePath::pageImageFile(m_key.pagePath, name);
}

// The file the state's picture comes from: the page's own, else the
// plugin's, its @2x, or the manifest's after a repair; then the built-in
// default, for a file that does not decode. The first place that has the
// picture is the only one looked at: each look costs a file system call.
QStringList OVKeyImageComposer::stateFiles(QString path, int state)
{
    const QString uuid = recordUuid();
    OVPluginManager *plugins = OVPluginManager::existingInstance();
    // Without a plugin manager there is no manifest, so the manifest fallbacks below find nothing.
    const QJsonArray manifestStates =
        plugins ? plugins->findActionDataFromPluginByUUID(uuid).value("States").toArray()
                : QJsonArray();
    if (path.isEmpty())
        path = manifestImage(manifestStates, state);

    const auto pageFile = [this](const QString &name) {
        return OVStateImagePath::pageImageFile(m_key.pagePath, name);
    };
    // Each later lookup runs only when every earlier one found nothing. Example: a name "icon"
    // with no page file and no plugin "icon", but a plugin "icon@2x", gives the @2x files followed
    // by the default.
    QStringList files = OVPictureFileLookup::shared().existing('p', path, pageFile);
    if (files.isEmpty())
        files = pluginFiles(m_key.pluginFolder, path);
    // The @2x variant is looked up only for a non-empty name; otherwise the suffix alone would be
    // searched.
    if (files.isEmpty() && !path.isEmpty())
        files = pluginFiles(m_key.pluginFolder, path + QStringLiteral("@2x"));
    if (files.isEmpty() && !manifestStates.isEmpty())
        files = repairedFromManifest(manifestStates, state);
    // The default goes last for any record with a UUID, so render uses it when nothing earlier
    // decodes. A record without a UUID can end up with no files and a null image.
    if (!uuid.isEmpty())
        files.append(kDefaultActionImageFile);
    return files;
}

QStringList OVKeyImageComposer::repairedFromManifest(const QJsonArray &manifestStates, int state)
{
    // Stored states may name pictures an updated plugin no longer has.
    // States past the manifest's keep their own picture.
    const QJsonArray stored = recordStates();
    QJsonArray repaired = stored;
    // Only indices present in both arrays take the manifest's Image, and other fields of each
    // state are kept. Example: 3 stored states and 2 in the manifest rewrite states 0 and 1 and
    // leave state 2 as it was.
    for (int i = 0; i < repaired.size() && i < manifestStates.size(); ++i) {
        QJsonObject entry = repaired.at(i).toObject();
        entry.insert("Image", manifestImage(manifestStates, i));
        repaired[i] = entry;
    }
    // The callback runs only on a real change, so a record that already matches is not rewritten.
    if (repaired != stored && m_corrections.repairStates)
        m_corrections.repairStates(repaired);
    const QString path = repaired.at(state).toObject().value("Image").toString();
    // An out-of-range state reads as an empty name, which gives no files.
    return path.isEmpty() ? QStringList() : pluginFiles(m_key.pluginFolder, path);
}

// ---- Plugin-set pictures ----

QImage OVKeyImageComposer::displayImage(const QByteArray &data)
{
    // Bytes set by a plugin go through the same render as a key's picture, title included, at the
    // device size.
    return render(bytesRecipe(data));
}

QImage OVKeyImageComposer::displayImage(const QImage &image)
{
    return render(heldImageRecipe(image));
}

QPixmap OVKeyImageComposer::displayPixmap(const QByteArray &data)
{
    const QImage image = displayImage(data);
    // A null image gives a null pixmap instead of a conversion.
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QPixmap OVKeyImageComposer::pluginRemovedPixmap()
{
    // Nothing is kept: the picture is scaled again on each call.
    return QPixmap::fromImage(scaledTo(pluginRemovedImage(), deviceImageSize()));
}

bool OVKeyImageComposer::showsRemovedPlugin() const
{
    return OVPluginManager::isPluginRemoved(m_key.deviceModel, recordUuid());
}

// ---- The title ----

QString OVKeyImageComposer::titleText() const
{
    const QString uuid = recordUuid();
    // The page indicator and go-to-page keys ignore ShowTitle and the target.
    if (uuid == kPageIndicator)
        return pageIndicatorText();
    if (uuid == kGotoPage) {
        // The key's own page, never an item's: 1 when absent.
        const QJsonValue page = m_action.Settings.value("PageIndex");
        // A missing PageIndex shows "1"; a numeric value n shows n.
        return QString::number(page.isUndefined() ? 1 : page.toInt(0));
    }
    // A negative target hides the title as well.
    const TitleStyle look(m_action.States.at(0).toObject());
    // Only targets 0 and 1 show a title; the cast to unsigned turns every negative target into a
    // large value, so it fails the check.
    if (!look.shown() || static_cast<unsigned>(m_key.target) > 1u)
        return {};
    // A user title is read only when UserTitleEnabled is set, and then from the shown record's
    // first state.
    const QString title = m_action.UserTitleEnabled
        ? recordStates().at(0).toObject().value("Title").toString()
        : QString();
    // A title equal to the default is not the user's own. Example: a title "Mute", a default
    // "Mute" and display text "Muted" show "Muted". With no display text the title shows, even an
    // empty one.
    const bool usersOwn = !title.isEmpty() && title != m_key.defaultTitle;
    return usersOwn || m_key.displayText.isEmpty() ? title : m_key.displayText;
}

QString OVKeyImageComposer::pageIndicatorText() const
{
    const QJsonObject pages =
        OVProfileManager::getProfilePages(m_key.mainProfileName, m_key.mainProfilePath);
    const QString current = pages.value("Current").toString();
    // With no current page the indicator shows "1". A current name missing from the page list
    // gives an empty title.
    if (current.isEmpty())
        return QStringLiteral("1");
    const QJsonArray names = pages.value("Pages").toArray();
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).toString() == current)
            return QString::number(i + 1);
    }
    return {};
}

void OVKeyImageComposer::drawTitle(QImage &image, bool outlined)
{
    // The look is built at the target's own size and takes the large-knob doubling from
    // isLargeKnob. Nothing is drawn on a null target or with an empty title.
    Recipe look = titledRecipe(image.size());
    look.outlined = outlined;
    if (!image.isNull() && !look.title.isEmpty())
        paintTitle(image, look);
}

void OVKeyImageComposer::drawTitle(QPixmap &pixmap, bool outlined)
{
    Recipe look = titledRecipe(pixmap.size());
    look.outlined = outlined;
    if (!pixmap.isNull() && !look.title.isEmpty())
        paintTitle(pixmap, look);
}

// Painted on an image of its own, then over the picture, so the outline
// never mixes with the picture's pixels. Only images: any thread may paint.
void OVKeyImageComposer::paintTitle(QPaintDevice &target, const Recipe &recipe)
{
    // The overlay matches the target's size, so it is drawn at (0, 0) with no scaling.
    QImage overlay(target.width(), target.height(), QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    QPainter painter(&overlay);
    setRenderHints(painter);

    QFont font;
    font.setFamily(recipe.fontFamily);
    // The point size is two above the stored size.
    font.setPointSize(recipe.fontSize + 2);
    font.setWeight(recipe.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(recipe.italic);
    font.setUnderline(recipe.underline);
    const QPainterPath path =
        titleLines(overlay.rect(), font, recipe.title, recipe.alignment, recipe.largeTitle);

    const QColor &colour = recipe.colour;
    if (recipe.outlined) {
        // The outline is the colour with each RGB channel inverted and alpha ignored; for example,
        // white gets black. It is stroked before the fill, so the fill covers the inner half of
        // the 2-pixel pen.
        const QColor outline(255 - colour.red(), 255 - colour.green(), 255 - colour.blue());
        painter.strokePath(path, QPen(outline, 2));
    }
    painter.fillPath(path, colour);
    // A pen of width 0 is cosmetic and one pixel wide; tracing the glyph edges in the fill colour
    // thickens thin strokes slightly.
    painter.setPen(QPen(colour, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.end();

    QPainter onto(&target);
    onto.drawImage(0, 0, overlay);
}

QPainterPath OVKeyImageComposer::titlePath(const QRect &rect, const QFont &font,
                                           const QString &text, const QString &alignment) const
{
    return titleLines(rect, font, text, alignment, isLargeKnob());
}

QPainterPath OVKeyImageComposer::titleLines(const QRect &rect, QFont font, const QString &text,
                                            const QString &alignment, bool large)
{
    // A large title doubles whatever point size the font arrives with.
    if (large)
        font.setPointSize(font.pointSize() * 2);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    const int a = metrics.ascent();
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int n = int(lines.size());
    // This is one less than the rectangle's height, because bottom() is top() + height() - 1; a
    // 72-pixel rectangle gives 71.
    const int height = rect.bottom() - rect.top();
    const bool bottom = alignment == QLatin1String("bottom");

    // Centred by default. Example: with h 20, ascent 16, height 71 and 2 lines, the first baseline
    // is 16 + (72 - 40) / 2 = 32 and the second is 52.
    int y0 = a + ((height + 1) - n * h) / 2;
    if (alignment == QLatin1String("top"))
        y0 = h < 14 ? h / 2 + 2 : h / 2 + h / 7;
    else if (bottom)
        y0 = h / 6 + height - h / 4 + 1;

    QPainterPath path;
    for (int i = 0; i < n; ++i) {
        // Bottom-aligned text stacks upward from y0, so with 2 lines and y0 70 the baselines are
        // 50 and 70; the other alignments stack downward.
        const int baseline = bottom ? y0 + (i - n + 1) * h : y0 + i * h;
        const int width = metrics.horizontalAdvance(lines.at(i));
        // Each line is centred on its own width; in a rectangle at 0 that is 72 pixels wide, a
        // 40-pixel line starts at x 16.
        const int x = ((rect.right() + 1) - (width + rect.left())) / 2;
        path.addText(x, baseline, font, lines.at(i));
    }
    return path;
}

// ---- Rounding and the pressed look ----

QPixmap OVKeyImageComposer::previewPixmap(QImage image, const QString &controller)
{
    // Moved in: Qt may convert the picture in place instead of copying it.
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    const int w = pixmap.width();
    // A knob's radius is half the width, which rounds a square into a circle. Other keys get 2w/9,
    // so 72 pixels gives 16.
    const int radius = controller == QLatin1String("Knob") ? w / 2 : 2 * w / 9;
    addRoundedCorners(pixmap, radius, radius);
    return pixmap;
}

void OVKeyImageComposer::addRoundedCorners(QPixmap &pixmap, double rx, double ry)
{
    // The work is done on an image because the per-pixel coverage step needs QImage; a null pixmap
    // is left alone.
    if (!pixmap.isNull())
        pixmap = QPixmap::fromImage(withRoundedCorners(pixmap.toImage(), rx, ry));
}

QImage OVKeyImageComposer::pressedImage(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    // RGB32 filled with black, so any transparency in the picture ends up over black.
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    // The picture is shrunk to 80% and offset by 10%; for 72 pixels that is 57 x 57 at (7, 7),
    // leaving a black margin of 7 at the top left and 8 at the bottom right.
    painter.drawImage(QPoint(int(w * 0.2 * 0.5), int(h * 0.2 * 0.5)),
                      image.scaled(int(w * 0.8), int(h * 0.8), Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation));
    painter.end();
    return canvas;
}

// ---- Multi-action item icons ----

bool OVKeyImageComposer::itemPluginUnavailable(const QString &pluginFolder) const
{
    OVPluginManager *plugins = OVPluginManager::existingInstance();
    const QString name = QFileInfo(pluginFolder).fileName();
    // The third-party data is looked up first; the private data is tried only when it is empty.
    QJsonObject manifest = plugins->getThirdPartyPluginData(name);
    if (manifest.isEmpty())
        manifest = plugins->getPrivatePluginData(name);
    const PluginData plugin(manifest);
    // A plugin whose data lists no actions never counts as unavailable.
    if (plugin.Actions.isEmpty())
        return false;
    const QString &model = m_key.deviceModel;
    const bool listed = OVStoreCacheHandler::getDeviceArrayByPluginName(name).contains(model);
    // A plugin without the private API is unavailable wherever the store cache does not list this
    // model for it.
    if (!plugin.PrivateAPI)
        return !listed;
    // A private-API plugin is unavailable only on these two models, only for this one plugin, and
    // only when the model is not listed.
    const bool restrictedModel =
        model == QLatin1String("Orvane[Q09K]") || model == QLatin1String("UW-482");
    return restrictedModel && name == kObsStudioPlugin && !listed;
}

QPixmap OVKeyImageComposer::itemIcon(int n, const QSize &size)
{
    const QJsonArray items = m_action.Actions;
    // An item index outside the action's items gives a null pixmap.
    if (n < 0 || n >= items.size())
        return {};
    const QJsonObject item = items.at(n).toObject();
    OVPluginManager *plugins = OVPluginManager::existingInstance();
    const QString folder =
        plugins ? plugins->findPluginPathByUUID(item.value("UUID").toString()) : QString();

    QImage image;
    // A missing plugin folder, a folder that is not a directory, or an unavailable plugin shows
    // the removed-plugin picture instead.
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || itemPluginUnavailable(folder))
        image = pluginRemovedImage();
    else
        image = loadItemImage(item, folder);
    if (image.isNull())
        return {};
    // Item icons are scaled first and then rounded the same way as previews, using the key's
    // controller.
    return previewPixmap(scaledTo(image, size), m_key.controller);
}

// The picture of the item's state as the shown record names it, else the
// plugin manifest's, which the shown record then takes.
QImage OVKeyImageComposer::loadItemImage(const QJsonObject &item, const QString &folder)
{
    // The state comes from the item's Settings, but the picture name is read from the shown
    // record's states.
    const int state = item.value("Settings").toObject().value("State").toInt(0);
    const QString uuid = item.value("UUID").toString();
    QString path = recordImage(state);
    if (path.isEmpty())
        path = builtInPicture(uuid);
    if (OVStateImagePath::isDataUri(path))
        return decodeBytes(Utilities::getImageFromDataURIScheme(path));
    QImage image = loadFromPlugin(folder, path);
    if (!image.isNull())
        return image;

    const QJsonArray manifestStates =
        OVPluginManager::existingInstance()->findActionDataFromPluginByUUID(uuid).value("States").toArray();
    // The manifest's picture is chosen by the item's own State value.
    const QString manifestPath = manifestImage(manifestStates, item.value("State").toInt(0));
    // With no manifest picture the result is the null image from the failed plugin lookup.
    if (manifestPath.isEmpty())
        return image;
    image = loadFromPlugin(folder, manifestPath);
    QJsonArray states = item.value("States").toArray();
    // Only an in-range state whose stored name differs is rewritten, and then the item's whole
    // States array is handed to repairStates.
    if (state >= 0 && state < states.size()
        && states.at(state).toObject().value("Image").toString() != manifestPath) {
        QJsonObject entry = states.at(state).toObject();
        entry.insert("Image", manifestPath);
        states[state] = entry;
        if (m_corrections.repairStates)
            m_corrections.repairStates(states);
    }
    return image;
}
