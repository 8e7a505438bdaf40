// Soundboard playback of the device canvas, heard on the sound server's
// null sink: short WAV tones written here, keys pressed as the device does,
// and what the sink's monitor records; and a sound backend that hangs.
#include <QAudioDevice>
#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

#include "keyslot/ovactioncanvaslabel.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/sound/mediaplayer.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "devicecanvas/ovpages.h"
#include "eventloopticks.h"
#include "profiles/ovprofilemanager.h"
#include "soundbackendgate.h"
#include "soundrecorder.h"
#include "soundserver.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"
#include "viewkeypad.h"

namespace {

constexpr int kWait = 10000;
// Longer than any check waits for it to sound on a busy machine; every test
// stops it.
constexpr int kLongToneMs = 20000;
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kPlayAudio = QStringLiteral("com.nevric.orvane.soundboard.playaudio");
const QString kStopAudio = QStringLiteral("com.nevric.orvane.soundboard.stopaudioplay");
const QString kRoutine = QStringLiteral("com.nevric.orvane.multiactions.routine");
const QString kPageNext = QStringLiteral("com.nevric.orvane.page.next");
const QString kOtherSink = QStringLiteral("ovtest_other");
const QString kOtherOutput = QStringLiteral("OvTestOther");
const QString kKeyA = QStringLiteral("0,0");
const QString kKeyB = QStringLiteral("1,0");
const QString kKeyC = QStringLiteral("2,0");
const QString kIdA = QStringLiteral("aaaaaaaa-0000-0000-0000-000000000000");
const QString kIdB = QStringLiteral("bbbbbbbb-0000-0000-0000-000000000000");
const QString kIdC = QStringLiteral("cccccccc-0000-0000-0000-000000000000");
const QString kIdItem = QStringLiteral("dddddddd-0000-0000-0000-000000000000");
// Loudest sample of the tones; a volume v should record near v times it.
constexpr int kAmplitude = 16000;

enum PlayType { PlayOrStop = 0, PlayOrOverlap = 1, PlayOrReplay = 2, LoopOrStop = 3 };

QJsonObject soundSettings(const QString &path, int playType, int volume = 100,
                          const QString &output = QString())
{
    QJsonObject settings{{"path", path}, {"actionType", playType}, {"volume", volume}};
    if (!output.isEmpty())
        settings.insert("outputType", output);
    return settings;
}

// Red while silent (state 0), green while playing (state 1).
QJsonObject soundKey(const QString &actionId, const QJsonObject &settings, int state = 0)
{
    QJsonObject key = ViewPages::imageAction(actionId, Qt::red, kPlayAudio);
    key.insert("States", QJsonArray{ViewPages::plainState(Qt::red),
                                    ViewPages::plainState(Qt::green)});
    key.insert("Settings", settings);
    key.insert("State", state);
    return key;
}

// Whether the middle of the key image the keypad holds shows `colour`,
// give or take what JPEG makes of it.
bool keypadShows(ViewKeypad &keypad, const OVActionCanvasLabel *key, Qt::GlobalColor colour)
{
    const QImage image = QImage::fromData(keypad.image(key->getLocation()));
    if (image.isNull())
        return false;
    const QColor shown = image.pixelColor(image.rect().center());
    const QColor expected(colour);
    return qAbs(shown.red() - expected.red()) + qAbs(shown.green() - expected.green())
        + qAbs(shown.blue() - expected.blue()) < 60;
}

// Number of the sink's streams, or of those playing (not corked); -1 when
// pactl did not answer within `waitMs`.
int streams(bool playingOnly, int waitMs = kWait)
{
    bool ok = false;
    const QString listing = SoundServer::pactl({"list", "sink-inputs"}, &ok, waitMs);
    if (!ok)
        return -1;
    return int(listing.count(playingOnly ? QStringLiteral("Corked: no")
                                         : QStringLiteral("Sink Input #")));
}

// The number of streams once `done` holds for it, else the last one seen
// when `waitMs` ran out. pactl runs within the wait: it takes up to a second
// on a busy machine, and a QTRY loop would add each run to its 200 steps.
int streamsOnce(bool playingOnly, const std::function<bool(int)> &done, int waitMs = kWait)
{
    const QDeadlineTimer deadline(waitMs);
    int seen = streams(playingOnly, waitMs);
    while (!done(seen) && !deadline.hasExpired()) {
        QTest::qWait(int(qMin<qint64>(50, deadline.remainingTime())));
        const int now = streams(playingOnly, int(deadline.remainingTime()));
        if (now >= 0 || seen < 0)
            seen = now;
    }
    return seen;
}

int playingStreamsOnce(int count)
{
    return streamsOnce(true, [count](int seen) { return seen == count; });
}

bool nearVolume(int peak, double volume)
{
    return qAbs(peak - kAmplitude * volume) < kAmplitude * 0.08;
}

} // namespace

