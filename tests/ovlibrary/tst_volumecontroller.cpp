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
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <functional>

#include "ovmediakeys.h"
#include "soundserver.h"
#include "volumecontroller.h"

using TestSupport::pactl;

namespace {

// The null source loaded in initTestCase and made the default microphone.
const QString kSource = QStringLiteral("ovtest_mic");

// "source" or "sink", as pactl names them.
struct Device
{
    // Goes into pactl subcommand names, e.g. get-source-volume or set-sink-mute.
    QString kind;
    QString name;

    int volumePercent() const
    {
        const QString text = pactl({QStringLiteral("get-%1-volume").arg(kind), name});
        // Takes the first number followed by %, so with several channels the first channel's
        // percent is read; no match gives 0, since an empty capture converts to 0.
        return QRegularExpression(QStringLiteral("(\\d+)%")).match(text).captured(1).toInt();
    }
    bool muted() const
    {
        // True only when pactl's answer ends in yes.
        return pactl({QStringLiteral("get-%1-mute").arg(kind), name}).endsWith("yes");
    }
    // Both commands run even when the first fails; true only when both succeeded.
    bool set(int percent, bool mute) const
    {
        bool volumeOk = false;
        bool muteOk = false;
        pactl({QStringLiteral("set-%1-volume").arg(kind), name, QStringLiteral("%1%").arg(percent)},
              &volumeOk);
        pactl({QStringLiteral("set-%1-mute").arg(kind), name, mute ? "1" : "0"}, &muteOk);
        return volumeOk && muteOk;
    }
};

using Operation = std::function<QFuture<bool>()>;

} // namespace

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
    // What load-module printed, passed to unload-module in cleanup; empty when the module never
    // loaded.
    QString m_module;
    Device m_sink;
    // The sink's volume and mute as found in initTestCase, put back in cleanup.
    int m_sinkVolume = 0;
    bool m_sinkMuted = false;
};

void TestVolumeController::initTestCase()
{
    bool ok = false;
    // Checks that a server answers before anything is loaded or changed.
    pactl({QStringLiteral("info")}, &ok);
    QVERIFY2(ok, "no sound server: run the tests through scripts/headless-env.sh");
    m_module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                      QStringLiteral("source_name=") + kSource},
                     &ok);
    QVERIFY2(ok, "module-null-source did not load");
    pactl({QStringLiteral("set-default-source"), kSource}, &ok);
    QVERIFY(ok);
    // The sink is not made here: it is whatever the environment has as its default.
    m_sink = Device{QStringLiteral("sink"), pactl({QStringLiteral("get-default-sink")})};
    m_sinkVolume = m_sink.volumePercent();
    m_sinkMuted = m_sink.muted();
}

void TestVolumeController::cleanupTestCase()
{
    // The output is shared with other tests: leave it as it was.
    if (!m_sink.name.isEmpty())
        m_sink.set(m_sinkVolume, m_sinkMuted);
    // Unloading removes the null source made in initTestCase.
    if (!m_module.isEmpty())
        pactl({QStringLiteral("unload-module"), m_module});
}

void TestVolumeController::changesTheDefaultDevice_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("startPercent");
    QTest::addColumn<bool>("startMuted");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("muted");

    auto key = [](int code) -> Operation { return [code] { return OVMediaKeys::dispatch(code); }; };
    QTest::newRow("microphone mute") << false
        << Operation([] { return VolumeController().toggleMicrophoneMute(); }) << 50 << false << 50 << true;
    QTest::newRow("microphone unmute") << false
        << Operation([] { return VolumeController().toggleMicrophoneMute(); }) << 50 << true << 50 << false;
    QTest::newRow("microphone +2") << false
        << Operation([] { return VolumeController().increaseMicrophoneVolume(2); }) << 50 << false << 52 << false;
    QTest::newRow("microphone -2") << false
        << Operation([] { return VolumeController().decreaseMicrophoneVolume(2); }) << 50 << true << 48 << true;
    QTest::newRow("microphone +2 stops at 100") << false
        << Operation([] { return VolumeController().increaseMicrophoneVolume(2); }) << 99 << false << 100 << false;
    QTest::newRow("microphone -2 stops at 0") << false
        << Operation([] { return VolumeController().decreaseMicrophoneVolume(2); }) << 1 << false << 0 << false;
    // Rows with true act on the shared output; cleanup puts its first volume and mute back.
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
    // The microphone row devices are rebuilt from kSource each time; the output is the sink found
    // in initTestCase.
    const Device device = output ? m_sink : Device{QStringLiteral("source"), kSource};
    QVERIFY(device.set(startPercent, startMuted));

    // Each row builds its own VolumeController inside the lambda, so no controller state carries
    // over between rows.
    const QFuture<bool> future = operation();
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
    // The sound client is pointed at a local server that takes connections but never answers.
    qputenv("PULSE_SERVER", "unix:" + silent.fullServerName().toUtf8());

    QElapsedTimer clock;
    clock.start();
    const QFuture<bool> future = VolumeController().toggleMicrophoneMute();
    // Returning within 200 ms shows the call does not wait on the server before giving back its
    // future.
    QVERIFY(clock.elapsed() < 200);
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 10000);
    qputenv("PULSE_SERVER", previous);
    // A pending connection shows the client did reach this server rather than failing early.
    QVERIFY(silent.hasPendingConnections()); // the server was reached, then stalled
    // A stalled server must count as failure, not success.
    QVERIFY(!future.result());
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestVolumeController)
#include "tst_volumecontroller.moc"
