/*
 * Drives one VirtualKeypad process through KeypadControl: start launches it and then connects to
 * its control socket, and command, messages and lampCommands each go through that socket, each
 * waiting up to kWait ms. The destructor asks the process to end and kills it if it has not ended
 * within kWait.
 */
#include "virtualdevice.h"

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
    // The socket path is built from the same vid, pid and serial the process was given, so the
    // connection reaches this process's own socket; connect is only tried once the start
    // succeeded.
    return KeypadControl::start(m_process, runtimeDir, QStringList{"--serial", serial} + arguments,
                                kWait)
        && KeypadControl::connect(
               m_control, KeypadControl::controlSocketPath(runtimeDir, vid, pid, serial), kWait);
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
        // Only the first space-separated word, the message name, is matched and kept; its
        // arguments are dropped.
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
