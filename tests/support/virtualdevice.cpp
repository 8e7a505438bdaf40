#include "virtualdevice.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include "keypadcontrol.h"

VirtualDevice::~VirtualDevice()
{
    m_process.terminate();
    if (!m_process.waitForFinished(kWait))
        m_process.kill();
}

bool VirtualDevice::start(const QString &runtimeDir, const QStringList &arguments, int vid,
                          int pid, const QString &serial)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtimeDir);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationDirPath() + "/VirtualKeypad",
                    QStringList{"--headless", "--serial", serial} + arguments);
    if (!m_process.waitForStarted(kWait))
        return false;
    const QString socket = QStringLiteral("%1/orvane-keypads/%2_%3_%4.sock.ctl")
                               .arg(runtimeDir)
                               .arg(vid, 4, 16, QLatin1Char('0'))
                               .arg(pid, 4, 16, QLatin1Char('0'))
                               .arg(serial);
    return KeypadControl::connect(m_control, socket, kWait);
}

QString VirtualDevice::command(const QString &text)
{
    return KeypadControl::command(m_control, text, kWait);
}

QStringList VirtualDevice::messages(const QRegularExpression &names)
{
    QStringList received;
    const QStringList lines = KeypadControl::commandLog(m_control, kWait);
    for (const QString &line : lines) {
        const QString name = line.section(' ', 0, 0);
        if (names.match(name).hasMatch())
            received.append(name);
    }
    return received;
}

QList<QByteArray> VirtualDevice::lampCommands()
{
    return KeypadControl::lampCommands(m_control, kWait);
}
