/*
 * Drives a VirtualKeypad child process over a line-based local socket. start launches it headless
 * with XDG_RUNTIME_DIR pointing at a chosen folder, controlSocketPath derives its control socket,
 * connect retries until the socket answers, and command sends one line and reads one reply. The
 * log, lamp and picture helpers decode base64 replies. Session ties these together in a temporary
 * folder and points this process's XDG_RUNTIME_DIR there too, restoring it on stop; RunningKeypad
 * adds an OVDevice link on fixed USB ids.
 */
#include "keypadcontrol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include "ovlibrary/device/ovdevice.h"
#include "OVCommon/src/utilities.h"

namespace KeypadControl {

bool start(QProcess &keypad, const QString &runtimeDir, const QStringList &arguments, int waitMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the child's environment is set here; Session::start also changes this process's own.
    environment.insert("XDG_RUNTIME_DIR", runtimeDir);
    keypad.setProcessEnvironment(environment);
    keypad.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keypad.start(QCoreApplication::applicationDirPath() + "/VirtualKeypad",
                 QStringList{"--headless"} + arguments);
    return keypad.waitForStarted(waitMs);
}

QString controlSocketPath(const QString &runtimeDir, int vid, int pid, const QString &serial)
{
    // For example runtime "/tmp/x", vid 0x0100, pid 0x1000 and serial "A1" give
    // "/tmp/x/orvane-keypads/0100_1000_A1.sock.ctl", with ids as four zero-padded hex digits.
    return QStringLiteral("%1/orvane-keypads/%2_%3_%4.sock.ctl")
        .arg(runtimeDir)
        .arg(vid, 4, 16, QLatin1Char('0'))
        .arg(pid, 4, 16, QLatin1Char('0'))
        .arg(serial);
}

bool start(QProcess &keypad, const QString &runtimeDir, const QString &model,
           const QString &serial, int waitMs)
{
    return start(keypad, runtimeDir, QStringList{"--model", model, "--serial", serial}, waitMs);
}

bool start(QProcess &keypad, const QString &runtimeDir, const QString &model, int vid, int pid,
           const QString &serial, int waitMs)
{
    return start(keypad, runtimeDir,
                 QStringList{"--model", model, "--vid", QString::number(vid), "--pid",
                             QString::number(pid), "--serial", serial},
                 waitMs);
}

bool connect(QLocalSocket &control, const QString &path, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    // The socket does not exist until the keypad makes it, so each failed attempt is retried after
    // 20 ms, and qWait keeps events flowing until the deadline.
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
    // Waits for a whole line; a partial reply keeps waiting until the deadline.
    while (!control.canReadLine() && !deadline.hasExpired())
        control.waitForReadyRead(int(deadline.remainingTime()));
    if (!control.canReadLine())
        return QStringLiteral("<no reply>");
    // chopped(1) drops the trailing newline.
    return QString::fromUtf8(control.readLine()).chopped(1);
}

QStringList commandLog(QLocalSocket &control, int waitMs)
{
    // The whole log comes back as one base64 line; the decoded text is split on newlines, and
    // codes skips any empty lines.
    return QString::fromUtf8(QByteArray::fromBase64(command(control, "log", waitMs).toLatin1())).split('\n');
}

QList<QByteArray> lampCommands(QLocalSocket &control, int waitMs)
{
    QList<QByteArray> payloads;
    const QString reply = command(control, QStringLiteral("lamp"), waitMs);
    // Each space-separated word is one base64 payload; an empty reply gives an empty list.
    for (const QString &word : reply.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        payloads.append(QByteArray::fromBase64(word.toLatin1()));
    return payloads;
}

QPair<int, QByteArray> storedPicture(QLocalSocket &control, const QString &kind, int waitMs)
{
    const QString reply = command(control, QStringLiteral("picture ") + kind, waitMs);
    // The reply is "<location> <base64 bytes>", so the first space splits the two parts.
    const int space = int(reply.indexOf(QLatin1Char(' ')));
    if (space < 0)
        return {0, QByteArray()};
    return {reply.left(space).toInt(), QByteArray::fromBase64(reply.mid(space + 1).toLatin1())};
}

QStringList codes(const QStringList &log)
{
    QStringList names;
    for (const QString &line : log) {
        // Keeps the first word of each non-empty line.
        if (!line.isEmpty())
            names.append(line.section(QLatin1Char(' '), 0, 0));
    }
    return names;
}

bool Session::start(const QString &model, int vid, int pid, const QString &serial, int waitMs)
{
    m_runtime = std::make_unique<QTemporaryDir>();
    if (!m_runtime->isValid())
        return false;
    // The keypad and this process must agree on the socket folder.
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // The old value is saved first so stop can restore it; encodeName turns the path into the
    // local 8-bit encoding.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_keypad = std::make_unique<QProcess>();
    // On failure the environment stays changed until stop, which the destructor also runs.
    if (!KeypadControl::start(*m_keypad, m_runtime->path(), model, vid, pid, serial, waitMs))
        return false;
    return KeypadControl::connect(control, controlSocketPath(m_runtime->path(), vid, pid, serial),
                                  waitMs);
}

void Session::stop()
{
    // The control socket is aborted first; the keypad then gets 10 s to exit on terminate before
    // it is killed.
    control.abort();
    if (m_keypad) {
        m_keypad->terminate();
        if (!m_keypad->waitForFinished(10000))
            m_keypad->kill();
        m_keypad.reset();
    }
    if (m_runtime) {
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        m_runtime.reset();
    }
}

bool Session::openDevice(OVDevice *device, QString model, const std::function<void()> &open,
                         int waitMs)
{
    int packetSize = 0;
    int packetSizePlusOne = 0;
    // An unknown model returns false before anything is opened; the packet size must be set before
    // the device opens.
    if (!Utilities::getDevicePacketSize(model, packetSize, packetSizePlusOne))
        return false;
    device->setPacketSize(packetSize);
    // The spy exists before open runs, so a start signal emitted during open is not missed.
    QSignalSpy started(device, &OVDevice::sigWriteThreadHasStarted);
    open();
    return started.wait(waitMs) && device->isHidDeviceOpen();
}

} // namespace KeypadControl

RunningKeypad::~RunningKeypad()
{
    stop();
}

bool RunningKeypad::open(OVDevice &device, const QString &model, const QString &serial,
                         int waitMs)
{
    // The keypad and the device use the same vid 0x0100 and pid 0x1000, which is how the device
    // finds this keypad's socket.
    return m_session.start(model, 0x0100, 0x1000, serial, waitMs)
        && KeypadControl::Session::openDevice(
               &device, model, [&device] { device.openHidDevice(0x0100, 0x1000, QString(), -1, -1); },
               waitMs);
}

QStringList RunningKeypad::log(int waitMs)
{
    return KeypadControl::commandLog(m_session.control, waitMs);
}

QStringList RunningKeypad::logAfterMarker(OVDevice &device, int waitMs)
{
    // The marker is queued after everything queued before it. Since messages arrive in order, once
    // a LAMP line shows up the earlier ones are in the log, so the loop polls the log until then.
    device.addLampControlCommand(QStringLiteral("marker"), true);
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        const QStringList lines = log(int(deadline.remainingTime()));
        if (KeypadControl::codes(lines).contains(QStringLiteral("LAMP")))
            return lines;
    }
    return {};
}

QPair<int, QByteArray> RunningKeypad::storedPicture(const QString &kind, int waitMs)
{
    return KeypadControl::storedPicture(m_session.control, kind, waitMs);
}

void RunningKeypad::stop()
{
    m_session.stop();
}
