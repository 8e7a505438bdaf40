// Soundboard playback on the real sound server of the headless environment:
// a null sink made here (and the environment's default one) is recorded
// through its monitor, so every check hears what was played.
#include <QAudioDevice>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDateTime>
#include <QFileInfo>
#include <QTest>
#include <QtEndian>

#include <cstdio>

#include <cmath>
#include <memory>

#include "ovlibrary/sound/mediaplayer.h"
#include "ovlibrary/sound/mediaplayerbackend.h"
#include "ovlibrary/sound/soundoutputs.h"
#include "soundserver.h"
#include "testsupport.h"
#include "wavfile.h"

using SoundServer::pactl;

namespace {

constexpr int kRate = 44100;
constexpr int kToneMs = 300;
// Long enough to change a playback well before its end.
constexpr int kLongToneMs = 1000;
// How much of the long tone is heard before it is restarted.
constexpr int kRestartAfterMs = 400;
constexpr int kWaitMs = 10000;
constexpr int kBlockMs = 10;
constexpr int kBlockSamples = kRate * kBlockMs / 1000;
// A block counts as sound when its peak passes this (full scale 32767).
constexpr int kLoudPeak = 600;
const QString kActionID = QStringLiteral("action-7");

using WavFile::appendLE16;
using WavFile::appendLE32;
using WavFile::chunk;

// 16-bit mono PCM: a 440 Hz tone, at half of full scale unless told.
QByteArray sineWav(int ms, int amplitude = 16000, qint64 declaredBytes = -1)
{
    return WavFile::pcm16(kRate, 1, qint64(kRate) * ms / 1000, WavFile::sine(kRate, 440, amplitude),
                          declaredBytes);
}

// `count` samples at a rate no output takes: a slow square wave at full level.
QByteArray squareWav(int rate, int count)
{
    return WavFile::pcm16(rate, 1, count, [](qint64 frame) { return qint16(frame % 2 ? 16000 : -16000); });
}

// Resident memory of this process, from the kernel's count of its pages.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4096 : -1;
}

// A few frames of uncompressed 24-bit video in an AVI container, no sound.
QByteArray rawVideoAvi()
{
    constexpr int side = 16;
    constexpr int frames = 5;
    constexpr int frameBytes = side * side * 3;
    QByteArray avih;
    for (quint32 v : {100000u, quint32(frameBytes * 10), 0u, 0x10u /* has index */, quint32(frames), 0u,
                      1u, quint32(frameBytes), quint32(side), quint32(side), 0u, 0u, 0u, 0u})
        appendLE32(avih, v);
    QByteArray strh = "vids";
    appendLE32(strh, 0); // raw
    for (quint32 v : {0u, 0u, 0u})
        appendLE32(strh, v); // flags, priority+language, initial frames
    for (quint32 v : {1u, 10u, 0u, quint32(frames), quint32(frameBytes), 0xFFFFFFFFu, 0u})
        appendLE32(strh, v); // scale, rate, start, length, buffer, quality, sample size
    for (quint16 v : {0, 0, side, side})
        appendLE16(strh, v);
    QByteArray strf;
    appendLE32(strf, 40);
    appendLE32(strf, side);
    appendLE32(strf, side);
    appendLE16(strf, 1);
    appendLE16(strf, 24);
    for (quint32 v : {0u, quint32(frameBytes), 0u, 0u, 0u, 0u})
        appendLE32(strf, v);
    const QByteArray strl = chunk("LIST", "strl" + chunk("strh", strh) + chunk("strf", strf));
    const QByteArray hdrl = chunk("LIST", "hdrl" + chunk("avih", avih) + strl);
    QByteArray movi = "movi";
    QByteArray index;
    for (int i = 0; i < frames; ++i) {
        index += "00db";
        appendLE32(index, 0x10); // key frame
        appendLE32(index, movi.size());
        appendLE32(index, frameBytes);
        movi += chunk("00db", QByteArray(frameBytes, char(40 * i)));
    }
    return chunk("RIFF", "AVI " + hdrl + chunk("LIST", movi) + chunk("idx1", index));
}

// Records a sink's monitor and measures how long it sounded, in 10 ms blocks
// of recorded time, so a slow machine changes nothing.
class SinkRecorder
{
public:
    ~SinkRecorder()
    {
        m_parec.kill();
        m_parec.waitForFinished(5000);
    }

