/*
 * Decodes animated images with QImageReader under caps on frame count, side length and total frame
 * bytes, either on the calling thread or on one QThread per request. Each request cancels the jobs
 * still running and takes a new generation. The worker posts its result to the tool's thread,
 * where deliver drops any result that is no longer the newest. Finished jobs unlist and free
 * themselves, and the destructor cancels and waits for the rest.
 */
#include "ovlibrary/system/ovgiftool.h"

#include "ovlibrary/storage/regularfile.h"

#include <QFile>
#include <QImageReader>
#include <QMetaObject>
#include <QThread>

struct OVGIFTool::Job
{
    QThread *thread = nullptr;
    std::atomic_bool cancel{false};
};

OVGIFTool::OVGIFTool(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<GifInfo>("GifInfo");
}

OVGIFTool::~OVGIFTool()
{
    // Every job is cancelled before the first wait, so all decodes stop at their next frame
    // together.
    for (Job *job : std::as_const(m_jobs))
        job->cancel = true;
    for (Job *job : std::as_const(m_jobs)) {
        job->thread->wait();
        delete job->thread;
        delete job;
    }
}

void OVGIFTool::getWorkThreadDecodeGif(const QString &path, bool flag)
{
    Q_UNUSED(flag)
    for (Job *job : std::as_const(m_jobs))
        job->cancel = true;
    // The generation is captured by value: a result of generation 3 that arrives after a new
    // request has made it 4 is dropped in deliver.
    const quint64 generation = ++m_generation;
    auto *job = new Job;
    job->thread = QThread::create([this, job, path, generation] {
        GifInfo info = decodeGif(path, &job->cancel);
        if (!job->cancel)
            QMetaObject::invokeMethod(this, [this, generation, info] { deliver(generation, info); },
                                      Qt::QueuedConnection);
    });
    connect(job->thread, &QThread::finished, this, [this, job] {
        // Runs on the tool's thread and unlists the job, so later cancels never touch a freed Job.
        m_jobs.removeOne(job);
        job->thread->deleteLater();
        delete job;
    });
    m_jobs.append(job);
    job->thread->start();
}

void OVGIFTool::deliver(quint64 generation, const GifInfo &info)
{
    if (generation == m_generation)
        emit sigGifDecodeFinished(info);
}

QList<QImage> OVGIFTool::decodeGifInRealTime(const QString &path, bool, int maxFrames)
{
    return decodeGif(path, nullptr, maxFrames).frames;
}

GifInfo OVGIFTool::decodeGif(const QString &path, const std::atomic_bool *cancel, int maxFrames)
{
    maxFrames = qBound(0, maxFrames, int(kMaxFrames));
    GifInfo info;
    info.path = path;
    QFile source;
    if (RegularFile::open(source, path) != RegularFile::Status::Ok) {
        info.error = QStringLiteral("not a readable file");
        return info;
    }
    QImageReader reader(&source);
    reader.setDecideFormatFromContent(true);
    info.size = reader.size();
    if (info.size.width() > kMaxSide || info.size.height() > kMaxSide) {
        info.error = QStringLiteral("image too large");
        return info;
    }
    qint64 totalBytes = 0;
    while (reader.canRead()) {
        if (cancel && *cancel)
            break;
        if (info.frames.size() >= maxFrames) {
            info.error = QStringLiteral("too many frames");
            break;
        }
        QImage frame = reader.read();
        if (frame.isNull()) {
            // A null frame after good ones is taken as the end of the file, and error stays empty.
            if (info.frames.isEmpty())
                info.error = reader.errorString();
            break;
        }
        if (frame.width() > kMaxSide || frame.height() > kMaxSide) {
            info.error = QStringLiteral("frame too large");
            break;
        }
        totalBytes += frame.sizeInBytes();
        if (totalBytes > kMaxTotalBytes) {
            info.error = QStringLiteral("frames too large in total");
            break;
        }
        if (info.frames.isEmpty())
            info.interval = reader.nextImageDelay();
        info.frames.append(frame);
    }
    return info;
}
