#pragma once

#include <QString>
#include <QStringList>

// The sound server of the headless environment, driven and read with pactl.
namespace SoundServer {

// pactl's output; `ok` tells whether it ran and succeeded.
QString pactl(const QStringList &args, bool *ok = nullptr);

// A "source" or "sink", as pactl names them.
struct Device
{
    QString kind;
    QString name;

    int volumePercent() const;
    bool muted() const;
    bool set(int percent, bool mute) const;
};

} // namespace SoundServer
