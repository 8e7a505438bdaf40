// A long sound file on a slow disk: it plays at once, as it is read, and its
// read is never taken for a sound output that hangs. The disk is a library
// preloaded into a child process (OV_SLOW_READ_LIBRARY), which reads the
// file at 1 MiB/s and counts what it read.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include "childtestrun.h"
#include "ovlibrary/sound/mediaplayer.h"
#include "ovlibrary/sound/mediaplayerbackend.h"
#include "soundrecorder.h"
#include "testsupport.h"
#include "wavfile.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrameBytes = 4; // 16-bit stereo
constexpr int kToneHz = 441;
// Long enough that its read at 1 MiB/s (14 MB, 13.5 s) outlasts the sound
// thread's watch, short enough to be kept in memory whole.
constexpr int kToneSeconds = 80;
constexpr int kBytesPerSecond = 1024 * 1024;
constexpr int kWaitMs = 20000;
constexpr int kAtOnceMs = 1000 * TestSupport::kSanitizerSlowdown;
// What the watch may take beyond its bound on a busy machine.
constexpr int kMarginMs = 3000;
const QString kMarker = QStringLiteral("on-a-slow-disk");
const QString kActionID = QStringLiteral("action-slow-disk");

// 16-bit stereo PCM at 44.1 kHz: a steady tone of `seconds`.
QByteArray stereoToneWav(int seconds)
{
    return WavFile::pcm16(kRate, 2, qint64(seconds) * kRate, WavFile::sine(kRate, kToneHz, 16000));
}

} // namespace

class TestSoundSlowDisk : public QObject
{
    Q_OBJECT

private slots:
    void longFilePlaysAsItIsRead();
    void longFilePlaysAsItIsReadChild();
};

void TestSoundSlowDisk::longFilePlaysAsItIsRead()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(OV_SLOW_READ_LIBRARY));
    environment.insert(QStringLiteral("OVTEST_SLOW_READ_MARKER"), kMarker);
    environment.insert(QStringLiteral("OVTEST_SLOW_READ_BYTES_PER_SECOND"), QString::number(kBytesPerSecond));
#ifdef ORVANE_SANITIZE
    // The preloaded library comes before the sanitizer's runtime.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("verify_asan_link_order=0"));
#endif
    QString output;
    QVERIFY2(ChildTestRun::passes("longFilePlaysAsItIsReadChild", environment, &output), qPrintable(output));
}

void TestSoundSlowDisk::longFilePlaysAsItIsReadChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs in the child of longFilePlaysAsItIsRead, on the slow disk");
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Sound output did not answer")));
    const auto slowBytes = reinterpret_cast<long long (*)()>(dlsym(RTLD_DEFAULT, "ovslowread_bytes"));
    QVERIFY2(slowBytes, "the slow disk is not preloaded");
    SoundRecorder recorder;
    QVERIFY(recorder.start());
    QTemporaryDir dir;
    const QByteArray wav = stereoToneWav(kToneSeconds);
    const QString path = TestSupport::writeFileIn(dir, QStringLiteral("tone-%1.wav").arg(kMarker), wav);
    QVERIFY(!path.isEmpty());

    MediaPlayer player(nullptr);
    player.setActionID(kActionID);
    player.setSource(path);
    player.setAudioDevice(QAudioDevice());
    QSignalSpy stopped(&player, &MediaPlayer::sigStopPlaying);
    QElapsedTimer clock;
    clock.start();
    player.play();

    // Heard at once, while most of the file is still on the disk.
    const bool heard = recorder.waitForSound(kWaitMs);
    const qint64 firstSoundMs = clock.elapsed();
    QVERIFY2(heard && firstSoundMs <= kAtOnceMs,
             qPrintable(heard ? QStringLiteral("first sound after %1 ms").arg(firstSoundMs)
                              : QStringLiteral("no sound within %1 ms").arg(kWaitMs)));
    QVERIFY2(slowBytes() < wav.size(), qPrintable(QString::number(slowBytes())));

    // It plays on, heard every second, past the bound of the sound thread's
    // watch: reading the file is no call of that thread.
    while (clock.elapsed() < MediaPlayer::kBackendAnswerMs + kMarginMs) {
        const int peak = recorder.peakOver(1000);
        QVERIFY2(peak > SoundRecorder::kAudible,
                 qPrintable(QStringLiteral("peak %1 before %2 ms").arg(peak).arg(clock.elapsed())));
    }
    QVERIFY(stopped.isEmpty());
    QCOMPARE(player.currentPlaybackState(), 1);
    QCOMPARE(MediaPlayerBackend::stuckThreads(), 0);

    player.stop();
    QVERIFY(recorder.waitForSilence(kWaitMs, 500));
    QCOMPARE(stopped.size(), 1);

    // Once the file is read, a press plays it from memory: nothing more is
    // read from the disk.
    QTRY_VERIFY_WITH_TIMEOUT(slowBytes() >= wav.size(), kWaitMs);
    const long long readBefore = slowBytes();
    recorder.clear();
    clock.restart();
    player.play();
    QVERIFY2(recorder.waitForSound(kWaitMs) && clock.elapsed() <= kAtOnceMs,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(slowBytes(), readBefore);
    player.stop();
    QVERIFY(recorder.waitForSilence(kWaitMs, 500));
}

QTEST_GUILESS_MAIN(TestSoundSlowDisk)
#include "tst_soundslowdisk.moc"
