#pragma once

#include <QString>
#include <QStringList>

// The sound server of the headless environment, driven and read with pactl.
namespace SoundServer {

// pactl's output; `ok` tells whether it ran and succeeded within `waitMs`
// (it is killed then). On a busy machine one run can take a second.
QString pactl(const QStringList &args, bool *ok = nullptr, int waitMs = 10000);

// A "source" or "sink", as pactl names them.
struct Device
{
    QString kind;
    QString name;

    int volumePercent() const;
    bool muted() const;
    bool set(int percent, bool mute) const;
};

// The devices a test changes: a null source made the default microphone,
// and the default output, whose volume and mute restore() puts back (other
// tests share it).
class TestDevices
{
public:
    // False, with the reason in `error`, without a sound server or when the
    // source could not be made.
    bool setUp(const QString &sourceName, QString *error);
    void restore();

    Device sink;
    Device source;

private:
    QString m_module;
    int m_sinkVolume = 0;
    bool m_sinkMuted = false;
};

// A second null sink with a description of its own, unloaded with the
// object.
class NullSink
{
public:
    ~NullSink();
    bool load(const QString &name, const QString &description);

private:
    QString m_module;
};

// The default output at full volume and unmuted while the object lives, so
// that what its monitor records is what a player sent; the server is the
// one of the environment, whatever runtime folder a keypad moves to.
class FullVolumeSink
{
public:
    ~FullVolumeSink();
    // False without a sound server or when the volume could not be set.
    bool setUp();

private:
    Device m_sink{QStringLiteral("sink"), QStringLiteral("ci_null")};
    int m_volume = 100;
    bool m_muted = false;
    bool m_set = false;
};

} // namespace SoundServer