    bool start(const QString &sink)
    {
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, [this] { read(); });
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("-d"), sink + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                       QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRate),
                       QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
        return m_parec.waitForStarted(5000) && QTest::qWaitFor([this] { return m_blocks > 5; }, kWaitMs);
    }
    void reset()
    {
        m_longestGap = 0;
        m_quietSamples = 0;
        m_heardSince = false;
        m_loudBlocks = 0;
        m_recordedBlocks = 0;
        m_quietRun = 0;
        m_peak = 0;
    }
    int loudMs() const { return m_loudBlocks * kBlockMs; }
    // The longest quiet stretch between two loud samples since reset().
    double longestGapMs() const { return m_longestGap * 1000.0 / kRate; }
    int recordedMs() const { return m_recordedBlocks * kBlockMs; }
    // How long it has been quiet since the last sound.
    int quietMs() const { return m_quietRun * kBlockMs; }
    int peak() const { return m_peak; }

private:
    void read()
    {
        m_pending += m_parec.readAllStandardOutput();
        const int blockBytes = kBlockSamples * 2;
        int offset = 0;
        for (; offset + blockBytes <= m_pending.size(); offset += blockBytes)
            addBlock(reinterpret_cast<const qint16 *>(m_pending.constData() + offset));
        m_pending.remove(0, offset);
    }
    void addBlock(const qint16 *samples)
    {
        int peak = 0;
        for (int i = 0; i < kBlockSamples; ++i) {
            const int level = std::abs(int(qFromLittleEndian(samples[i])));
            peak = qMax(peak, level);
            if (level > kLoudPeak) {
                if (m_heardSince)
                    m_longestGap = qMax(m_longestGap, m_quietSamples);
                m_heardSince = true;
                m_quietSamples = 0;
            } else {
                ++m_quietSamples;
            }
        }
        ++m_blocks;
        ++m_recordedBlocks;
        m_peak = qMax(m_peak, peak);
        if (peak > kLoudPeak) {
            ++m_loudBlocks;
            m_quietRun = 0;
        } else {
            ++m_quietRun;
        }
    }

    QProcess m_parec;
    QByteArray m_pending;
    int m_blocks = 0;
    int m_loudBlocks = 0;
    int m_recordedBlocks = 0;
    int m_quietRun = 0;
    int m_peak = 0;
    bool m_heardSince = false;
    int m_quietSamples = 0;
    int m_longestGap = 0;
};

} // namespace

class TestMediaPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void playsToTheEndAndAgain_data();
    void playsToTheEndAndAgain();
    void playsAtItsVolume_data();
    void playsAtItsVolume();
    void stopEndsThePlayback();
    void deletingThePlayerSilencesIt();
    void sameSourceLeavesThePlaybackAlone();
    void replayRestartsFromTheBeginning();
    void infiniteLoopsPlayUntilStopped();
    void unplayableFileDoesNotStayPlaying_data();
    void unplayableFileDoesNotStayPlaying();
    void keepsItsSettings();
    void hasVideoData_data();
    void hasVideoData();
    void ratesNoOutputTakesPlay_data();
    void ratesNoOutputTakesPlay();
    void playlistNamingItselfIsRefused();
    void loopsWithoutAGap_data();
    void loopsWithoutAGap();
    void longSoundMovesToAnotherOutput_data();
    void longSoundMovesToAnotherOutput();
    void fileReplacedUnderItsOldTimeStampPlaysAnew_data();
    void fileReplacedUnderItsOldTimeStampPlaysAnew();

private:
    // A player on this test's own sink, with the test's action id.
    void setUp(MediaPlayer &player, const QString &path);
    // Plays until the first sound is heard.
    bool startAndHear(MediaPlayer &player);

    QTemporaryDir m_dir;
    QString m_tone;
    QString m_longTone;
    QString m_module;
    QString m_sink;
    QAudioDevice m_device;
    std::unique_ptr<SinkRecorder> m_recorder;
};