// QTRY_COMPARE and QTRY_VERIFY count 50 ms steps rather than the time, and
// a failing one waits twice its timeout again to tell how long it would
// have needed: these end at their timeout.
#define WAIT_COMPARE(actual, expected, waitMs)                                                  \
    do {                                                                                        \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, waitMs);                  \
        QCOMPARE(actual, expected);                                                             \
    } while (false)
#define WAIT_VERIFY(condition, waitMs) QVERIFY(QTest::qWaitFor([&] { return condition; }, waitMs))

class TestCanvasSoundboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondPressStops_data();
    void secondPressStops();
    void replayRestartsAndKeepsTheState();
    void overlappingPlaybacksSoundTogetherUntilStopAll();
    void anotherSoundTakesTheMainPlayer();
    void replacedKeyStopsBeforeItsStartIsReported();
    void finishedOverlappingPlayersLetGoOfTheirStreams();
    void volumeFollowsTheSettingAndTheInspector();
    void outputTypeChoosesTheSink();
    void multiActionItemPlaysWithItsOwnSettings();
    void pageLoadShowsWhetherTheSoundStillPlays_data();
    void pageLoadShowsWhetherTheSoundStillPlays();
    void hungSoundLeavesTheKeypadWorking();

private:
    // Shows `actions` in the canvas's view of kModel.
    // A: Play/Overlap and B: Play/Stop, both a long tone.
    void showOverlapAndStopKeys();
    void showPage(const QJsonObject &actions);
    OVActionCanvasLabel *key(const QString &position) const;
    QString sound(const QString &name, int toneMs, int silenceMs = 0);

    QTemporaryDir m_sounds;
    SoundServer::FullVolumeSink m_sink;
    SoundRecorder m_recorder;
    SoundServer::NullSink m_otherSink;
    std::unique_ptr<OVActionCanvasWidget> m_canvas;
    ProfileData m_page;
};

void TestCanvasSoundboard::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY2(m_sink.setUp(), "no sound server: run the tests through scripts/headless-env.sh");
    QVERIFY(m_sounds.isValid());
    QVERIFY(m_recorder.start());
    // Kept to the end: a sink that goes away upsets the media framework's
    // device watch.
    QVERIFY(m_otherSink.load(kOtherSink, kOtherOutput));
    WAIT_VERIFY(!MediaPlayer::findAudioOutputDeviceByName(kOtherOutput).isNull(), kWait);
}

void TestCanvasSoundboard::init()
{
    Utilities::saveCurrentDevice(kModel);
    m_canvas = std::make_unique<OVActionCanvasWidget>(nullptr);
    m_canvas->updateCurrentWidgetDisplay(kModel, QString(), false);
    QVERIFY(m_canvas->getCurrentDisplayWidget());
}

void TestCanvasSoundboard::cleanup()
{
    m_canvas.reset();
    // The players go with the next events; nothing may sound into the next test.
    QVERIFY(m_recorder.waitForSilence(kWait));
    QCOMPARE(playingStreamsOnce(0), 0);
    m_recorder.clear();
}

void TestCanvasSoundboard::showOverlapAndStopKeys()
{
    const QString path = sound("long.wav", kLongToneMs);
    showPage({{kKeyA, soundKey(kIdA, soundSettings(path, PlayOrOverlap))},
              {kKeyB, soundKey(kIdB, soundSettings(path, PlayOrStop))}});
}

void TestCanvasSoundboard::showPage(const QJsonObject &actions)
{
    m_page = ViewPages::page(kModel, actions);
    QVERIFY(!m_page.profilePath.isEmpty());
    OVDeviceDisplayWidget *view = m_canvas->getCurrentDisplayWidget();
    const QList<OVActionCanvasLabel *> slotList = view->getActionCanvasLabelList();
    for (OVActionCanvasLabel *slot : slotList) {
        slot->setCurrentProfileName(m_page.profileName);
        slot->setCurrentProfilePath(m_page.profilePath);
    }
    view->updateActionData(m_page, false);
}

