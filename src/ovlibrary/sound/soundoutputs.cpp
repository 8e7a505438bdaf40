/*
 * Keeps the GUI thread's copy of the audio outputs, read on a sound thread. known(), refresh() and
 * the getters start a reading through read(), which posts a job via SoundThreadWatch. The job asks
 * QMediaDevices there and queues take() back to this object's thread, which stores the answer and
 * emits readingCame(). m_readingOn marks the one reading in flight; either its answer or the
 * watch's letGo signal clears it, so refresh() can start another.
 */
#include "ovlibrary/sound/soundoutputs.h"

#include <QMediaDevices>

#include <utility>

#include "ovlibrary/sound/soundthreadwatch.h"

SoundOutputs::SoundOutputs()
{
    // A reading out on a thread let go of never answers.
    connect(SoundThreadWatch::instance(), &SoundThreadWatch::letGo, this,
            [this](const MediaPlayerBackend::SoundThread *thread) {
                if (m_readingOn == thread)
                    m_readingOn = nullptr;
            });
}

SoundOutputs *SoundOutputs::instance()
{
    static auto *outputs = new SoundOutputs;
    return outputs;
}

bool SoundOutputs::known()
{
    // std::exchange sets m_asked and returns the old value, so only the first question reads, on
    // the current sound thread; later questions answer from the last reading.
    if (!std::exchange(m_asked, true))
        read(MediaPlayerBackend::currentThread());
    return m_known;
}

QAudioDevice SoundOutputs::defaultOutput()
{
    known();
    return m_default;
}

QList<QAudioDevice> SoundOutputs::outputs()
{
    known();
    return m_outputs;
}

QAudioDevice SoundOutputs::find(const QString &description)
{
    known();
    return MediaPlayerBackend::matchOutput(m_default, m_outputs, description);
}

bool SoundOutputs::refresh()
{
    // After the first question, a reading starts only when none is out, and only on a thread
    // already running, so refresh never starts a thread itself.
    if (!std::exchange(m_asked, true))
        read(MediaPlayerBackend::currentThread());
    else if (!m_readingOn)
        read(MediaPlayerBackend::runningThread());
    return m_readingOn != nullptr;
}

// Asked afresh each time: the framework's list follows the server at once.
void SoundOutputs::read(const std::shared_ptr<MediaPlayerBackend::SoundThread> &thread)
{
    if (!thread)
        return;
    // The thread is kept as a raw pointer only to compare with m_readingOn, so an answer from an
    // older thread leaves a newer reading's marker alone.
    const auto job = [self = this, on = thread.get()] {
        const QAudioDevice defaultOutput = QMediaDevices::defaultAudioOutput();
        const QList<QAudioDevice> list = QMediaDevices::audioOutputs();
        QMetaObject::invokeMethod(
            self,
            [self, on, defaultOutput, list] {
                if (self->m_readingOn == on)
                    self->m_readingOn = nullptr;
                self->take(defaultOutput, list);
            },
            Qt::QueuedConnection);
    };
    // m_readingOn is set only when the post was taken; a thread that takes nothing more (number 0)
    // leaves it null, so the next refresh tries again.
    if (SoundThreadWatch::post(thread, QStringLiteral("outputs"), job))
        m_readingOn = thread.get();
}

void SoundOutputs::take(const QAudioDevice &defaultOutput, const QList<QAudioDevice> &outputs)
{
    m_known = true;
    m_default = defaultOutput;
    m_outputs = outputs;
    emit readingCame();
}