void TestMediaPlayer::initTestCase()
{
    bool ok = false;
    pactl({QStringLiteral("info")}, &ok);
    QVERIFY2(ok, "no sound server: run the tests through scripts/headless-env.sh");
    m_sink = QStringLiteral("ovtest_media_%1").arg(QCoreApplication::applicationPid());
    m_module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                      QStringLiteral("sink_name=") + m_sink},
                     &ok);
    QVERIFY2(ok, "module-null-sink did not load");
    const auto findDevice = [this] {
        for (const QAudioDevice &device : QMediaDevices::audioOutputs())
            if (device.id() == m_sink.toUtf8())
                m_device = device;
        return !m_device.isNull();
    };
    QVERIFY2(QTest::qWaitFor(findDevice, kWaitMs), "the new sink is not listed as an output");
    m_tone = TestSupport::writeFileIn(m_dir, QStringLiteral("tone.wav"), sineWav(kToneMs));
    m_longTone = TestSupport::writeFileIn(m_dir, QStringLiteral("long.wav"), sineWav(kLongToneMs));
    QVERIFY(!m_tone.isEmpty() && !m_longTone.isEmpty());
    m_recorder = std::make_unique<SinkRecorder>();
    QVERIFY(m_recorder->start(m_sink));
}

void TestMediaPlayer::cleanupTestCase()
{
    m_recorder.reset();
    if (!m_module.isEmpty())
        pactl({QStringLiteral("unload-module"), m_module});
}

void TestMediaPlayer::init()
{
    // Start from silence, whatever the last case left behind.
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->quietMs() >= 100, kWaitMs);
    m_recorder->reset();
}

void TestMediaPlayer::setUp(MediaPlayer &player, const QString &path)
{
    player.setActionID(kActionID);
    player.setLoops(QMediaPlayer::Once);
    player.setSource(path);
    player.setVolume(1.0f);
    player.setAudioDevice(m_device);
}

bool TestMediaPlayer::startAndHear(MediaPlayer &player)
{
    player.play();
    return QTest::qWaitFor([this] { return m_recorder->loudMs() >= 50; }, kWaitMs);
}

void TestMediaPlayer::playsToTheEndAndAgain_data()
{
    QTest::addColumn<bool>("defaultOutput");
    QTest::newRow("chosen output") << false;
    QTest::newRow("null device plays on the default output") << true;
}

// A playback that ends by itself reports its start and end with the action
// id, sounds on its output only, and the same player plays it again after.
void TestMediaPlayer::playsToTheEndAndAgain()
{
    QFETCH(bool, defaultOutput);
    SinkRecorder defaultRecorder;
    QVERIFY(defaultRecorder.start(pactl({QStringLiteral("get-default-sink")})));
    SinkRecorder &heard = defaultOutput ? defaultRecorder : *m_recorder;
    SinkRecorder &silent = defaultOutput ? *m_recorder : defaultRecorder;
    MediaPlayer player(nullptr);
    setUp(player, m_tone);
    if (defaultOutput)
        player.setAudioDevice(QAudioDevice());
    QSignalSpy started(&player, &MediaPlayer::sigStartPlaying);
    QSignalSpy stopped(&player, &MediaPlayer::sigStopPlaying);

    // A few rounds: a restart that goes wrong does not do so every time.
    constexpr int rounds = 3;
    for (int round = 1; round <= rounds; ++round) {
        heard.reset();
        silent.reset();
        player.play();
        QTRY_COMPARE(started.size(), round);
        QCOMPARE(started.last().at(0).toString(), kActionID);
        QCOMPARE(player.currentPlaybackState(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), round, kWaitMs);
        QCOMPARE(stopped.last().at(0).toString(), kActionID);
        QCOMPARE(player.currentPlaybackState(), 0);
        // The tone may reach the sink after the player has reported its end
        // (on a busy machine): the quiet before it does not count.
        QVERIFY2(QTest::qWaitFor([&] { return heard.loudMs() > 0 && heard.quietMs() >= 100; }, kWaitMs),
                 qPrintable(QStringLiteral("round %1: %2 ms loud, then %3 ms quiet, of %4 ms recorded")
                                .arg(round)
                                .arg(heard.loudMs())
                                .arg(heard.quietMs())
                                .arg(heard.recordedMs())));
        // A busy machine may lose the first part of a sound, never add to it.
        QVERIFY2(heard.loudMs() >= kToneMs / 2 && heard.loudMs() <= kToneMs + 80,
                 qPrintable(QString::number(heard.loudMs())));
        QCOMPARE(silent.loudMs(), 0);
    }
    QCOMPARE(started.size(), rounds);
}

