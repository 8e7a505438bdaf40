// Volume and mute of the default microphone and output on the real sound
// server of the headless environment: a null source made here for the
// microphone, the environment's null sink for the output, read back with
// pactl.
#include <QElapsedTimer>
#include <QFuture>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <functional>

#include "ovlibrary/system/ovmediakeys.h"
#include "soundserver.h"
#include "ovlibrary/system/volumecontroller.h"

namespace {

// The name under which m_devices creates the null source used as the microphone.
const QString kSource = QStringLiteral("ovtest_mic");

using SoundServer::Device;

using Operation = std::function<QFuture<bool>()>;

} // namespace

// Lets Operation be a QTest data column.
Q_DECLARE_METATYPE(Operation)

class TestVolumeController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void changesTheDefaultDevice_data();
    void changesTheDefaultDevice();
    void stalledServerIsBounded();

private:
    // Set up once before the first row and restored after the last; every row reads and writes the
    // same source and sink.
    SoundServer::TestDevices m_devices;
};

void TestVolumeController::initTestCase()
{
    QString error;
    // setUp writes its reason into error when it fails, and QVERIFY2 prints it.
    QVERIFY2(m_devices.setUp(kSource, &error), qPrintable(error));
}

void TestVolumeController::cleanupTestCase()
{
    m_devices.restore();
}

void TestVolumeController::changesTheDefaultDevice_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("startPercent");
    QTest::addColumn<bool>("startMuted");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("muted");

    // Turns a media key code into an Operation that dispatches it. From the rows, 173 toggles
    // output mute and 174 and 175 move the output volume by 5, e.g. 50 to 45 or 55.
    auto key = [](int code) -> Operation { return [code] { return OVMediaKeys::dispatch(code); }; };
    QTest::newRow("microphone mute") << false
        << Operation([] { return VolumeController().toggleMicrophoneMute(); }) << 50 << false << 50 << true;
    QTest::newRow("microphone unmute") << false
        << Operation([] { return VolumeController().toggleMicrophoneMute(); }) << 50 << true << 50 << false;
    QTest::newRow("microphone +2") << false
        << Operation([] { return VolumeController().increaseMicrophoneVolume(2); }) << 50 << false << 52 << false;
    // Starts muted and expects to stay muted: a volume step must leave mute as it was.
    QTest::newRow("microphone -2") << false
        << Operation([] { return VolumeController().decreaseMicrophoneVolume(2); }) << 50 << true << 48 << true;
    // The clamp: 99 + 2 would be 101, and the device is expected to end at 100.
    QTest::newRow("microphone +2 stops at 100") << false
        << Operation([] { return VolumeController().increaseMicrophoneVolume(2); }) << 99 << false << 100 << false;
    QTest::newRow("microphone -2 stops at 0") << false
        << Operation([] { return VolumeController().decreaseMicrophoneVolume(2); }) << 1 << false << 0 << false;
    QTest::newRow("key 173 mutes the output") << true << key(173) << 50 << false << 50 << true;
    QTest::newRow("key 174 lowers the output") << true << key(174) << 50 << false << 45 << false;
    QTest::newRow("key 175 raises the output") << true << key(175) << 50 << false << 55 << false;
}

void TestVolumeController::changesTheDefaultDevice()
{
    QFETCH(bool, output);
    QFETCH(Operation, operation);
    QFETCH(int, startPercent);
    QFETCH(bool, startMuted);
    QFETCH(int, percent);
    QFETCH(bool, muted);
    // Each row sets its starting volume and mute first, so no row depends on the one before.
    const Device device = output ? m_devices.sink : m_devices.source;
    QVERIFY(device.set(startPercent, startMuted));

    const QFuture<bool> future = operation();
    // Polls with the event loop running for up to 10 seconds, since the operation finishes on its
    // own.
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    QVERIFY(future.result());
    QCOMPARE(device.volumePercent(), percent);
    QCOMPARE(device.muted(), muted);
}

// A server that takes the connection and never answers costs the bound,
// not the caller's time.
void TestVolumeController::stalledServerIsBounded()
{
    QTemporaryDir dir;
    QLocalServer silent;
    QVERIFY(silent.listen(dir.filePath(QStringLiteral("pulse"))));
    const QByteArray previous = qgetenv("PULSE_SERVER");
    // PULSE_SERVER points the sound client at the silent local server instead of the real one.
    qputenv("PULSE_SERVER", "unix:" + silent.fullServerName().toUtf8());

    QElapsedTimer clock;
    clock.start();
    const QFuture<bool> future = VolumeController().toggleMicrophoneMute();
    // Back before the bound was waited out, however busy the machine.
    QVERIFY(!future.isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    // Put back before the checks, so later tests reach the real server again.
    qputenv("PULSE_SERVER", previous);
    QVERIFY(silent.hasPendingConnections()); // the server was reached, then stalled
    QVERIFY(!future.result());
    // The whole call must end within 5 seconds, well under the 10 the wait allowed.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestVolumeController)
#include "tst_volumecontroller.moc"