OVActionCanvasLabel *TestCanvasSoundboard::key(const QString &position) const
{
    return ViewPages::slotAt(*m_canvas->getCurrentDisplayWidget(), position);
}

QString TestCanvasSoundboard::sound(const QString &name, int toneMs, int silenceMs)
{
    return TestSupport::writeFileIn(m_sounds, name, SoundRecorder::toneWav(toneMs, silenceMs, kAmplitude));
}

void TestCanvasSoundboard::secondPressStops_data()
{
    QTest::addColumn<int>("playType");
    QTest::addColumn<int>("toneMs");
    QTest::newRow("PlayOrStop") << int(PlayOrStop) << kLongToneMs;
    QTest::newRow("LoopOrStop") << int(LoopOrStop) << 300;
}

void TestCanvasSoundboard::secondPressStops()
{
    QFETCH(int, playType);
    QFETCH(int, toneMs);
    showPage({{kKeyA, soundKey(kIdA, soundSettings(sound("a.wav", toneMs), playType))}});
    OVActionCanvasLabel *keyA = key(kKeyA);
    QVERIFY(keyA);
    ViewKeypad keypad;
    QVERIFY(keypad.start(kModel));
    QVERIFY(keypad.open(*m_canvas->getCurrentDisplayWidget()));
    OVDevice *device = m_canvas->getCurrentDisplayWidget()->getCurrentDevice();
    QVERIFY(keypadShows(keypad, keyA, Qt::red));

    keyA->performActionKeyDown();
    QVERIFY(m_recorder.waitForSound(kWait));
    WAIT_COMPARE(keyA->getState(), 1, kWait);
    keypad.settle(device);
    QVERIFY(keypadShows(keypad, keyA, Qt::green));
    // Past several lengths of the file (recorded, whatever the load) a loop
    // still sounds.
    m_recorder.peakOver(1200);
    QVERIFY(m_recorder.waitForSound(kWait));
    QCOMPARE(keyA->getState(), 1);

    keyA->performActionKeyDown();
    QCOMPARE(keyA->getState(), 0);
    const QJsonObject saved = TestSupport::readManifest(m_page.profilePath);
    QCOMPARE(saved.value("Actions").toObject().value(kKeyA).toObject().value("State").toInt(), 0);
    QVERIFY(m_recorder.waitForSilence(kWait, 500));
    keypad.settle(device);
    QVERIFY(keypadShows(keypad, keyA, Qt::red));
}

void TestCanvasSoundboard::replayRestartsAndKeepsTheState()
{
    showPage({{kKeyA, soundKey(kIdA, soundSettings(sound("a.wav", 300, 2700), PlayOrReplay))}});
    OVActionCanvasLabel *keyA = key(kKeyA);
    QSignalSpy redrawn(keyA, &OVActionCanvasLabel::tryToUpdateChoosingLabelPixmap);

    keyA->performActionKeyDown();
    QVERIFY(m_recorder.waitForSound(kWait));
    WAIT_COMPARE(keyA->getState(), 1, kWait);
    // Two seconds into the three seconds of the file, start again.
    QVERIFY(m_recorder.waitForSilence(kWait, 1700));
    keyA->performActionKeyDown();
    QCOMPARE(keyA->getState(), 1);
    // The tone again: the file starts over.
    QVERIFY(m_recorder.waitForSound(kWait));

    // The first playback would have ended by now; the second plays on.
    m_recorder.peakOver(1500);
    QCOMPARE(keyA->getState(), 1);
    QCOMPARE(redrawn.size(), 1);
    WAIT_COMPARE(keyA->getState(), 0, kWait);
    QCOMPARE(redrawn.size(), 2);
}

void TestCanvasSoundboard::overlappingPlaybacksSoundTogetherUntilStopAll()
{
    showPage({{kKeyA, soundKey(kIdA, soundSettings(sound("a.wav", kLongToneMs), PlayOrOverlap))},
              {kKeyB, ViewPages::imageAction(kIdB, Qt::blue, kStopAudio)}});
    OVActionCanvasLabel *keyA = key(kKeyA);

    for (int press = 1; press <= 3; ++press) {
        keyA->performActionKeyDown();
        QCOMPARE(playingStreamsOnce(press), press);
        WAIT_COMPARE(keyA->getState(), 1, kWait);
    }
    QVERIFY(m_recorder.waitForSound(kWait));

    key(kKeyB)->performActionKeyDown();
    QCOMPARE(keyA->getState(), 0);
    QVERIFY(m_recorder.waitForSilence(kWait, 500));
    QCOMPARE(playingStreamsOnce(0), 0);
}