void TestMediaPlayer::playsAtItsVolume_data()
{
    QTest::addColumn<float>("volume");
    QTest::addColumn<bool>("whilePlaying");
    QTest::newRow("full") << 1.0f << false;
    QTest::newRow("half") << 0.5f << false;
    QTest::newRow("silent") << 0.0f << false;
    QTest::newRow("a quarter, set while playing") << 0.25f << true;
}

void TestMediaPlayer::playsAtItsVolume()
{
    QFETCH(float, volume);
    QFETCH(bool, whilePlaying);
    MediaPlayer player(nullptr);
    setUp(player, whilePlaying ? m_longTone : m_tone);
    player.setVolume(whilePlaying ? 1.0f : volume);
    QSignalSpy stopped(&player, &MediaPlayer::sigStopPlaying);
    player.play();
    if (whilePlaying) {
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->loudMs() >= 50, kWaitMs);
        m_recorder->reset();
        player.setVolume(volume);
        // Past what the output still held at the former volume.
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->recordedMs() >= 300, kWaitMs);
        m_recorder->reset();
    }
    QCOMPARE(player.volume(), volume);
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->quietMs() >= 100, kWaitMs);
    QVERIFY2(std::abs(m_recorder->peak() - 16000 * volume) <= 1600,
             qPrintable(QString::number(m_recorder->peak())));
}

// Also while looping, and the player plays again after.
void TestMediaPlayer::stopEndsThePlayback()
{
    MediaPlayer player(nullptr);
    setUp(player, m_tone);
    player.setLoops(QMediaPlayer::Infinite);
    QSignalSpy stopped(&player, &MediaPlayer::sigStopPlaying);
    for (int round = 1; round <= 2; ++round) {
        m_recorder->reset();
        QVERIFY(startAndHear(player));
        player.stop();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), round, kWaitMs);
        QCOMPARE(stopped.last().at(0).toString(), kActionID);
        QCOMPARE(player.currentPlaybackState(), 0);
        // Silent from then on, with no second report.
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->quietMs() >= 2 * kToneMs, kWaitMs);
        QCOMPARE(stopped.size(), round);
    }
}

// A canvas going away deletes its players as they play.
void TestMediaPlayer::deletingThePlayerSilencesIt()
{
    auto player = std::make_unique<MediaPlayer>(nullptr);
    setUp(*player, m_tone);
    player->setLoops(QMediaPlayer::Infinite);
    QVERIFY(startAndHear(*player));
    player.reset();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->quietMs() >= 2 * kToneMs, kWaitMs);
}

// A second start of the same sound finds the player still playing it.
void TestMediaPlayer::sameSourceLeavesThePlaybackAlone()
{
    MediaPlayer player(nullptr);
    setUp(player, m_tone);
    QSignalSpy started(&player, &MediaPlayer::sigStartPlaying);
    QSignalSpy stopped(&player, &MediaPlayer::sigStopPlaying);
    QVERIFY(startAndHear(player));
    setUp(player, m_tone);
    QCOMPARE(player.currentPlaybackState(), 1);
    QCOMPARE(stopped.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWaitMs);
    QCOMPARE(started.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->quietMs() >= 100, kWaitMs);
    QVERIFY2(m_recorder->loudMs() >= kToneMs - 80, qPrintable(QString::number(m_recorder->loudMs())));
}

void TestMediaPlayer::replayRestartsFromTheBeginning()
{
    MediaPlayer player(nullptr);
    setUp(player, m_longTone);
    QSignalSpy started(&player, &MediaPlayer::sigStartPlaying);
    QSignalSpy stopped(&player, &MediaPlayer::sigStopPlaying);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->loudMs() >= kRestartAfterMs, kWaitMs);
    player.replay();
    QCOMPARE(player.currentPlaybackState(), 1);
    QCOMPARE(stopped.size(), 0);
    // Some of the tone before the restart and the whole of it after, however
    // late the sink plays them; played on without a restart, the tone would
    // sound no longer than itself.
    const bool restarted = QTest::qWaitFor(
        [this] { return m_recorder->loudMs() >= kLongToneMs + kRestartAfterMs / 2; }, kWaitMs);
    QVERIFY2(restarted, qPrintable(QStringLiteral("%1 ms loud").arg(m_recorder->loudMs())));
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWaitMs);
    QCOMPARE(started.size(), 1);
}

