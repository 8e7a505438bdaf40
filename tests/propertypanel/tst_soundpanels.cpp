// The soundboard, YouTube and OBS panels of the property inspector on keys
// of the device canvas, whose player sounds into the sound server's null
// sink; what the sink plays is recorded through its monitor, and what a
// panel stores is read from the page's manifest.
#include <QAudioDevice>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "actioneditors/audiooutputdeviceselectbutton.h"
#include "actioneditors/audioplaytypeselectbutton.h"
#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "pagewrites.h"
#include "soundrecorder.h"
#include "soundserver.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"
#include "viewkeypad.h"
#include "youtube/youtubepluginwidget.h"

namespace {

// Timeout in milliseconds for every wait on the sound server, the recorder and the device list.
constexpr int kWait = 10000;
// Peak sample value of the test tone at full volume; nearVolume scales it by the expected volume.
constexpr int kAmplitude = 16000;
const QString kModel = QStringLiteral("TamblinDidaVur");
// Prepended by keyOf to each action name to form the key's action identifier.
const QString kPrefix = QStringLiteral("com.nevric.orvane.");
const QString kKey = QStringLiteral("0,0");
// The one key id every test uses; the stop and volume signals are checked to carry it.
const QString kId = QStringLiteral("aaaaaaaa-0000-0000-0000-000000000000");
// The entry the output list shows for the system's default output, and the text the button falls
// back to.
const QString kDefaultOutput = QStringLiteral("Null Output");
// Sink name and displayed output name of a second null sink, so the output list holds more than
// the default.
const QString kOtherSink = QStringLiteral("ovtest_panels");
const QString kOtherOutput = QStringLiteral("OvTestPanels");
// The critical log line an empty chat message must produce; chatKeyPress expects it for the empty
// row.
const QString kEmptyMessageLog = QStringLiteral("Cannot send an empty message to YouTube");

// Builds a red image key with the given settings under the prefixed action name.
QJsonObject keyOf(const QString &name, const QJsonObject &settings)
{
    QJsonObject key = ViewPages::imageAction(kId, Qt::red, kPrefix + name);
    key.insert("Settings", settings);
    return key;
}

// Allows 8% of the full amplitude either way. Worked case: at volume 0.3 the expected peak is 4800
// and the tolerance is 1280, so peaks from 3521 to 6079 pass.
bool nearVolume(int peak, double volume)
{
    return qAbs(peak - kAmplitude * volume) < kAmplitude * 0.08;
}

} // namespace

// The sinks, the recorder and the tone file live for the whole run, while init builds a fresh
// canvas and inspector for each test. cleanup waits for silence, so one test's sound cannot count
// as the next test's.
class TestSoundPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void outputListHoldsTheServersOutputs();
    void unknownOutputShowsTheDefaultAndStoresNothing_data();
    void unknownOutputShowsTheDefaultAndStoresNothing();
    void unknownPlayTypeShowsNone();
    void playTypeChangeStopsTheSound_data();
    void playTypeChangeStopsTheSound();
    void sliderStepsSetTheSoundsVolume();
    void sliderReportOfTheStoredValueStoresNothing();
    void storedOutputChosenStopsAndStoresNothing();
    void chosenFileNamesTheKey();
    void cancelledFileChoiceChangesNothing();
    void chatKeyPress_data();
    void chatKeyPress();
    void streamingKeysShowTheirPanels();

private:
    // Shows a page with the key at kKey and that key in the inspector.
    OVActionCanvasLabel *showKey(const QString &name, const QJsonObject &settings);
    OVActionCanvasLabel *playingKey(const QJsonObject &settings);
    QJsonObject savedSettings() const;
    template <typename T> T *panelChild() const { return m_inspector->findChild<T *>(); }

    // Temporary folder holding the tone and any file a test offers as a chosen sound.
    QTemporaryDir m_sounds;
    QString m_tone;
    SoundServer::FullVolumeSink m_sink;
    SoundRecorder m_recorder;
    SoundServer::NullSink m_otherSink;
    std::unique_ptr<OVActionCanvasWidget> m_canvas;
    std::unique_ptr<OVPropertyInspectorWidget> m_inspector;
    // The page last written by showKey; savedSettings and the write checks read its manifest.
    ProfileData m_page;
};

