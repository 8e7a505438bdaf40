// The sound server goes away (killed, as a crash would) and comes back while
// the program runs: a press during the outage ends stopped, and once the
// server is back sounds are heard again as soon after play() as before,
// without a restart. On a daemon of the test's own, in a child process whose
// every sound connection (the media framework's, the player's, the
// recorder's) goes to that daemon.
#include <QAudioDevice>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "childtestrun.h"
#include "ovlibrary/sound/mediaplayer.h"
#include "privatesoundserver.h"
#include "soundrecorder.h"
#include "testsupport.h"

namespace {

constexpr int kWait = 10000 * TestSupport::kSanitizerSlowdown;
// Presses measured on each side of the outage; their median is compared.
constexpr int kPresses = 5;
constexpr int kOutageMs = 5000;
// A press while the server is gone ends well before the sound thread's
// hang bound would end it.
constexpr int kFailedPressMs = 3000 * TestSupport::kSanitizerSlowdown;
// What the recorder adds to an onset: parec's 20 ms blocks and the polling
// of its output.
constexpr int kRecorderMarginMs = 40;
// A sound streamed through the media framework starts this late after
// play(), before the recorder's share.
constexpr int kStreamedOnsetMs = 156 * TestSupport::kSanitizerSlowdown;
const QString kSink = QStringLiteral("outage_sink");
const QString kActionID = QStringLiteral("action-outage");

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString listed(const QList<qint64> &values)
{
    QStringList text;
    for (qint64 value : values)
        text << QString::number(value);
    return text.join(QStringLiteral(", "));
}

} // namespace

class TestSoundServerOutage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void soundsComeBackAsQuickAfterAnOutage();
    void soundsComeBackAsQuickAfterAnOutageChild();

private:
    // One press from silence to its end; its onset (play() to the first loud
    // samples on the sink's monitor) goes into `onsets`.
    void press(MediaPlayer &player, SoundRecorder &recorder, QList<qint64> *onsets);

    QTemporaryDir m_dir;
    QString m_tone;
};

void TestSoundServerOutage::initTestCase()
{
    m_tone = TestSupport::writeFileIn(m_dir, QStringLiteral("tone.wav"), SoundRecorder::toneWav(100, 0, 16000));
    QVERIFY(!m_tone.isEmpty());
}

void TestSoundServerOutage::soundsComeBackAsQuickAfterAnOutage()
{
    QString output;
    const bool passed = ChildTestRun::passes("soundsComeBackAsQuickAfterAnOutageChild",
                                             QProcessEnvironment::systemEnvironment(), &output);
    // The onsets, in the log of a run that passed too.
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QStringLiteral("Onsets"));
        if (at >= 0)
            qInfo().noquote() << line.mid(at).trimmed();
    }
    QVERIFY2(passed, qPrintable(output));
}

void TestSoundServerOutage::press(MediaPlayer &player, SoundRecorder &recorder, QList<qint64> *onsets)
{
    recorder.clear();
    QVERIFY(recorder.waitForSilence(kWait));
    QElapsedTimer clock;
    clock.start();
    player.play();
    QVERIFY2(recorder.waitForSound(kWait), "the press was not heard");
    if (onsets)
        onsets->append(clock.elapsed());
    QTRY_COMPARE_WITH_TIMEOUT(player.currentPlaybackState(), 0, kWait);
}

void TestSoundServerOutage::soundsComeBackAsQuickAfterAnOutageChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs in the child of soundsComeBackAsQuickAfterAnOutage");
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Sound output did not answer")));
    PrivateSoundServer server(kSink);
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    // Before anything in this process talks to a sound server.
    qputenv("PULSE_SERVER", server.address().toLocal8Bit());
    auto recorder = std::make_unique<SoundRecorder>();
    QVERIFY(recorder->start(kSink));
    MediaPlayer player(nullptr);
    player.setActionID(kActionID);
    player.setSource(m_tone);
    player.setAudioDevice(QAudioDevice());
    QSignalSpy started(&player, &MediaPlayer::sigStartPlaying);

    // The first press loads the file and connects: not counted.
    press(player, *recorder, nullptr);
    QList<qint64> before;
    for (int i = 0; i < kPresses && !QTest::currentTestFailed(); ++i)
        press(player, *recorder, &before);
    if (QTest::currentTestFailed())
        return;

    server.kill();
    QElapsedTimer outage;
    outage.start();
    const qsizetype starts = started.size();
    // The press is logged as not played, and ends at once.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Sound not played \\(tone\\.wav\\): .+")));
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.currentPlaybackState(), 0, kFailedPressMs);
    // Nothing could be heard: the key never shows it playing.
    QCOMPARE(started.size(), starts);
    // The outage itself is the scenario, not a wait for an event.
    QTest::qWait(int(qMax<qint64>(0, kOutageMs - outage.elapsed())));

    QVERIFY2(server.start(&error), qPrintable(error));
    // The old recorder's stream went with the server.
    recorder = std::make_unique<SoundRecorder>();
    QVERIFY(recorder->start(kSink));
    QList<qint64> after;
    for (int i = 0; i < kPresses && !QTest::currentTestFailed(); ++i)
        press(player, *recorder, &after);
    qInfo().noquote() << QStringLiteral("Onsets before the outage: %1 ms; after: %2 ms")
                             .arg(listed(before), listed(after));
    if (QTest::currentTestFailed())
        return;

    const qint64 usual = median(before);
    const qint64 now = median(after);
    QVERIFY2(now <= 2 * usual + kRecorderMarginMs,
             qPrintable(QStringLiteral("median onset %1 ms after the outage, %2 ms before").arg(now).arg(usual)));
    QVERIFY2(now < kStreamedOnsetMs, qPrintable(QStringLiteral("median onset %1 ms after the outage").arg(now)));
    // Every playback let go of its stream.
    QTRY_COMPARE_WITH_TIMEOUT(server.pactl({QStringLiteral("list"), QStringLiteral("short"),
                                            QStringLiteral("sink-inputs")}),
                              QString(), kWait);
}

QTEST_GUILESS_MAIN(TestSoundServerOutage)
#include "tst_soundserveroutage.moc"