void TestMediaPlayer::infiniteLoopsPlayUntilStopped()
{
    MediaPlayer player(nullptr);
    setUp(player, m_tone);
    player.setLoops(QMediaPlayer::Infinite);
    QSignalSpy started(&player, &MediaPlayer::sigStartPlaying);
    QSignalSpy stopped(&player, &MediaPlayer::sigStopPlaying);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->loudMs() >= 6 * kToneMs, kWaitMs);
    QCOMPARE(player.currentPlaybackState(), 1);
    QCOMPARE(started.size(), 1);
    QCOMPARE(stopped.size(), 0);
    player.stop();
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->quietMs() >= 2 * kToneMs, kWaitMs);
}

void TestMediaPlayer::unplayableFileDoesNotStayPlaying_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not sound") << QByteArray(4096, 'x');
    QTest::newRow("missing") << QByteArray();
}

// A file that fails is logged and never shows its key playing, and the
// player plays the file once it is there.
void TestMediaPlayer::unplayableFileDoesNotStayPlaying()
{
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("broken.wav"));
    QFile::remove(path);
    if (!bytes.isNull())
        QVERIFY(TestSupport::writeBytes(path, bytes));
    MediaPlayer player(nullptr);
    setUp(player, path);
    QSignalSpy started(&player, &MediaPlayer::sigStartPlaying);
    QSignalSpy stopped(&player, &MediaPlayer::sigStopPlaying);
    for (int round = 1; round <= 2; ++round) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Sound file not played \\(broken\\.wav\\): .+")));
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.currentPlaybackState(), 0, kWaitMs);
    }
    QCOMPARE(started.size(), 0);
    QCOMPARE(stopped.size(), 0);

    QVERIFY(TestSupport::writeBytes(path, sineWav(kToneMs)));
    setUp(player, path);
    m_recorder->reset();
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->loudMs() >= kToneMs - 80, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(player.currentPlaybackState() == 0 && started.size() == stopped.size(), kWaitMs);
    QCOMPARE(stopped.last().at(0).toString(), kActionID);
}

void TestMediaPlayer::keepsItsSettings()
{
    MediaPlayer player(nullptr);
    QVERIFY(player.getActionID().isEmpty());
    int type = 3;
    player.setActionID(kActionID);
    player.setOverlap(true);
    player.setAudioActionType(type);
    player.setSource(m_tone);
    player.setAudioDevice(m_device);
    QCOMPARE(player.getActionID(), kActionID);
    QVERIFY(player.isOverlap());
    QCOMPARE(player.audioActionType(), 3);
    QCOMPARE(player.source(), m_tone);
    QCOMPARE(player.audioDevice(), m_device);
    // Outputs are known once the sound thread has read them.
    player.setAudioDevice(QAudioDevice());
    QTRY_COMPARE_WITH_TIMEOUT(player.audioDevice(), QMediaDevices::defaultAudioOutput(), kWaitMs);
    player.setAudioDeviceName(QStringLiteral("No Such Output"));
    QCOMPARE(player.audioDevice(), QMediaDevices::defaultAudioOutput());
}

void TestMediaPlayer::hasVideoData_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("video");
    QTest::newRow("sound only") << "sound.wav" << sineWav(kToneMs) << false;
    QTest::newRow("video") << "video.avi" << rawVideoAvi() << true;
    QTest::newRow("not media") << "junk.mp4" << QByteArray(4096, 'x') << false;
    QTest::newRow("missing") << "missing.mp4" << QByteArray() << false;
}

