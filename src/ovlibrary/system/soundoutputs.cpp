#include "ovlibrary/system/soundoutputs.h"

#include <QMediaDevices>

#include <utility>

#include "ovlibrary/system/mediaplayerbackend.h"

namespace {

QAudioDevice match(const QAudioDevice &defaultOutput, const QList<QAudioDevice> &outputs,
                   const QString &description)
{
    if (!defaultOutput.isNull() && defaultOutput.description() == description)
        return defaultOutput;
    for (const QAudioDevice &output : outputs) {
        if (output.description() == description)
            return output;
    }
    return QAudioDevice();
}

} // namespace

SoundOutputs *SoundOutputs::instance()
{
    static auto *outputs = new SoundOutputs;
    return outputs;
}

// Once: later readings come with each new sound thread and each change.
// A thread let go of before it answered is not replaced for a look alone,
// so looking at the outputs never stacks up threads on a server that hangs.
void SoundOutputs::ask()
{
    if (!std::exchange(m_asked, true))
        MediaPlayerBackend::currentThread();
}

bool SoundOutputs::known()
{
    ask();
    return m_known;
}

QAudioDevice SoundOutputs::defaultOutput()
{
    ask();
    return m_default;
}

QList<QAudioDevice> SoundOutputs::outputs()
{
    ask();
    return m_outputs;
}

QAudioDevice SoundOutputs::find(const QString &description)
{
    ask();
    return match(m_default, m_outputs, description);
}

void SoundOutputs::take(const QAudioDevice &defaultOutput, const QList<QAudioDevice> &outputs)
{
    const bool same = m_known && defaultOutput == m_default && outputs == m_outputs;
    m_known = true;
    m_default = defaultOutput;
    m_outputs = outputs;
    if (!same)
        emit changed();
}

void SoundOutputs::watchOnSoundThread(QObject *anchor, SoundOutputs *outputs)
{
    const auto read = [outputs] {
        const QAudioDevice defaultOutput = QMediaDevices::defaultAudioOutput();
        const QList<QAudioDevice> list = QMediaDevices::audioOutputs();
        QMetaObject::invokeMethod(
            outputs, [outputs, defaultOutput, list] { outputs->take(defaultOutput, list); },
            Qt::QueuedConnection);
    };
    auto *devices = new QMediaDevices(anchor);
    connect(devices, &QMediaDevices::audioOutputsChanged, devices, read);
    read();
}

QAudioDevice SoundOutputs::findNow(const QString &description)
{
    return match(QMediaDevices::defaultAudioOutput(), QMediaDevices::audioOutputs(), description);
}