// The sound server must be up before the tone is written and recording starts. The second sink's
// output shows up only after the server reports it, so the last step polls for it for up to kWait.
void TestSoundPanels::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY2(m_sink.setUp(), "no sound server: run the tests through scripts/headless-env.sh");
    QVERIFY(m_sounds.isValid());
    m_tone = TestSupport::writeFileIn(m_sounds, "tone.wav",
                                      SoundRecorder::toneWav(4000, 0, kAmplitude));
    QVERIFY(!m_tone.isEmpty());
    QVERIFY(m_recorder.start());
    QVERIFY(m_otherSink.load(kOtherSink, kOtherOutput));
    QTRY_VERIFY_WITH_TIMEOUT(
        !AudioOutputDeviceSelectButton::findAudioOutputDeviceByName(kOtherOutput).isNull(), kWait);
}

// The model is saved as the current device before the canvas is built, so the canvas shows that
// model's display.
void TestSoundPanels::init()
{
    Utilities::saveCurrentDevice(kModel);
    m_canvas = std::make_unique<OVActionCanvasWidget>(nullptr);
    m_canvas->updateCurrentWidgetDisplay(kModel, QString(), false);
    QVERIFY(m_canvas->getCurrentDisplayWidget());
    m_inspector = std::make_unique<OVPropertyInspectorWidget>(nullptr);
}

// The path chooser is cleared first because a test's lambda may capture its locals by reference
// and must not outlive them. The inspector goes before the canvas whose keys it shows; the
// recorder must then hear silence before it is cleared.
void TestSoundPanels::cleanup()
{
    OVPropertyInspectorWidget::setPathChooserForTesting({});
    m_inspector.reset();
    m_canvas.reset();
    QVERIFY(m_recorder.waitForSilence(kWait));
    m_recorder.clear();
}

// An empty profile path means the page was not written, and the method returns null. m_page is
// kept so later reads go to the same manifest. The inspector is pointed at the key only when the
// key exists.
OVActionCanvasLabel *TestSoundPanels::showKey(const QString &name, const QJsonObject &settings)
{
    m_page = ViewPages::page(kModel, {{kKey, keyOf(name, settings)}});
    if (m_page.profilePath.isEmpty())
        return nullptr;
    OVDeviceDisplayWidget *view = m_canvas->getCurrentDisplayWidget();
    ViewPages::show(*view, m_page);
    OVActionCanvasLabel *key = ViewPages::slotAt(*view, kKey);
    if (key)
        m_inspector->showActionPropertyInspectorWidget(key);
    return key;
}

// A play-audio key whose sound is heard on the null sink.
OVActionCanvasLabel *TestSoundPanels::playingKey(const QJsonObject &settings)
{
    // Returns null both when the key is missing and when no sound reaches the recorder within
    // kWait, so a caller's QVERIFY covers both cases.
    OVActionCanvasLabel *key = showKey("soundboard.playaudio", settings);
    if (!key)
        return nullptr;
    key->performActionKeyDown();
    return m_recorder.waitForSound(kWait) ? key : nullptr;
}

// Follows Actions, then kKey, then Settings in the manifest; any missing level gives an empty
// object rather than an error.
QJsonObject TestSoundPanels::savedSettings() const
{
    return TestSupport::readManifest(m_page.profilePath)
        .value("Actions").toObject().value(kKey).toObject().value("Settings").toObject();
}

void TestSoundPanels::outputListHoldsTheServersOutputs()
{
    // Runs on the panel as init built it, with no key shown.
    auto *button = panelChild<AudioOutputDeviceSelectButton>();
    button->updateMenu();
    // The default output first, and no output twice.
    const QStringList entries = button->entries();
    QCOMPARE(entries.first(), kDefaultOutput);
    QCOMPARE(entries.count(kDefaultOutput), 1);
    QCOMPARE(entries.count(kOtherOutput), 1);

    QSignalSpy changed(button, &AudioOutputDeviceSelectButton::audioOutputDeviceChanged);
    // Choosing the entry that is already current emits nothing; only the switch back to the
    // default emits once, with the device whose id is checked.
    button->setCurrentDevice(kOtherOutput);
    QCOMPARE(button->text(), kOtherOutput);
    button->chooseEntry(kOtherOutput);
    QCOMPARE(changed.size(), 0);
    button->chooseEntry(kDefaultOutput);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<QAudioDevice>().id(), QByteArray("ci_null"));
}

