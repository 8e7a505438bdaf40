#include "soundserver.h"

#include <QProcess>

namespace TestSupport {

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

} // namespace TestSupport
