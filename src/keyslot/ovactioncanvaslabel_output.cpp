// Preview, animation and sending of the slot image.
#include <QCache>
#include <QFile>
#include <QMovie>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>

#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/storage/regularfile.h"
#include "keyslot/ovstateimagepath.h"

namespace {

// Serialises single-key sends with the key swap; not recursive, so nothing
// called under it may send again.
QMutex s_sendMutex;

// Rounding a preview costs more than a page turn may spend; pages come back
// with the very pictures the key image cache keeps, so their previews are
// kept as well (GUI thread only, as pixmaps are).
QPixmap cachedPreview(const QImage &image, const QString &controller)
{
    constexpr int kMaxKiloBytes = 16 * 1024;
    // Costs are charged in KiB of the source image, so the cache holds previews for about 16 MiB
    // of images.
    static QCache<QString, QPixmap> previews(kMaxKiloBytes);
    // Null images are never cached.
    if (image.isNull())
        return OVKeyImageComposer::previewPixmap(image, controller);
    // QImage::cacheKey changes whenever the image data changes. The controller is part of the key
    // because the same image previews differently per controller.
    const QString key = QString::number(image.cacheKey()) + QLatin1Char('/') + controller;
    if (const QPixmap *kept = previews.object(key))
        return *kept;
    const QPixmap pixmap = OVKeyImageComposer::previewPixmap(image, controller);
    // QCache owns the pointer and may evict it at once; the local copy is returned either way.
    previews.insert(key, new QPixmap(pixmap), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    return pixmap;
}

} // namespace

void OVActionCanvasLabel::updateThisPixmap()
{
    // While deferred, the preview is only marked stale; deferPreview(false) catches up.
    if (m_previewDeferred) {
        m_previewStale = true;
        return;
    }
    showPreview(getThisImage(false));
}

void OVActionCanvasLabel::showPreview(const QImage &image)
{
    const QPixmap pixmap = cachedPreview(image, m_controller);
    // "btn" slots still fill the preview cache but set no pixmap.
    if (m_controller != QLatin1String("btn"))
        setPixmap(pixmap);
}

void OVActionCanvasLabel::deferPreview(bool deferred, const QImage &composed)
{
    m_previewDeferred = deferred;
    // Redraws only if something was missed while deferred. A non-null composed image is shown
    // instead of composing again.
    if (deferred || !m_previewStale)
        return;
    m_previewStale = false;
    if (composed.isNull())
        updateThisPixmap();
    else
        showPreview(composed);
}

void OVActionCanvasLabel::sendThisPixmap()
{
    // The mutex is held across composing, encoding and queuing.
    QMutexLocker locker(&s_sendMutex);
    if (m_sendImageState != SendImageEnabled)
        return;
    // A key held down sends its pressed record.
    const ImageStruct record = m_keyDown ? getThisScaledImageDataStruct() : getThisImageDataStruct();
    if (record.data.isEmpty())
        return;
    if (m_device && m_device->isHidDeviceOpen()) {
        QList<ImageStruct> records{record};
        // SecondaryScreen records are queued without a finish command.
        if (m_controller != QLatin1String("SecondaryScreen"))
            records.append(m_device->getFinishCommand());
        m_device->appendSendData(records, false);
    }
    // The signal is emitted even while the device is closed, with the record data as a base64 JPEG
    // data URI.
    emit sigSendImageData(getActionID(), m_location, m_column, m_row,
                          QByteArrayLiteral("data:image/jpg;base64,") + record.data.toBase64());
}

void OVActionCanvasLabel::sendThisPixmapWhileTyping()
{
    // A keystroke costs a composition, an encode and a send: a fast typist
    // would queue keys faster than the keypad shows them.
    if (m_typingSendGap.isActive()) {
        // During the gap, sends are only marked pending.
        m_typingSendPending = true;
        return;
    }
    sendThisPixmap();
    m_typingSendGap.start();
}

void OVActionCanvasLabel::sendSwappedPixmaps(OVActionCanvasLabel *other)
{
    // Both records are built under one lock and queued as a single batch with one finish command.
    QMutexLocker locker(&s_sendMutex);
    const ImageStruct mine = getThisImageDataStruct();
    const ImageStruct theirs = other->getThisImageDataStruct();
    if (m_device && m_device->isHidDeviceOpen()) {
        QList<ImageStruct> records;
        // A slot whose sending is switched off keeps its key as it is.
        if (!mine.data.isEmpty() && m_sendImageState == SendImageEnabled)
            records.append(mine);
        // Whether a finish command is appended depends only on this slot's controller.
        if (!theirs.data.isEmpty() && other->m_sendImageState == SendImageEnabled)
            records.append(theirs);
        if (m_controller != QLatin1String("SecondaryScreen"))
            records.append(m_device->getFinishCommand());
        m_device->appendSendData(records, false);
    }
    // Both signals are emitted even when a slot's sending is off or its data is empty.
    const QByteArray prefix = QByteArrayLiteral("data:image/jpg;base64,");
    emit sigSendImageData(getActionID(), m_location, m_column, m_row,
                          prefix + mine.data.toBase64());
    emit sigSendImageData(other->getActionID(), other->m_location, other->m_column,
                          other->m_row, prefix + theirs.data.toBase64());
}

void OVActionCanvasLabel::clearThisPixmap()
{
    // SecondaryScreen gets no clear command; its current image is resent instead.
    if (m_controller == QLatin1String("SecondaryScreen")) {
        sendThisPixmap();
        return;
    }
    if (m_device && m_device->isHidDeviceOpen())
        m_device->addClearCommand(static_cast<unsigned char>(m_location));
    emit sigSendImageData(getActionID(), m_location, m_column, m_row, QByteArray());
}

void OVActionCanvasLabel::exchangeTmpDisplayData(OVActionCanvasLabel *first,
                                                 OVActionCanvasLabel *second)
{
    // Swaps only the temporary text, image data and target; nothing is redrawn or sent here.
    if (!first || !second)
        return;
    std::swap(first->m_tmpDisplayString, second->m_tmpDisplayString);
    std::swap(first->m_tmpDisplayImageData, second->m_tmpDisplayImageData);
    std::swap(first->m_target, second->m_target);
}

void OVActionCanvasLabel::tryToStartMotionGraphMovie()
{
    // Stopping first keeps at most one movie per slot.
    tryToStopMotionGraphMovie();
    OVKeyImageComposer composer = imageComposer();
    const int state = composer.shownState();
    QString path = composer.statePictureName(state);
    // With no state picture name, the manifest's image for the shown state is used.
    if (path.isEmpty() && OVPluginManager::existingInstance()) {
        const QJsonArray manifestStates = OVPluginManager::existingInstance()
                                              ->findActionDataFromPluginByUUID(getActionUUID())
                                              .value("States")
                                              .toArray();
        if (state >= 0 && state < manifestStates.size())
            path = manifestStates.at(state).toObject().value("Image").toString();
    }
    // Only lower-case endings animate; data URIs never do.
    const bool animated = !OVStateImagePath::isDataUri(path)
        && (path.endsWith(QLatin1String(".gif")) || path.endsWith(QLatin1String(".webp")));
    if (!animated)
        return;
    // The path is resolved under the page's Images folder; an empty result means there is no page.
    const QString file = getCustomImagesAbsolutePath(path);
    if (file.isEmpty())
        return;
    auto *source = new QFile;
    // If the file cannot be opened, it is freed and no movie starts.
    if (RegularFile::open(*source, file) != RegularFile::Status::Ok) {
        delete source;
        return;
    }
    m_movie = new QMovie(source, QByteArray(), this);
    // The movie is parented to the slot and the file to the movie, so deleting the movie also
    // frees the file.
    source->setParent(m_movie);
    connect(m_movie, &QMovie::frameChanged, this, &OVActionCanvasLabel::onMotionGraphFrame);
    m_movie->start();
}

void OVActionCanvasLabel::onMotionGraphFrame(int)
{
    if (!m_movie)
        return;
    // Each frame is kept for imageKey; it is sent only while the device is open, and the preview
    // is not updated here.
    m_motionGraphFrame = m_movie->currentImage();
    if (m_device && m_device->isHidDeviceOpen())
        sendThisPixmap();
}

void OVActionCanvasLabel::tryToStopMotionGraphMovie()
{
    if (m_movie) {
        m_movie->stop();
        // Deleting the movie frees its file too.
        delete m_movie;
        m_movie = nullptr;
    }
    m_motionGraphFrame = QImage();
    // Clearing the frame and the encoder keeps later records from reusing old frames.
    m_frameEncoder.reset();
}