void TestSoundPanels::unknownOutputShowsTheDefaultAndStoresNothing_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::newRow("unplugged output") << QJsonValue("Gone Output");
    QTest::newRow("no output stored") << QJsonValue(QJsonValue::Undefined);
}

// Showing a key is no edit: an unplugged output may come back, and a key
// without one keeps following the system's default. Nor does it stop the
// key's sound.
void TestSoundPanels::unknownOutputShowsTheDefaultAndStoresNothing()
{
    // For the undefined row no outputType is written. QJsonObject::value returns Undefined for a
    // missing key, so the final comparison also covers that row.
    QFETCH(QJsonValue, stored);
    QJsonObject settings{{"path", m_tone}};
    if (!stored.isUndefined())
        settings.insert("outputType", stored);
    OVActionCanvasLabel *key = showKey("soundboard.playaudio", settings);
    QVERIFY(key);
    QCOMPARE(panelChild<AudioOutputDeviceSelectButton>()->text(), kDefaultOutput);
    QCOMPARE(savedSettings().value("outputType"), stored);

    // Showing the same key a second time must not stop its sound.
    QSignalSpy stopped(key, &OVActionCanvasLabel::sigStopAudioPlay);
    m_inspector->showActionPropertyInspectorWidget(key);
    QCOMPARE(stopped.size(), 0);
}

void TestSoundPanels::unknownPlayTypeShowsNone()
{
    // The inspector outlives both showKey calls, so the same button is read after 3 and after 7. 3
    // gives a named type, while 7 leaves the text empty and the stored 7 is kept untouched.
    QVERIFY(showKey("soundboard.playaudio", {{"path", m_tone}, {"actionType", 3}}));
    auto *button = panelChild<AudioPlayTypeSelectButton>();
    QVERIFY(!button->text().isEmpty());
    QVERIFY(showKey("soundboard.playaudio", {{"path", m_tone}, {"actionType", 7}}));
    QCOMPARE(button->text(), QString());
    QCOMPARE(savedSettings().value("actionType").toInt(), 7);
}

void TestSoundPanels::playTypeChangeStopsTheSound_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("the stored type") << 0;
    QTest::newRow("another type") << 3;
}

// The stored type is the default one, not written: the same type keeps it so.
void TestSoundPanels::playTypeChangeStopsTheSound()
{
    QFETCH(int, type);
    OVActionCanvasLabel *key = playingKey({{"path", m_tone}, {"volume", 100}});
    QVERIFY(key);
    QSignalSpy stopped(key, &OVActionCanvasLabel::sigStopAudioPlay);

    // The signal is emitted directly, as if the user had picked the type. Even the unchanged type
    // stops the sound once, with the key's id. actionType is written only when it is not 0, and
    // toInt(0) makes both rows compare to the row's type.
    emit panelChild<AudioPlayTypeSelectButton>()->audioPlayTypeChanged(type);
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped.first().first().toString(), kId);
    QVERIFY(m_recorder.waitForSilence(kWait, 500));
    const QJsonObject saved = savedSettings();
    QCOMPARE(saved.contains("actionType"), type != 0);
    QCOMPARE(saved.value("actionType").toInt(0), type);
}

