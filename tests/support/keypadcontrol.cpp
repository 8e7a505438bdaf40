#include "keypadcontrol.h"

#include <QDeadlineTimer>
#include <QTest>

namespace KeypadControl {

bool connect(QLocalSocket &control, const QString &path, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        control.connectToServer(path);
        if (control.waitForConnected(int(deadline.remainingTime())))
            return true;
        QTest::qWait(20);
    }
    return false;
}

QString command(QLocalSocket &control, const QString &text, int waitMs)
{
    control.write(text.toUtf8() + '\n');
    control.flush();
    QDeadlineTimer deadline(waitMs);
    while (!control.canReadLine() && !deadline.hasExpired())
        control.waitForReadyRead(int(deadline.remainingTime()));
    if (!control.canReadLine())
        return QStringLiteral("<no reply>");
    return QString::fromUtf8(control.readLine()).chopped(1);
}

QStringList commandLog(QLocalSocket &control, int waitMs)
{
    return QString::fromUtf8(QByteArray::fromBase64(command(control, "log", waitMs).toLatin1())).split('\n');
}

} // namespace KeypadControl
