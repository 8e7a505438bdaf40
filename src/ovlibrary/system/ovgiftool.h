#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>

class QThread;

// One decoded animated image.
struct GifInfo
{
    QString path;
    int interval = 0;       // milliseconds between frames
    QList<QImage> frames;
    QSize size;
    QString error;          // empty when the whole file was decoded
};
Q_DECLARE_METATYPE(GifInfo)

// Decodes animated images on a worker thread and hands the frames back on
// the thread that owns the tool. Frames, their size and their total memory
// are bounded: a file is untrusted input.
class OVGIFTool : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxFrames = 1000;
    static constexpr int kMaxSide = 4096;
    static constexpr qint64 kMaxTotalBytes = 512LL * 1024 * 1024;

    explicit OVGIFTool(QObject *parent = nullptr);
    ~OVGIFTool() override;

    // Starts decoding `path`; a decode still running is abandoned and its
    // result never delivered. The flag is accepted for callers and unused.
    void getWorkThreadDecodeGif(const QString &path, bool flag);

    // Synchronous decode, also used by the worker. Stops after `maxFrames`
    // frames (at most kMaxFrames), noting "too many frames" when more follow.
    static GifInfo decodeGif(const QString &path, const std::atomic_bool *cancel = nullptr,
                             int maxFrames = kMaxFrames);
    // The frames of `path` as whole pictures (each frame drawn over what
    // the previous ones left), at most `maxFrames` of them; empty when the
    // file cannot be read. The flag is accepted for callers and unused.
    static QList<QImage> decodeGifInRealTime(const QString &path, bool flag,
                                             int maxFrames = kMaxFrames);

signals:
    void sigGifDecodeFinished(GifInfo info);

private:
    void deliver(quint64 generation, const GifInfo &info);

    struct Job;
    QList<Job *> m_jobs;
    quint64 m_generation = 0;
};
