#pragma once

#include <QByteArray>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class OVDevice;

// The virtual keypad's control socket, as the tests drive it: one command a
// line, one reply line each.
namespace KeypadControl {

// Starts the VirtualKeypad program next to the test, headless, with its
// sockets in `runtimeDir`; true once it runs.
bool start(QProcess &keypad, const QString &runtimeDir, const QString &model,
           const QString &serial, int waitMs);
// The same for a model that needs its own USB ids (any but the default).
bool start(QProcess &keypad, const QString &runtimeDir, const QString &model, int vid, int pid,
           const QString &serial, int waitMs);
// Connects to the control socket; the keypad makes it last, so once it
// answers the keypad is ready.
bool connect(QLocalSocket &control, const QString &path, int waitMs);
// The reply line, or "<no reply>" when none came in time.
QString command(QLocalSocket &control, const QString &text, int waitMs);
// The keypad's command log, one line per message it received.
QStringList commandLog(QLocalSocket &control, int waitMs);
// The payloads of the LAMP messages the keypad received, oldest first.
QList<QByteArray> lampCommands(QLocalSocket &control, int waitMs);
// The command names of log lines, without their arguments.
QStringList codes(const QStringList &log);

// A headless keypad in a private runtime folder, which this process's
// XDG_RUNTIME_DIR names while the keypad runs.
class Session
{
public:
    ~Session() { stop(); }
    // Starts the keypad and connects its control socket.
    bool start(const QString &model, int vid, int pid, const QString &serial, int waitMs);
    // Stops the keypad and gives XDG_RUNTIME_DIR back.
    void stop();
    // Gives `device` the packet size of `model`, lets `open` open it and
    // waits until its write thread runs.
    static bool openDevice(OVDevice *device, QString model, const std::function<void()> &open,
                           int waitMs);

    QLocalSocket control;

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QByteArray m_savedRuntime;
    std::unique_ptr<QProcess> m_keypad;
};

} // namespace KeypadControl
