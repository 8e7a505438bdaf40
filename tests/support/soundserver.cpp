/*
 * Runs pactl to read and change the sound server's devices. pactl() runs one command under a time
 * limit and returns its trimmed output. Device builds get- and set- commands from its kind and
 * name. TestDevices loads a null source as the default and saves the default sink's volume and
 * mute so that restore() can put them back. NullSink and FullVolumeSink undo a loaded module or a
 * volume change when the object is destroyed, but only after a successful load or setUp.
 */
#include "soundserver.h"

#include <QProcess>
#include <QRegularExpression>

namespace SoundServer {

QString pactl(const QStringList &args, bool *ok, int waitMs)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), args);
    // qMax keeps a zero or negative waitMs from waiting no time at all, or, for -1, from waiting
    // without bound; such values wait 1 ms.
    const bool done = process.waitForFinished(qMax(1, waitMs))
                      && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (process.state() != QProcess::NotRunning) {
        // Ended here rather than by the destructor, which would warn.
        process.kill();
        process.waitForFinished();
    }
    if (ok)
        *ok = done;
    // The output is returned even when the run failed or was killed, so a caller that ignores `ok`
    // may get partial or empty text.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

int Device::volumePercent() const
{
    const QString text = pactl({QStringLiteral("get-%1-volume").arg(kind), name});
    // Takes the first number written directly before a percent sign; when nothing matches, the
    // empty capture converts to 0.
    return QRegularExpression(QStringLiteral("(\\d+)%")).match(text).captured(1).toInt();
}

bool Device::muted() const
{
    // A failed run returns empty text and so reads as unmuted.
    return pactl({QStringLiteral("get-%1-mute").arg(kind), name}).endsWith("yes");
}

bool Device::set(int percent, bool mute) const
{
    bool volumeOk = false;
    bool muteOk = false;
    pactl({QStringLiteral("set-%1-volume").arg(kind), name, QStringLiteral("%1%").arg(percent)},
          &volumeOk);
    // Runs even when the volume command failed, so the result is true only when both commands
    // succeeded.
    pactl({QStringLiteral("set-%1-mute").arg(kind), name, mute ? "1" : "0"}, &muteOk);
    return volumeOk && muteOk;
}

bool TestDevices::setUp(const QString &sourceName, QString *error)
{
    bool ok = false;
    // A harmless query that only checks whether a server answers.
    pactl({QStringLiteral("info")}, &ok);
    if (!ok) {
        *error = QStringLiteral("no sound server: run the tests through scripts/headless-env.sh");
        return false;
    }
    // load-module prints the new module's index, which is kept so that restore() can unload it.
    m_module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                      QStringLiteral("source_name=") + sourceName},
                     &ok);
    if (ok)
        pactl({QStringLiteral("set-default-source"), sourceName}, &ok);
    if (!ok) {
        *error = QStringLiteral("module-null-source did not load as the default source");
        return false;
    }
    source = Device{QStringLiteral("source"), sourceName};
    // The sink is whatever is the default at this moment; its volume and mute are saved before any
    // test changes them.
    sink = Device{QStringLiteral("sink"), pactl({QStringLiteral("get-default-sink")})};
    m_sinkVolume = sink.volumePercent();
    m_sinkMuted = sink.muted();
    return true;
}

void TestDevices::restore()
{
    // An empty name means setUp never got this far, so there is nothing to put back.
    if (!sink.name.isEmpty())
        sink.set(m_sinkVolume, m_sinkMuted);
    if (!m_module.isEmpty())
        pactl({QStringLiteral("unload-module"), m_module});
    // Cleared so that a second restore() does not unload the module again.
    m_module.clear();
}

NullSink::~NullSink()
{
    if (!m_module.isEmpty())
        pactl({QStringLiteral("unload-module"), m_module});
}

bool NullSink::load(const QString &name, const QString &description)
{
    bool ok = false;
    m_module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                      QStringLiteral("sink_name=") + name,
                      QStringLiteral("sink_properties=device.description=") + description},
                     &ok);
    return ok;
}

FullVolumeSink::~FullVolumeSink()
{
    if (m_set)
        m_sink.set(m_volume, m_muted);
}

bool FullVolumeSink::setUp()
{
    // Fixes the server address from the current runtime folder, so pactl and this process's
    // clients keep reaching the same server if XDG_RUNTIME_DIR later changes.
    qputenv("PULSE_SERVER", "unix:" + qgetenv("XDG_RUNTIME_DIR") + "/pulse/native");
    bool serverRuns = false;
    pactl({QStringLiteral("info")}, &serverRuns);
    if (!serverRuns)
        return false;
    m_volume = m_sink.volumePercent();
    m_muted = m_sink.muted();
    // The destructor restores only when this is true.
    m_set = m_sink.set(100, false);
    return m_set;
}

} // namespace SoundServer