void TestCanvasSoundboard::finishedOverlappingPlayersLetGoOfTheirStreams()
{
    showPage({{kKeyA, soundKey(kIdA, soundSettings(sound("a.wav", 300), PlayOrOverlap))}});
    OVActionCanvasLabel *keyA = key(kKeyA);
    // A redraw for each change of state: the key's 300 ms in state 1 may
    // pass between two looks at it on a busy machine.
    QSignalSpy redrawn(keyA, &OVActionCanvasLabel::tryToUpdateChoosingLabelPixmap);
    // Pressed while playing, and pressed again after the end.
    for (int round = 1; round <= 2; ++round) {
        for (int press = 0; press < 3; ++press)
            keyA->performActionKeyDown();
        WAIT_COMPARE(redrawn.size(), 2 * round, kWait);
        QCOMPARE(keyA->getState(), 0);
    }
    // The main player alone keeps one.
    const int kept = streamsOnce(false, [](int seen) { return seen >= 0 && seen <= 1; });
    QCOMPARE_GE(kept, 0);
    QCOMPARE_LE(kept, 1);
}

void TestCanvasSoundboard::anotherSoundTakesTheMainPlayer()
{
    showOverlapAndStopKeys();
    OVActionCanvasLabel *keyA = key(kKeyA);
    OVActionCanvasLabel *keyB = key(kKeyB);
    keyA->performActionKeyDown();
    keyA->performActionKeyDown();
    QCOMPARE(playingStreamsOnce(2), 2);
    WAIT_COMPARE(keyA->getState(), 1, kWait);

    // Not the main player's sound: nothing stops.
    m_canvas->stopAudioPlay(kIdB);
    QCOMPARE(keyA->getState(), 1);
    QCOMPARE(streams(true), 2);

    // A's main playback makes way for B's; A's overlapping one sounds on.
    keyB->performActionKeyDown();
    QCOMPARE(keyA->getState(), 0);
    WAIT_COMPARE(keyB->getState(), 1, kWait);
    QCOMPARE(playingStreamsOnce(2), 2);

    m_canvas->stopAudioPlay(kIdB);
    QCOMPARE(keyB->getState(), 0);
    QCOMPARE(playingStreamsOnce(0), 0);
}

// A's second press overlaps its first playback, and B takes the main
// player before that second playback has reported its start (its load is
// held back): A's key shows state 0 all the same.
void TestCanvasSoundboard::replacedKeyStopsBeforeItsStartIsReported()
{
    showOverlapAndStopKeys();
    OVActionCanvasLabel *keyA = key(kKeyA);
    OVActionCanvasLabel *keyB = key(kKeyB);
    keyA->performActionKeyDown();
    WAIT_COMPARE(keyA->getState(), 1, kWait);
    QCOMPARE(playingStreamsOnce(1), 1);

    SoundBackendGate gate(QStringLiteral("load"));
    gate.close();
    keyA->performActionKeyDown();
    WAIT_COMPARE(gate.hanging(), 1, kWait);
    keyB->performActionKeyDown();
    QCOMPARE(keyA->getState(), 0);

    gate.open();
    WAIT_COMPARE(keyB->getState(), 1, kWait);
    QCOMPARE(keyA->getState(), 0);
    m_canvas->stopAudioPlay(QString());
    QCOMPARE(playingStreamsOnce(0), 0);
}

void TestCanvasSoundboard::volumeFollowsTheSettingAndTheInspector()
{
    const QString path = sound("long.wav", kLongToneMs);
    showPage({{kKeyA, soundKey(kIdA, soundSettings(path, PlayOrStop, 50))},
              {kKeyB, soundKey(kIdB, soundSettings(path, PlayOrStop, 100))}});
    OVActionCanvasLabel *keyA = key(kKeyA);
    OVActionCanvasLabel *keyB = key(kKeyB);

    keyA->performActionKeyDown();
    QVERIFY(m_recorder.waitForSound(kWait));
    int peak = m_recorder.peakOver(300);
    QVERIFY2(nearVolume(peak, 0.5), qPrintable(QString::number(peak)));

    // Another key's slider leaves the playing sound alone.
    emit keyB->sigAdjustAudioPlayVolume(keyB, kIdB, 1.0);
    peak = m_recorder.peakOver(300);
    QVERIFY2(nearVolume(peak, 0.5), qPrintable(QString::number(peak)));

    emit keyA->sigAdjustAudioPlayVolume(keyA, kIdA, 0.25);
    // The sink still holds some sound at the old volume, more of it on a
    // busy machine; once the new one is heard it stays.
    QVERIFY(m_recorder.waitForPeak([](int peak) { return nearVolume(peak, 0.25); }, 100, kWait));
    peak = m_recorder.peakOver(300);
    QVERIFY2(nearVolume(peak, 0.25), qPrintable(QString::number(peak)));
}