void TestMediaPlayer::hasVideoData()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, video);
    const QString path = bytes.isNull() ? m_dir.filePath(name) : TestSupport::writeFileIn(m_dir, name, bytes);
    MediaPlayer player(nullptr);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(player.hasVideoData(path), video);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestMediaPlayer::ratesNoOutputTakesPlay_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("decodedAsItPlays");
    // Whole clips of a second, and files long enough once resampled to
    // play through a window as they decode.
    QTest::newRow("8 Hz, kept whole") << 8 << 8 << false;
    QTest::newRow("49 Hz, kept whole") << 49 << 49 << false;
    QTest::newRow("8 Hz, played as it decodes") << 8 << 8 * 1200 << true;
    QTest::newRow("49 Hz, played as it decodes") << 49 << 49 * 1200 << true;
}

// A file whose rate no output takes plays resampled: it starts, ends or
// stops, and the next sound is heard.
void TestMediaPlayer::ratesNoOutputTakesPlay()
{
    QFETCH(int, rate);
    QFETCH(int, samples);
    QFETCH(bool, decodedAsItPlays);
    const QString path = TestSupport::writeFileIn(m_dir, QStringLiteral("rate%1.wav").arg(rate),
                                                  squareWav(rate, samples));
    QVERIFY(!path.isEmpty());
    MediaPlayer player(nullptr);
    setUp(player, path);
    QSignalSpy started(&player, &MediaPlayer::sigStartPlaying);
    QSignalSpy stopped(&player, &MediaPlayer::sigStopPlaying);
    player.play();
    QVERIFY(started.wait(kWaitMs));
    if (decodedAsItPlays)
        player.stop();
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWaitMs);
    QCOMPARE(player.currentPlaybackState(), 0);

    setUp(player, m_tone);
    QVERIFY(startAndHear(player));
}

// A playlist whose entry is itself is not followed: refused at once,
// memory stays put, and the next sound plays.
void TestMediaPlayer::playlistNamingItselfIsRefused()
{
    const QString path = TestSupport::writeFileIn(
        m_dir, QStringLiteral("self.m3u8"),
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nself.m3u8\n#EXTINF:1,\nself.m3u8\n");
    QVERIFY(!path.isEmpty());
    MediaPlayer player(nullptr);
    setUp(player, path);
    const qint64 before = residentBytes();
    qint64 most = before;
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Sound file not played \\(self\\.m3u8\\): .+")));
    player.play();
    // Watched a while past the refusal, in case something still reads it.
    QElapsedTimer watched;
    watched.start();
    const bool settled = QTest::qWaitFor(
        [&] {
            most = qMax(most, residentBytes());
            return player.currentPlaybackState() == 0 && watched.elapsed() > 1000;
        },
        kWaitMs);
    QVERIFY2(most - before < 64 * 1024 * 1024,
             qPrintable(QStringLiteral("grew by %1 MB").arg((most - before) / (1024 * 1024))));
    QVERIFY(settled);

    MediaPlayer next(nullptr);
    setUp(next, m_tone);
    QVERIFY(startAndHear(next));
}

void TestMediaPlayer::loopsWithoutAGap_data()
{
    QTest::addColumn<qint64>("declaredBytes");
    QTest::newRow("kept whole") << qint64(-1);
    // A truncated file whose header claims more than a clip may hold plays
    // through a window, decoded again from its start at each round.
    QTest::newRow("played as it decodes") << qint64(64 * 1024 * 1024);
}

// Between the rounds of a loop the output never falls silent.
void TestMediaPlayer::loopsWithoutAGap()
{
    QFETCH(qint64, declaredBytes);
    constexpr int kRoundMs = 400;
    const QString path = TestSupport::writeFileIn(m_dir, QStringLiteral("round.wav"),
                                                  sineWav(kRoundMs, 16000, declaredBytes));
    QVERIFY(!path.isEmpty());
    MediaPlayer player(nullptr);
    setUp(player, path);
    player.setLoops(QMediaPlayer::Infinite);
    QVERIFY(startAndHear(player));
    m_recorder->reset();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->loudMs() >= 4 * kRoundMs, kWaitMs);
    QVERIFY2(m_recorder->longestGapMs() <= 20,
             qPrintable(QStringLiteral("%1 ms").arg(m_recorder->longestGapMs(), 0, 'f', 1)));
    QCOMPARE(player.currentPlaybackState(), 1);
    player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->quietMs() >= 2 * kRoundMs, kWaitMs);
}

