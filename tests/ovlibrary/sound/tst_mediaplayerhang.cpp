// A sound backend that hangs, made to by the sound thread's test gate: the
// call that does not come back is left behind on its thread, the thread
// that asked goes on, the playback is reported stopped, the next play
// starts on a new thread and, released, the stuck thread deletes what it
// holds and ends. Past the bound, sounds are refused; that case comes last,
// since it lasts as long as the process. Players that outlive the sound
// threads run in a child process, and so do programs that quit while a
// sound plays or with a sound thread left behind: they end normally, with
// their own status, many times over on a busy machine.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include "childtestrun.h"
#include "eventloopticks.h"
#include "ovlibrary/sound/mediaplayer.h"
#include "ovlibrary/sound/sounddecoder.h"
#include "soundbackendgate.h"
#include "quitwhileplaying.h"
#include "soundrecorder.h"
#include "soundserver.h"
#include "testsupport.h"

namespace {

constexpr int kWait = 10000;
// What the watch may take beyond its bound on a busy machine.
constexpr int kMarginMs = 3000;
constexpr int kHangBoundMs = MediaPlayer::kBackendAnswerMs + kMarginMs;
const QString kActionID = QStringLiteral("action-hang");
// The output the quitting children play on, chosen by name: a sink of its
// own, so that the server tells the media framework's engine of its changes
// and nothing sounds on the one the recorder hears.
const QString kQuitOutput = QStringLiteral("QuitOutput");
// Set for the child of quitWhileASoundPlays: a sound thread is left
// behind; the child fails a check.
constexpr auto kQuitLeavesThread = "OV_QUIT_LEAVES_THREAD";
constexpr auto kQuitFails = "OV_QUIT_FAILS";
// The statics' end races the media framework's own thread: one run in
// many may meet it.
constexpr int kQuitRuns = 30;

QString hangMessage(const QString &file)
{
    return QStringLiteral("Sound output did not answer; starting a new player (%1)").arg(file);
}

// The hang that reaches the bound of stuck threads.
QString lastHangMessage(const QString &file)
{
    return QStringLiteral("Sound output did not answer; sounds are refused until Orvane restarts (%1)")
        .arg(file);
}

} // namespace

class TestMediaPlayerHang : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hungPlaybackIsLeftBehind();
    void stopWhileALoadIsOnItsWayStaysStopped();
    void probeThatDoesNotAnswerIsNoVideo();
    void callOfAPlayerGoneStillCounts();
    void hangIsNoticedWhileALongLivedPlayerIdles();
    void threadThatComesBackLetsGoOfItsSounds();
    void playersOutliveTheSoundThreads();
    void playersOutliveTheSoundThreadsChild();
    void quitWhileASoundPlays_data();
    void quitWhileASoundPlays();
    void quitWhileASoundPlaysChild();
    void pastTheBoundSoundsAreRefused();

private:
    void setUp(MediaPlayer &player, const QString &path);

    QTemporaryDir m_dir;
    QString m_tone;
    QString m_other;
    SoundRecorder m_recorder;
    QString m_quitSinkName;
    SoundServer::NullSink m_quitSink;
};

void TestMediaPlayerHang::initTestCase()
{
    m_tone = TestSupport::writeFileIn(m_dir, QStringLiteral("hangs.wav"),
                                      SoundRecorder::toneWav(300, 0, 16000));
    m_other = TestSupport::writeFileIn(m_dir, QStringLiteral("other.wav"),
                                       SoundRecorder::toneWav(300, 0, 16000));
    QVERIFY(!m_tone.isEmpty() && !m_other.isEmpty());
    // A child records nothing and plays on what its parent set up.
    if (ChildTestRun::isChild())
        return;
    QVERIFY2(m_recorder.start(), "no sound server: run the tests through scripts/headless-env.sh");
    // Kept to the end: a sink that goes away upsets the media framework's
    // device watch.
    m_quitSinkName = QStringLiteral("ovtest_quit_%1").arg(QCoreApplication::applicationPid());
    QVERIFY(m_quitSink.load(m_quitSinkName, kQuitOutput));
}

void TestMediaPlayerHang::setUp(MediaPlayer &player, const QString &path)
{
    player.setActionID(kActionID);
    player.setSource(path);
    player.setAudioDevice(QAudioDevice());
}