// Each step of the slider reaches the playing sound at once and is stored.
void TestSoundPanels::sliderStepsSetTheSoundsVolume()
{
    OVActionCanvasLabel *key = playingKey({{"path", m_tone}, {"volume", 100}});
    QVERIFY(key);
    auto *slider = panelChild<QSlider>();
    QSignalSpy adjusted(key, &OVActionCanvasLabel::sigAdjustAudioPlayVolume);

    // Each step sends the key, its id and value / 100 (30 gives 0.3) and stores the integer. The
    // first 200 ms of recording are discarded because they still hold sound played at the old
    // volume; the next 300 ms are measured.
    for (const int value : {30, 60}) {
        slider->setValue(value);
        QCOMPARE(adjusted.last().at(0).value<OVActionCanvasLabel *>(), key);
        QCOMPARE(adjusted.last().at(1).toString(), kId);
        QCOMPARE(adjusted.last().at(2).toDouble(), value / 100.0);
        QCOMPARE(savedSettings().value("volume").toInt(), value);
        m_recorder.peakOver(200); // what the sink still held at the old volume
        const int peak = m_recorder.peakOver(300);
        QVERIFY2(nearVolume(peak, value / 100.0), qPrintable(QString::number(peak)));
    }
    // One adjustment per setValue: reports beyond those two would fail here.
    QCOMPARE(adjusted.size(), 2);
    // Stops the sound still playing, so cleanup's wait for silence does not run out.
    m_canvas->stopAudioPlay(QString());
}

// Showing a key sets the slider; its report reaches the player but a key
// without a stored volume keeps none.
void TestSoundPanels::sliderReportOfTheStoredValueStoresNothing()
{
    // The first key moves the slider to 80, so showing a key without a volume must move it to 50.
    // That move must not write a volume.
    QVERIFY(showKey("soundboard.playaudio", {{"path", m_tone}, {"volume", 80}}));
    OVActionCanvasLabel *key = showKey("soundboard.playaudio", {{"path", m_tone}});
    QVERIFY(key);
    QCOMPARE(panelChild<QSlider>()->value(), 50);
    QVERIFY(!savedSettings().contains("volume"));

    QSignalSpy adjusted(key, &OVActionCanvasLabel::sigAdjustAudioPlayVolume);
    // Called directly, as the slider reports a value; it reaches the player as 0.5 but is still
    // not stored.
    m_inspector->volumeChanged(50);
    QCOMPARE(adjusted.size(), 1);
    QCOMPARE(adjusted.first().at(2).toDouble(), 0.5);
    QVERIFY(!savedSettings().contains("volume"));
}

// Silent first, where nothing else saves the page; then playing.
void TestSoundPanels::storedOutputChosenStopsAndStoresNothing()
{
    OVActionCanvasLabel *key =
        showKey("soundboard.playaudio", {{"path", m_tone}, {"outputType", kDefaultOutput}});
    QVERIFY(key);
    auto *button = panelChild<AudioOutputDeviceSelectButton>();
    const QAudioDevice stored = AudioOutputDeviceSelectButton::findAudioOutputDeviceByName(kDefaultOutput);
    // mark records the page file's state so saved() can tell whether anything wrote it since.
    const PageWrites writes(m_page.profilePath);
    QVERIFY(writes.mark());
    QSignalSpy stopped(key, &OVActionCanvasLabel::sigStopAudioPlay);
    // Re-choosing the stored output stops the key once, but writes nothing while the page is
    // silent.
    emit button->audioOutputDeviceChanged(stored);
    QCOMPARE(stopped.size(), 1);
    QVERIFY(!writes.saved());

    key->performActionKeyDown();
    QVERIFY(m_recorder.waitForSound(kWait));
    // Emitted again while playing: the sound must stop, and outputType stays the default output.
    emit button->audioOutputDeviceChanged(stored);
    QVERIFY(m_recorder.waitForSilence(kWait, 500));
    QCOMPARE(savedSettings().value("outputType").toString(), kDefaultOutput);
}

void TestSoundPanels::chosenFileNamesTheKey()
{
    OVActionCanvasLabel *key = playingKey({{"path", m_tone}});
    QVERIFY(key);
    const QString chosen =
        TestSupport::writeFileIn(m_sounds, "Door Bell.wav", SoundRecorder::toneWav(100, 0, 1000));
    // The lambda captures chosen by reference; cleanup clears the chooser before chosen goes out
    // of scope.
    OVPropertyInspectorWidget::setPathChooserForTesting([&chosen](bool) { return chosen; });

    m_inspector->findChild<QPushButton *>("audioFileSelectButton")->click();
    // The old sound stops before the new file is taken.
    QVERIFY(m_recorder.waitForSilence(kWait, 500));
    // The key's title comes from the file's base name without extension ("Door Bell.wav" gives
    // "Door Bell"). The audio folder remembered is the file's folder, and the key's own settings
    // follow the new path.
    const QJsonObject saved = TestSupport::readManifest(m_page.profilePath)
                                  .value("Actions").toObject().value(kKey).toObject();
    QCOMPARE(saved.value("Settings").toObject().value("path").toString(), chosen);
    QCOMPARE(saved.value("States").toArray().first().toObject().value("Title").toString(),
             QStringLiteral("Door Bell"));
    // cleanPath removes any trailing separator in the stored folder so it can compare equal to
    // absolutePath.
    QCOMPARE(QDir::cleanPath(Utilities::getSelectAudioFilePath()), QFileInfo(chosen).absolutePath());
    QCOMPARE(key->builtInSettings().getSoundboardActionFileUrl(), chosen);
}

