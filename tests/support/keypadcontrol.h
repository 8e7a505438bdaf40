#pragma once

#include <QPair>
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
// The same with `arguments` after "--headless" (a lamp accessory, say).
bool start(QProcess &keypad, const QString &runtimeDir, const QStringList &arguments, int waitMs);
// Where a keypad started in `runtimeDir` listens for control commands.
QString controlSocketPath(const QString &runtimeDir, int vid, int pid, const QString &serial);
// Connects to the control socket; the keypad makes it last, so once it
// answers the keypad is ready.
bool connect(QLocalSocket &control, const QString &path, int waitMs);
// The reply line, or "<no reply>" when none came in time.
QString command(QLocalSocket &control, const QString &text, int waitMs);
// The keypad's command log, one line per message it received.
QStringList commandLog(QLocalSocket &control, int waitMs);
// The payloads of the LAMP messages the keypad received, oldest first.
QList<QByteArray> lampCommands(QLocalSocket &control, int waitMs);
// The last picture of a kind ("logo", "screensaver", "animated") the keypad
// stored: its location and bytes; (0, empty) before the first.
QPair<int, QByteArray> storedPicture(QLocalSocket &control, const QString &kind, int waitMs);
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

    // The folder the keypad's sockets are in; empty when not started.
    QString runtimeDir() const { return m_runtime ? m_runtime->path() : QString(); }

    QLocalSocket control;

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QByteArray m_savedRuntime;
    std::unique_ptr<QProcess> m_keypad;
};

} // namespace KeypadControl

// A headless virtual keypad in a private runtime folder with a device link
// opened on it; both are stopped with the object.
class RunningKeypad
{
public:
    RunningKeypad() = default;
    ~RunningKeypad();
    RunningKeypad(const RunningKeypad &) = delete;
    RunningKeypad &operator=(const RunningKeypad &) = delete;

    // Starts the keypad of `model` and opens `device` (already set to that
    // model) on it; true once its write thread runs.
    bool open(OVDevice &device, const QString &model, const QString &serial, int waitMs);
    // The keypad's command log, one line per message.
    QStringList log(int waitMs);
    // The log once a lamp command that `device` queues now has arrived: what
    // was queued before it has too. Empty when it did not arrive in time.
    QStringList logAfterMarker(OVDevice &device, int waitMs);
    // The last picture of a kind the keypad stored (KeypadControl::storedPicture).
    QPair<int, QByteArray> storedPicture(const QString &kind, int waitMs);
    void stop();

private:
    KeypadControl::Session m_session;
};
