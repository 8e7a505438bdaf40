#include "keypadcontrol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ovdevice.h"
#include "utilities.h"

namespace KeypadControl {

bool start(QProcess &keypad, const QString &runtimeDir, const QString &model,
           const QString &serial, int waitMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtimeDir);
    keypad.setProcessEnvironment(environment);
    keypad.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keypad.start(QCoreApplication::applicationDirPath() + "/VirtualKeypad",
                 {"--headless", "--model", model, "--serial", serial});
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

RunningKeypad::~RunningKeypad()
{
    stop();
}

bool RunningKeypad::open(OVDevice &device, const QString &model, const QString &serial,
                         int waitMs)
{
    m_runtime = std::make_unique<QTemporaryDir>();
    if (!m_runtime->isValid())
        return false;
    // The keypad and this process must agree on the socket folder.
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    if (!KeypadControl::start(m_keypad, m_runtime->path(), model, serial, waitMs))
        return false;
    const QString socket =
        m_runtime->path() + "/orvane-keypads/0100_1000_" + serial + ".sock.ctl";
    if (!KeypadControl::connect(m_control, socket, waitMs))
        return false;
    QString name = model;
    int packetSize = 0;
    int packetSizePlusOne = 0;
    if (!Utilities::getDevicePacketSize(name, packetSize, packetSizePlusOne))
        return false;
    device.setPacketSize(packetSize);
    QSignalSpy started(&device, &OVDevice::sigWriteThreadHasStarted);
    device.openHidDevice(0x0100, 0x1000, QString(), -1, -1);
    return started.wait(waitMs) && device.isHidDeviceOpen();
}

QStringList RunningKeypad::log(int waitMs)
{
    return KeypadControl::commandLog(m_control, waitMs);
}

QStringList RunningKeypad::logAfterMarker(OVDevice &device, int waitMs)
{
    device.addLampControlCommand(QStringLiteral("marker"), true);
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        const QStringList lines = log(int(deadline.remainingTime()));
        if (!lines.filter(QRegularExpression(QStringLiteral("^LAMP "))).isEmpty())
            return lines;
    }
    return {};
}

void RunningKeypad::stop()
{
    m_control.abort();
    if (m_keypad.state() != QProcess::NotRunning) {
        m_keypad.terminate();
        if (!m_keypad.waitForFinished(10000))
            m_keypad.kill();
    }
    if (m_runtime) {
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        m_runtime.reset();
    }
}
