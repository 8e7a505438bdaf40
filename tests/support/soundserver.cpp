#include "soundserver.h"

#include <QProcess>
#include <QRegularExpression>

namespace SoundServer {

QString pactl(const QStringList &args, bool *ok)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), args);
    const bool done = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
                      && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

int Device::volumePercent() const
{
    const QString text = pactl({QStringLiteral("get-%1-volume").arg(kind), name});
    return QRegularExpression(QStringLiteral("(\\d+)%")).match(text).captured(1).toInt();
}

bool Device::muted() const
{
    return pactl({QStringLiteral("get-%1-mute").arg(kind), name}).endsWith("yes");
}

bool Device::set(int percent, bool mute) const
{
    bool volumeOk = false;
    bool muteOk = false;
    pactl({QStringLiteral("set-%1-volume").arg(kind), name, QStringLiteral("%1%").arg(percent)},
          &volumeOk);
    pactl({QStringLiteral("set-%1-mute").arg(kind), name, mute ? "1" : "0"}, &muteOk);
    return volumeOk && muteOk;
}

} // namespace SoundServer