void TestMediaPlayerHang::hungPlaybackIsLeftBehind()
{
    SoundBackendGate gate(QStringLiteral("load"));
    auto hung = std::make_unique<MediaPlayer>(nullptr);
    setUp(*hung, m_tone);
    QSignalSpy stopped(hung.get(), &MediaPlayer::sigStopPlaying);
    gate.close();
    QTest::ignoreMessage(QtWarningMsg, qPrintable(hangMessage("hangs.wav")));
    const EventLoopTicks ticks;

    hung->play();
    QCOMPARE(hung->currentPlaybackState(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(gate.hanging(), 1, kWait);
    QVERIFY(stopped.wait(kHangBoundMs));

    const qint64 waited = ticks.elapsed();
    QVERIFY2(waited >= MediaPlayer::kBackendAnswerMs - 50 && waited <= kHangBoundMs,
             qPrintable(QString::number(waited)));
    QCOMPARE(stopped.first().first().toString(), kActionID);
    QCOMPARE(hung->currentPlaybackState(), 0);
    // The asking thread went on all along: its timer kept firing.
    QVERIFY2(ticks.keptTicking(), qPrintable(ticks.report()));
    QCOMPARE(MediaPlayerBackend::stuckThreads(), 1);

    // Another file plays on a new thread, and is heard.
    MediaPlayer next(nullptr);
    setUp(next, m_other);
    QSignalSpy started(&next, &MediaPlayer::sigStartPlaying);
    m_recorder.clear();
    next.play();
    QVERIFY(started.wait(kWait));
    QVERIFY(m_recorder.waitForSound(kWait));

    // Its player gone first, the stuck thread ends once its call comes back.
    hung.reset();
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 0, kWait);
    QCOMPARE(gate.hanging(), 0);
    QVERIFY(!MediaPlayerBackend::soundsRefused());
}

// A looping sound's load is on its way to the sound thread when the user
// stops: what it reports afterwards must not start it again.
void TestMediaPlayerHang::stopWhileALoadIsOnItsWayStaysStopped()
{
    SoundBackendGate gate(QStringLiteral("load"));
    MediaPlayer player(nullptr);
    setUp(player, m_other);
    player.setLoops(QMediaPlayer::Infinite);
    QSignalSpy started(&player, &MediaPlayer::sigStartPlaying);
    QSignalSpy stopped(&player, &MediaPlayer::sigStopPlaying);
    gate.close();
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(gate.hanging(), 1, kWait);

    player.stop();
    gate.open();

    QCOMPARE(player.currentPlaybackState(), 0);
    // A loop that started again would sound within its first moments.
    m_recorder.clear();
    QVERIFY(m_recorder.waitForSilence(kWait, 500));
    QCOMPARE(started.size(), 0);
    QCOMPARE(stopped.size(), 0);
    QCOMPARE(player.currentPlaybackState(), 0);
}

void TestMediaPlayerHang::probeThatDoesNotAnswerIsNoVideo()
{
    SoundBackendGate gate(QStringLiteral("probe"));
    MediaPlayer player(nullptr);
    gate.close();
    QTest::ignoreMessage(QtWarningMsg, qPrintable(hangMessage("other.wav")));
    QElapsedTimer clock;
    clock.start();

    QVERIFY(!player.hasVideoData(m_other));

    QVERIFY2(clock.elapsed() <= MediaPlayer::kProbeAnswerMs + kMarginMs,
             qPrintable(QString::number(clock.elapsed())));
    // The watch on the thread's calls finds the hang in its own time.
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 1, kHangBoundMs);
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 0, kWait);
}

// The player whose call hangs is gone before the bound (a replaced
// soundboard player): the hang is noticed all the same, and the next
// player is not queued behind the hung call but plays at once on a new
// thread.
void TestMediaPlayerHang::callOfAPlayerGoneStillCounts()
{
    SoundBackendGate gate(QStringLiteral("load"));
    gate.close();
    QTest::ignoreMessage(QtWarningMsg, qPrintable(hangMessage("hangs.wav")));
    auto gone = std::make_unique<MediaPlayer>(nullptr);
    setUp(*gone, m_tone);
    gone->play();
    QTRY_COMPARE_WITH_TIMEOUT(gate.hanging(), 1, kWait);
    gone.reset();
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 1, kHangBoundMs);

    MediaPlayer next(nullptr);
    setUp(next, m_other);
    QSignalSpy started(&next, &MediaPlayer::sigStartPlaying);
    QSignalSpy stopped(&next, &MediaPlayer::sigStopPlaying);
    m_recorder.clear();
    next.play();
    QCOMPARE(MediaPlayerBackend::stuckThreads(), 1);
    QVERIFY(started.wait(kWait));
    QVERIFY(m_recorder.waitForSound(kWait));
    QVERIFY(stopped.isEmpty());

    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 0, kWait);
}