void TestMediaPlayer::longSoundMovesToAnotherOutput_data()
{
    QTest::addColumn<bool>("unplug");
    QTest::newRow("set back to the default output") << false;
    QTest::newRow("its output unplugged") << true;
}

// A sound longer than a clip may be, played on a second output and
// stopped; then the key goes back to the default output, or the second
// output goes away: the next press is heard on the default output at once,
// and nothing hangs.
void TestMediaPlayer::longSoundMovesToAnotherOutput()
{
    QFETCH(bool, unplug);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^Sound output did not answer")));
    const QString sink = QStringLiteral("ovtest_moved_%1").arg(QCoreApplication::applicationPid());
    const QString description = QStringLiteral("OvTestMoved");
    auto second = std::make_unique<SoundServer::NullSink>();
    QVERIFY(second->load(sink, description));
    // Read afresh, as each opening of the output menu does.
    QTRY_VERIFY_WITH_TIMEOUT((SoundOutputs::instance()->refresh(),
                              !MediaPlayer::findAudioOutputDeviceByName(description).isNull()),
                             kWaitMs);
    SinkRecorder secondRecorder;
    QVERIFY(secondRecorder.start(sink));
    const QString path = TestSupport::writeFileIn(m_dir, QStringLiteral("long-moved.wav"),
                                                  sineWav(200000));
    QVERIFY(!path.isEmpty());
    MediaPlayer player(nullptr);
    setUp(player, path);
    player.setAudioDeviceName(description);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(secondRecorder.loudMs() >= 100, kWaitMs);
    player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(secondRecorder.quietMs() >= 200, kWaitMs);

    if (unplug) {
        // Gone from the server once pactl has answered.
        second.reset();
    } else {
        player.setAudioDeviceName(QString());
    }
    SinkRecorder defaultRecorder;
    QVERIFY(defaultRecorder.start(pactl({QStringLiteral("get-default-sink")})));
    QElapsedTimer clock;
    clock.start();
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(defaultRecorder.loudMs() >= 50, kWaitMs);
    QVERIFY2(clock.elapsed() < 1000 + 50, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(MediaPlayerBackend::stuckThreads(), 0);
    player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(defaultRecorder.quietMs() >= 200, kWaitMs);
}

void TestMediaPlayer::fileReplacedUnderItsOldTimeStampPlaysAnew_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("written over in place, as cp -p does") << true;
    QTest::newRow("renamed over it, as rsync -t does") << false;
}

// The same size and the old modification time put back: the new sound
// plays, not the one kept from before.
void TestMediaPlayer::fileReplacedUnderItsOldTimeStampPlaysAnew()
{
    QFETCH(bool, inPlace);
    const QString path = TestSupport::writeFileIn(m_dir, QStringLiteral("replaced.wav"), sineWav(kToneMs, 16000));
    QVERIFY(!path.isEmpty());
    const QDateTime modified = QFileInfo(path).lastModified();
    MediaPlayer player(nullptr);
    setUp(player, path);
    QSignalSpy stopped(&player, &MediaPlayer::sigStopPlaying);
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->loudMs() > 0 && m_recorder->quietMs() >= 100, kWaitMs);
    QVERIFY2(std::abs(m_recorder->peak() - 16000) <= 1600, qPrintable(QString::number(m_recorder->peak())));

    const QByteArray quieter = sineWav(kToneMs, 4000);
    QCOMPARE(quieter.size(), QFileInfo(path).size());
    if (inPlace) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(quieter), quieter.size());
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    } else {
        const QString beside = TestSupport::writeFileIn(m_dir, QStringLiteral(".replaced.wav.part"), quieter);
        QFile part(beside);
        QVERIFY(part.open(QIODevice::ReadWrite));
        QVERIFY(part.setFileTime(modified, QFileDevice::FileModificationTime));
        part.close();
        QVERIFY(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()) == 0);
    }
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    QCOMPARE(QFileInfo(path).size(), qint64(quieter.size()));

    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->quietMs() >= 100, kWaitMs);
    m_recorder->reset();
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->loudMs() > 0 && m_recorder->quietMs() >= 100, kWaitMs);
    QVERIFY2(std::abs(m_recorder->peak() - 4000) <= 800, qPrintable(QString::number(m_recorder->peak())));
}

QTEST_GUILESS_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
