#include "keypadcontrol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QTest>

namespace KeypadControl {

namespace {

bool startWith(QProcess &keypad, const QString &runtimeDir, const QStringList &arguments,
               int waitMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtimeDir);
    keypad.setProcessEnvironment(environment);
    keypad.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keypad.start(QCoreApplication::applicationDirPath() + "/VirtualKeypad",
                 QStringList{"--headless"} + arguments);
    return keypad.waitForStarted(waitMs);
}

} // namespace

bool start(QProcess &keypad, const QString &runtimeDir, const QString &model,
           const QString &serial, int waitMs)
{
    return startWith(keypad, runtimeDir, {"--model", model, "--serial", serial}, waitMs);
}

bool start(QProcess &keypad, const QString &runtimeDir, const QString &model, int vid, int pid,
           const QString &serial, int waitMs)
{
    return startWith(keypad, runtimeDir,
                     {"--model", model, "--vid", QString::number(vid), "--pid",
                      QString::number(pid), "--serial", serial},
                     waitMs);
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

QStringList codes(const QStringList &log)
{
    QStringList names;
    for (const QString &line : log) {
        if (!line.isEmpty())
            names.append(line.section(QLatin1Char(' '), 0, 0));
    }
    return names;
}

} // namespace KeypadControl