// A hung call of a player gone since, while a long-lived player sits idle
// with nothing of its own out: the hang is noticed in its time all the
// same, and the idle player's next play starts at once on a new thread.
void TestMediaPlayerHang::hangIsNoticedWhileALongLivedPlayerIdles()
{
    MediaPlayer lasting(nullptr);
    setUp(lasting, m_other);
    QSignalSpy started(&lasting, &MediaPlayer::sigStartPlaying);
    QSignalSpy stopped(&lasting, &MediaPlayer::sigStopPlaying);
    lasting.play();
    QVERIFY(started.wait(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, kWait);
    // Idle past the bound: whatever the play itself left to be watched has
    // run out, so only a watch of the thread as a whole sees the hang.
    QTest::qWait(MediaPlayer::kBackendAnswerMs + kMarginMs);

    SoundBackendGate gate(QStringLiteral("probe"));
    gate.close();
    QTest::ignoreMessage(QtWarningMsg, qPrintable(hangMessage("hangs.wav")));
    QElapsedTimer clock;
    clock.start();
    {
        // A file dropped on a key is probed by a player of its own.
        MediaPlayer probing(nullptr);
        QVERIFY(!probing.hasVideoData(m_tone));
    }
    QTRY_COMPARE_WITH_TIMEOUT(gate.hanging(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 1, kHangBoundMs);
    QVERIFY2(clock.elapsed() <= kHangBoundMs, qPrintable(QString::number(clock.elapsed())));

    m_recorder.clear();
    lasting.play();
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, kWait);
    QVERIFY(m_recorder.waitForSound(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 2, kWait);
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 0, kWait);
}

// A playback on a thread let go of is reported stopped at once but sounds
// on until the thread's call comes back; then the thread stops and deletes
// every player it holds.
void TestMediaPlayerHang::threadThatComesBackLetsGoOfItsSounds()
{
    // Longer than a sound played from memory may be: it streams through the
    // media framework's own threads, which go on while the sound thread hangs.
    const QString longTone = TestSupport::writeFileIn(
        m_dir, QStringLiteral("long.wav"),
        SoundRecorder::toneWav(int(SoundDecoder::kMaxPcmBytes / 44) + 10000, 0, 16000));
    QVERIFY(!longTone.isEmpty());
    // The players of the tests before are gone, and so are their backends.
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::liveBackends(), 0, kWait);
    MediaPlayer playing(nullptr);
    setUp(playing, longTone);
    QSignalSpy started(&playing, &MediaPlayer::sigStartPlaying);
    QSignalSpy stopped(&playing, &MediaPlayer::sigStopPlaying);
    playing.play();
    QVERIFY(started.wait(kWait));
    SoundBackendGate gate(QStringLiteral("load"));
    gate.close();
    MediaPlayer hung(nullptr);
    setUp(hung, m_tone);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(hangMessage("hangs.wav")));
    hung.play();
    QTRY_COMPARE_WITH_TIMEOUT(gate.hanging(), 1, kWait);
    QVERIFY(stopped.wait(kHangBoundMs));
    QCOMPARE(MediaPlayerBackend::liveBackends(), 2);
    m_recorder.clear();
    QVERIFY(m_recorder.waitForSound(kWait));

    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 0, kWait);
    QCOMPARE(MediaPlayerBackend::liveBackends(), 0);
    m_recorder.clear();
    QVERIFY(m_recorder.waitForSilence(kWait, 500));
}

// Players deleted after the sound threads have ended, by hand and with the
// application object whose children they are, touch nothing of the
// threads: the sanitizer build ends the child at the first stray access.
void TestMediaPlayerHang::playersOutliveTheSoundThreads()
{
    // Freed memory is filled, so that a stray access from the media and Qt
    // libraries, which the sanitizer does not watch, fails as well.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS"))
                               + QStringLiteral(":max_free_fill_size=65536:free_fill_byte=190"));
    QString output;
    QVERIFY2(ChildTestRun::passes("playersOutliveTheSoundThreadsChild", environment, &output),
             qPrintable(output));
}

void TestMediaPlayerHang::playersOutliveTheSoundThreadsChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs in the child of playersOutliveTheSoundThreads");
    auto byHand = std::make_unique<MediaPlayer>(nullptr);
    auto *child = new MediaPlayer(QCoreApplication::instance());
    for (MediaPlayer *player : {byHand.get(), child}) {
        setUp(*player, m_other);
        QSignalSpy started(player, &MediaPlayer::sigStartPlaying);
        player->play();
        QVERIFY(started.wait(kWait));
    }
    QVERIFY(MediaPlayer::endSoundThreads(kWait));
    QCOMPARE(MediaPlayerBackend::liveBackends(), 0);

    byHand->stop();
    byHand->setVolume(0.5f);
    byHand->play();
    QCOMPARE(byHand->currentPlaybackState(), 0);
    byHand.reset();
    // `child` goes with the application, after its end routine ran again.
}