void TestSoundPanels::cancelledFileChoiceChangesNothing()
{
    QVERIFY(showKey("soundboard.playaudio", {{"path", m_tone}}));
    const PageWrites writes(m_page.profilePath);
    QVERIFY(writes.mark());
    // An empty path stands for a cancelled choice; saved() must stay false afterwards.
    OVPropertyInspectorWidget::setPathChooserForTesting([](bool) { return QString(); });
    m_inspector->findChild<QPushButton *>("audioFileSelectButton")->click();
    QVERIFY(!writes.saved());
}

void TestSoundPanels::chatKeyPress_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString();
    QTest::newRow("a message") << QStringLiteral("hello chat");
}

// A press of the key, relayed as the main window wires every key.
void TestSoundPanels::chatKeyPress()
{
    QFETCH(QString, message);
    OVActionCanvasLabel *key = showKey("youtube.chatmessage", {{"chatmessage", message}});
    QVERIFY(key);
    // Without this connection the key's chat signal reaches nothing in the test.
    connect(key, &OVActionCanvasLabel::sigSendYouTubeChatMessage, m_inspector.get(),
            &OVPropertyInspectorWidget::sendYouTubeChatMessage);
    auto *youtube = panelChild<YouTubePluginWidget>();
    QCOMPARE(youtube->chatMessage(), message);
    // ignoreMessage also fails the row if the expected critical line is never logged, so the empty
    // message must produce it.
    if (message.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(kEmptyMessageLog));
    // A post that starts shows its progress, then the client's answer, in
    // the chat result row.
    const QLabel *result = youtube->findChild<QLabel *>("chatResultLabel");
    const QString before = result->toolTip();

    key->performActionKeyDown();
    // The tooltip changes only when a post starts, which happens only for a non-empty message.
    QCOMPARE(result->toolTip() != before, !message.isEmpty());
}

void TestSoundPanels::streamingKeysShowTheirPanels()
{
    auto *youtube = panelChild<YouTubePluginWidget>();
    // The viewers key shows the YouTube panel on its viewer count page.
    QVERIFY(showKey("youtube.viewers", {}));
    QVERIFY(!youtube->isHidden());
    QCOMPARE(youtube->shownPage(), YouTubePluginWidget::Page::ViewersCount);

    OVActionCanvasLabel *key = showKey("youtube.chatmessage", {{"chatmessage", "hi"}});
    QCOMPARE(youtube->shownPage(), YouTubePluginWidget::Page::ChatMessage);
    // An edit of the chat text must reach both the manifest and the key's in-memory settings.
    youtube->chatMessageChanged("hi there");
    QCOMPARE(savedSettings().value("chatmessage").toString(), QStringLiteral("hi there"));
    QCOMPARE(key->builtInSettings().getYouTubeChatMessage(), QStringLiteral("hi there"));

    auto *obs = panelChild<OBSPropertyInspector>();
    // Before an OBS key is shown, the connection window either does not exist yet or is hidden.
    // Showing one hides the YouTube panel and opens that window.
    QVERIFY(!obs->getConnectionWindow() || obs->getConnectionWindow()->isHidden());
    QVERIFY(showKey("obsstudio.scene", {{"scene", "Intro"}}));
    QVERIFY(youtube->isHidden());
    QVERIFY(!obs->isHidden());
    QVERIFY(obs->getConnectionWindow() && obs->getConnectionWindow()->isVisible());
}

QTEST_MAIN(TestSoundPanels)
#include "tst_soundpanels.moc"
