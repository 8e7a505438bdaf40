#pragma once

#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>

// The virtual keypad's control socket, as the tests drive it: one command a
// line, one reply line each.
namespace KeypadControl {

// Starts the VirtualKeypad program next to the test, headless, with its
// sockets in `runtimeDir`; true once it runs. Models other than the default
// one need "--vid" and "--pid" among `extraArguments`.
bool start(QProcess &keypad, const QString &runtimeDir, const QString &model,
           const QString &serial, int waitMs, const QStringList &extraArguments = {});
// Connects to the control socket; the keypad makes it last, so once it
// answers the keypad is ready.
bool connect(QLocalSocket &control, const QString &path, int waitMs);
// The reply line, or "<no reply>" when none came in time.
QString command(QLocalSocket &control, const QString &text, int waitMs);
// The keypad's command log, one line per message it received.
QStringList commandLog(QLocalSocket &control, int waitMs);

} // namespace KeypadControl