void TestCanvasSoundboard::outputTypeChoosesTheSink()
{
    SoundRecorder other;
    QVERIFY(other.start(kOtherSink));
    showPage({{kKeyA, soundKey(kIdA, soundSettings(sound("a.wav", kLongToneMs), PlayOrStop, 100,
                                                   kOtherOutput))}});

    key(kKeyA)->performActionKeyDown();
    QVERIFY(other.waitForSound(kWait));
    QVERIFY(m_recorder.peakOver(300) < SoundRecorder::kSilent);
    m_canvas->stopAudioPlay(QString());
}

void TestCanvasSoundboard::multiActionItemPlaysWithItsOwnSettings()
{
    const QString path = sound("long.wav", kLongToneMs);
    const QJsonObject item{{"UUID", kPlayAudio},
                           {"ActionID", kIdItem},
                           {"Settings", soundSettings(path, PlayOrStop, 50, kOtherOutput)},
                           {"MultiActionDelays", QJsonObject{{"Delay1", 1}, {"Delay2", 1}}}};
    const QJsonObject chat{{"UUID", QStringLiteral("com.nevric.orvane.youtube.chatmessage")},
                            {"Settings", QJsonObject{{"chatmessage", "hi"}}}};
    QJsonObject multi = ViewPages::imageAction(kIdC, Qt::green, kRoutine);
    multi.insert("Actions", QJsonArray{chat, item});
    // A key of the same file, to play on the default output at full volume.
    showPage({{kKeyA, soundKey(kIdA, soundSettings(path, PlayOrStop))}, {kKeyC, multi}});
    OVActionCanvasLabel *multiKey = key(kKeyC);
    QSignalSpy redrawnA(key(kKeyA), &OVActionCanvasLabel::tryToUpdateChoosingLabelPixmap);
    QSignalSpy redrawnMulti(multiKey, &OVActionCanvasLabel::tryToUpdateChoosingLabelPixmap);
    SoundRecorder other;
    QVERIFY(other.start(kOtherSink));

    // Items that are no sound, or no item at all, play nothing.
    m_canvas->startAudioPlay(multiKey, 0);
    m_canvas->startAudioPlay(multiKey, 2);
    m_canvas->startAudioPlay(multiKey, -1);
    QVERIFY(other.peakOver(300) < SoundRecorder::kSilent);

    multiKey->performActionKeyDown();
    QVERIFY(other.waitForSound(kWait));
    const int peak = other.peakOver(300);
    QVERIFY2(nearVolume(peak, 0.5), qPrintable(QString::number(peak)));
    QVERIFY(m_recorder.peakOver(100) < SoundRecorder::kSilent);
    QCOMPARE(multiKey->getState(), 0);
    QCOMPARE(key(kKeyA)->getState(), 0);
    QCOMPARE(redrawnA.size(), 0);
    QCOMPARE(redrawnMulti.size(), 0);

    m_canvas->stopAudioPlay(kIdItem);
    QVERIFY(other.waitForSilence(kWait));
}

void TestCanvasSoundboard::pageLoadShowsWhetherTheSoundStillPlays_data()
{
    QTest::addColumn<QString>("playing");
    QTest::addColumn<int>("state");
    QTest::newRow("nothing plays") << QString() << 0;
    QTest::newRow("its sound plays") << kKeyA << 1;
    QTest::newRow("another sound plays") << kKeyB << 0;
}

void TestCanvasSoundboard::pageLoadShowsWhetherTheSoundStillPlays()
{
    QFETCH(QString, playing);
    QFETCH(int, state);
    const QString path = sound("long.wav", kLongToneMs);
    const QJsonObject actions{{kKeyA, soundKey(kIdA, soundSettings(path, PlayOrStop), 1)},
                              {kKeyB, soundKey(kIdB, soundSettings(path, PlayOrStop))}};
    showPage(actions);
    if (!playing.isEmpty()) {
        key(playing)->performActionKeyDown();
        WAIT_COMPARE(key(playing)->getState(), 1, kWait);
    }

    // The page as it was saved, with A in state 1.
    m_canvas->getCurrentDisplayWidget()->updateActionData(ViewPages::page(kModel, actions), false);

    QCOMPARE(key(kKeyA)->getState(), state);
    m_canvas->stopAudioPlay(QString());
}

