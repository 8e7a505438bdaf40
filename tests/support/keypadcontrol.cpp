#include "keypadcontrol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QTest>

namespace KeypadControl {

bool start(QProcess &keypad, const QString &runtimeDir, const QString &model,
           const QString &serial, int waitMs, const QStringList &extraArguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtimeDir);
    keypad.setProcessEnvironment(environment);
    keypad.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keypad.start(QCoreApplication::applicationDirPath() + "/VirtualKeypad",
                 QStringList{"--headless", "--model", model, "--serial", serial} + extraArguments);
    return keypad.waitForStarted(waitMs);
}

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