void TestMediaPlayerHang::quitWhileASoundPlays_data()
{
    QTest::addColumn<bool>("leavesThread");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("runs");
    QTest::newRow("sound playing") << false << false << kQuitRuns;
    QTest::newRow("thread left behind") << true << false << kQuitRuns;
    // The status survives the quick end: a lost one would read 0.
    QTest::newRow("sound playing, check failed") << false << true << 3;
    QTest::newRow("thread left behind, check failed") << true << true << 3;
}

// The program returns while a sound plays on an output the media framework
// has read, whose volume changes all along: its engine is busy with the
// server's events as the program ends. Each child must end normally with
// its test status, never with an abort in the end of the statics.
void TestMediaPlayerHang::quitWhileASoundPlays()
{
    QFETCH(bool, leavesThread);
    QFETCH(bool, fails);
    QFETCH(int, runs);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (leavesThread)
        environment.insert(QLatin1String(kQuitLeavesThread), QStringLiteral("1"));
    if (fails)
        environment.insert(QLatin1String(kQuitFails), QStringLiteral("1"));
    // A Qt test's status is the number of its failed checks.
    const int status = fails ? 1 : 0;
    const QString failure = QuitWhilePlaying::runChildren(
        QStringLiteral("quitWhileASoundPlaysChild"), environment, m_quitSinkName, runs, status,
        [fails](const QString &output) {
            // The sound played: the failure is the one made on purpose.
            return fails ? output.contains(QLatin1String("fails on purpose"))
                         : ChildTestRun::passed(output, "quitWhileASoundPlaysChild");
        });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestMediaPlayerHang::quitWhileASoundPlaysChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs in the child of quitWhileASoundPlays");
    QString failure;
    MediaPlayer *player = QuitWhilePlaying::startLooping(m_other, kQuitOutput, &failure);
    QVERIFY2(player, qPrintable(failure));
    if (qEnvironmentVariableIsSet(kQuitLeavesThread)) {
        // Never opened: the call hangs for as long as the process lives,
        // and the sound on that thread plays on.
        static auto *gate = new SoundBackendGate(QStringLiteral("volume"));
        gate->close();
        player->setVolume(0.5f);
        QTRY_COMPARE_WITH_TIMEOUT(gate->hanging(), 1, kWait);
        // A short wait: the end of the program would wait for it longer.
        QVERIFY(!MediaPlayer::endSoundThreads(50));
    }
    if (qEnvironmentVariableIsSet(kQuitFails))
        QFAIL("fails on purpose");
}

void TestMediaPlayerHang::pastTheBoundSoundsAreRefused()
{
    SoundBackendGate gate(QStringLiteral("load"));
    gate.close(MediaPlayerBackend::kMaxStuckThreads);
    std::vector<std::unique_ptr<MediaPlayer>> hung;
    for (int i = 0; i < MediaPlayerBackend::kMaxStuckThreads; ++i) {
        QVERIFY(!MediaPlayerBackend::soundsRefused());
        hung.push_back(std::make_unique<MediaPlayer>(nullptr));
        setUp(*hung.back(), m_tone);
        QSignalSpy stopped(hung.back().get(), &MediaPlayer::sigStopPlaying);
        const bool last = i + 1 == MediaPlayerBackend::kMaxStuckThreads;
        QTest::ignoreMessage(QtWarningMsg, qPrintable(last ? lastHangMessage("hangs.wav")
                                                           : hangMessage("hangs.wav")));
        hung.back()->play();
        QVERIFY(stopped.wait(kHangBoundMs));
    }
    QCOMPARE(MediaPlayerBackend::stuckThreads(), MediaPlayerBackend::kMaxStuckThreads);
    QVERIFY(MediaPlayerBackend::soundsRefused());

    MediaPlayer refused(nullptr);
    setUp(refused, m_other);
    QSignalSpy started(&refused, &MediaPlayer::sigStartPlaying);
    QSignalSpy stopped(&refused, &MediaPlayer::sigStopPlaying);
    QTest::ignoreMessage(QtWarningMsg, "Sound refused: the sound output hangs; sounds play again "
                                       "once Orvane restarts (other.wav)");
    QElapsedTimer clock;
    clock.start();
    refused.play();
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(refused.currentPlaybackState(), 0);

    // Once the stuck threads come back they end; the refusal stays.
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 0, kWait);
    QVERIFY(MediaPlayerBackend::soundsRefused());
    QCOMPARE(started.size(), 0);
    QCOMPARE(stopped.size(), 0);
}

QTEST_GUILESS_MAIN(TestMediaPlayerHang)
#include "tst_mediaplayerhang.moc"