// A looping sound whose start hangs in the backend: the keypad turns pages
// meanwhile, the sound key itself shows its sound stopped once the hang is
// noticed, and another sound plays on a new sound thread.
void TestCanvasSoundboard::hungSoundLeavesTheKeypadWorking()
{
    const QJsonObject actions{
        {kKeyA, soundKey(kIdA, soundSettings(sound("hangs.wav", 300), LoopOrStop))},
        {kKeyB, ViewPages::imageAction(kIdB, Qt::blue, kPageNext)},
        {kKeyC, soundKey(kIdC, soundSettings(sound("c.wav", kLongToneMs), PlayOrStop))}};
    m_page = OVProfileManager::instance()->createProfile(kModel, QString());
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        ActionData action = actionDataFromStoredObject(it.value().toObject());
        action.coordinates = it.key();
        QVERIFY(OVProfileManager::instance()->onInsertAction(m_page.profileName,
                                                             m_page.profilePath, action));
    }
    OVDeviceDisplayWidget *view = m_canvas->getCurrentDisplayWidget();
    ViewKeypad keypad;
    QVERIFY(keypad.start(kModel));
    QVERIFY(keypad.open(*view));
    // The page bar starts on the page shown, as the model's main profile.
    Utilities::saveDeviceConfig(kModel, m_page.profileName, m_page.profilePath);
    QSignalSpy pageReady(view, &OVDeviceDisplayWidget::sigPageReady);
    view->initPageWidget();
    WAIT_VERIFY(!pageReady.isEmpty(), kWait);
    const OVPages *pages = view->getPages();
    QVERIFY(pages->pageButtons().size() >= 2);
    const auto shownPage = [pages] {
        const QList<QPushButton *> buttons = pages->pageButtons();
        for (int i = 0; i < buttons.size(); ++i) {
            if (buttons.at(i)->property("PageID").toString() == pages->getCurrentPageID())
                return i + 1;
        }
        return 0;
    };
    const int firstPage = shownPage();
    QVERIFY(firstPage >= 1);
    const auto pressAndRelease = [&keypad](const OVActionCanvasLabel *slot) {
        const QString location = QString::number(slot->getLocation());
        return keypad.command("press " + location) == "ok"
            && keypad.command("release " + location) == "ok";
    };
    SoundBackendGate gate(QStringLiteral("load"));
    gate.close();
    QTest::ignoreMessage(QtWarningMsg,
                         "Sound output did not answer; starting a new player (hangs.wav)");
    const EventLoopTicks ticks;
    QVERIFY(pressAndRelease(key(kKeyA)));
    WAIT_COMPARE(gate.hanging(), 1, kWait);
    pageReady.clear();
    QVERIFY(pressAndRelease(key(kKeyB)));
    WAIT_VERIFY(!pageReady.isEmpty(), kWait);
    QCOMPARE(shownPage(), firstPage + 1);
    QCOMPARE(gate.hanging(), 1);

    WAIT_COMPARE(MediaPlayerBackend::stuckThreads(), 1, MediaPlayer::kBackendAnswerMs + 3000);
    QVERIFY2(ticks.elapsed() <= MediaPlayer::kBackendAnswerMs + 3000, qPrintable(ticks.report()));
    QVERIFY2(ticks.keptTicking(), qPrintable(ticks.report()));

    // Back on the first page, the sound key shows its sound stopped, and
    // another sound plays on a new sound thread.
    pageReady.clear();
    view->gotoPage(firstPage);
    WAIT_VERIFY(!pageReady.isEmpty(), kWait);
    QCOMPARE(key(kKeyA)->getActionData().ActionID, kIdA);
    QCOMPARE(key(kKeyA)->getState(), 0);
    WAIT_VERIFY(keypadShows(keypad, key(kKeyA), Qt::red), kWait);
    m_recorder.clear();
    QVERIFY(pressAndRelease(key(kKeyC)));
    QVERIFY(m_recorder.waitForSound(kWait));
    WAIT_COMPARE(key(kKeyC)->getState(), 1, kWait);
    gate.open();
    WAIT_COMPARE(MediaPlayerBackend::stuckThreads(), 0, kWait);
}

QTEST_MAIN(TestCanvasSoundboard)
#include "tst_canvassoundboard.moc"
