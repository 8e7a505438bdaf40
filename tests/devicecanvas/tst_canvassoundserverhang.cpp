// A sound server that takes connections and never answers: the media
// framework's first question to it holds its thread for half a minute. The
// window asks nothing of it on its own thread: the first soundboard press,
// the sound panel's output list and the output lookups answer at once while
// the sound thread hangs. Runs in a child process, so that the framework
// meets the server fresh.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "actioneditors/audiooutputdeviceselectbutton.h"
#include "childtestrun.h"
#include "eventloopticks.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/sound/mediaplayer.h"
#include "soundrecorder.h"
#include "stallingsoundproxy.h"
#include "testsupport.h"
#include "viewkeypad.h"

namespace {

constexpr int kWait = 10000;
// What the GUI thread may spend in one of the calls looked at.
constexpr int kAtOnceMs = 500;
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kPlayAudio = QStringLiteral("com.nevric.orvane.soundboard.playaudio");
const QString kKey = QStringLiteral("0,0");
const QString kStoredOutput = QStringLiteral("Stored Output");

// Listens on `path` and never accepts: a client's connection waits in the
// backlog and hears nothing until the socket closes. -1 on a failure.
int listenSilently(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    if (name.size() >= int(sizeof(address.sun_path)))
        return -1;
    qstrncpy(address.sun_path, name.constData(), sizeof(address.sun_path));
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0)
        return -1;
    if (::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(server, 64) != 0) {
        ::close(server);
        return -1;
    }
    return server;
}

QJsonObject soundKey(const QString &path, const QString &output = kStoredOutput)
{
    QJsonObject key = ViewPages::imageAction(QStringLiteral("aaaaaaaa-0000-0000-0000-000000000000"),
                                             Qt::red, kPlayAudio);
    key.insert("States", QJsonArray{ViewPages::plainState(Qt::red),
                                    ViewPages::plainState(Qt::green)});
    key.insert("Settings", QJsonObject{{"path", path},
                                       {"actionType", 0},
                                       {"volume", 100},
                                       {"outputType", output}});
    return key;
}

// The keypad model's page on `canvas` with `key` on it; null when it did not show.
OVActionCanvasLabel *showSoundKey(OVActionCanvasWidget &canvas, const QJsonObject &key)
{
    Utilities::saveCurrentDevice(kModel);
    canvas.updateCurrentWidgetDisplay(kModel, QString(), false);
    OVDeviceDisplayWidget *view = canvas.getCurrentDisplayWidget();
    if (!view)
        return nullptr;
    ViewPages::show(*view, ViewPages::page(kModel, {{kKey, key}}));
    return ViewPages::slotAt(*view, kKey);
}

} // namespace

class TestCanvasSoundServerHang : public QObject
{
    Q_OBJECT

private slots:
    void windowNeverWaitsForTheServer();
    void windowNeverWaitsForTheServerChild();
    void firstPressAfterTheServerAnswersPlays();
    void firstPressAfterTheServerAnswersPlaysChild();
};

void TestCanvasSoundServerHang::windowNeverWaitsForTheServer()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"),
                       QStringLiteral("unix:") + folder.filePath(QStringLiteral("native")));
    QString output;
    QVERIFY2(ChildTestRun::passes("windowNeverWaitsForTheServerChild", environment, &output),
             qPrintable(output));
}

void TestCanvasSoundServerHang::windowNeverWaitsForTheServerChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs in the child of windowNeverWaitsForTheServer");
    QVERIFY(TestSupport::initTestHome());
    const QString socketPath = qEnvironmentVariable("PULSE_SERVER").mid(int(qstrlen("unix:")));
    const int server = listenSilently(socketPath);
    QVERIFY2(server >= 0, qPrintable(socketPath));
    const EventLoopTicks ticks;
    QElapsedTimer call;

    // The sound panel's output button and its list: the default entry only.
    call.start();
    AudioOutputDeviceSelectButton button(nullptr);
    button.setCurrentDevice(kStoredOutput);
    QCOMPARE(button.text(), kStoredOutput);
    button.updateMenu();
    const QString defaultEntry = LanguageUtilities::translated("Default", "默认");
    QCOMPARE(button.entries(), QStringList{defaultEntry});
    AudioOutputDeviceSelectButton unnamed(nullptr);
    unnamed.setCurrentDevice(QString());
    QCOMPARE(unnamed.text(), defaultEntry);
    QVERIFY(MediaPlayer::findAudioOutputDeviceByName(kStoredOutput).isNull());
    QVERIFY(MediaPlayer::getDefaultAudioOutputDevice().isNull());
    QVERIFY2(call.elapsed() < kAtOnceMs, qPrintable(QString::number(call.elapsed())));

    // The first soundboard press.
    QTemporaryDir sounds;
    const QString tone = TestSupport::writeFileIn(sounds, QStringLiteral("tone.wav"),
                                                  SoundRecorder::toneWav(300, 0, 16000));
    QVERIFY(!tone.isEmpty());
    OVActionCanvasWidget canvas(nullptr);
    OVActionCanvasLabel *key = showSoundKey(canvas, soundKey(tone));
    QVERIFY(key);
    call.restart();
    key->performActionKeyDown();
    QVERIFY2(call.elapsed() < kAtOnceMs, qPrintable(QString::number(call.elapsed())));

    // The sound thread hangs on the server until the watch lets it go; the
    // GUI thread went on all along.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Sound output did not answer; starting a new player"));
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 1,
                              MediaPlayer::kBackendAnswerMs + 5000);
    QVERIFY2(ticks.keptTicking(), qPrintable(ticks.report()));
    QCOMPARE(key->getState(), 0);
    QCOMPARE(button.text(), kStoredOutput);

    // Once the server goes away, the stuck thread comes back and ends.
    ::close(server);
    ::unlink(qPrintable(socketPath));
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 0, kWait);
}

void TestCanvasSoundServerHang::firstPressAfterTheServerAnswersPlays()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString server = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native");
    QVERIFY2(QFileInfo::exists(server), "no sound server: run the tests through scripts/headless-env.sh");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"),
                       QStringLiteral("unix:") + folder.filePath(QStringLiteral("native")));
    environment.insert(QStringLiteral("OVTEST_REAL_PULSE"), server);
    // Shared memory comes with file descriptors, which a byte proxy cannot
    // pass on: the child's clients send their samples over the socket.
    const QString clientConfig = TestSupport::writeFileIn(
        folder, QStringLiteral("client.conf"), "enable-shm = no\nenable-memfd = no\n");
    QVERIFY(!clientConfig.isEmpty());
    environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"), clientConfig);
    QString output;
    const bool passed =
        ChildTestRun::passes("firstPressAfterTheServerAnswersPlaysChild", environment, &output);
    // The child's own lines say where it failed; a message of that size is cut.
    if (!passed)
        qWarning().noquote() << output.right(4000);
    QVERIFY(passed);
}

// The server stalls from the first look at the outputs on, longer than the
// bound, then answers again: that reading is let go of in its time, and the
// first press after the server answers is heard.
void TestCanvasSoundServerHang::firstPressAfterTheServerAnswersPlaysChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs in the child of firstPressAfterTheServerAnswersPlays");
    QVERIFY(TestSupport::initTestHome());
    const QByteArray proxied = qgetenv("PULSE_SERVER");
    const QString realServer = qEnvironmentVariable("OVTEST_REAL_PULSE");
    // The recorder listens to the server itself.
    qputenv("PULSE_SERVER", "unix:" + realServer.toLocal8Bit());
    SoundRecorder recorder;
    QVERIFY(recorder.start());
    qputenv("PULSE_SERVER", proxied);
    StallingSoundProxy proxy(QString::fromLocal8Bit(proxied.mid(int(qstrlen("unix:")))), realServer);
    QVERIFY(proxy.listening());

    QTemporaryDir sounds;
    const QString tone = TestSupport::writeFileIn(sounds, QStringLiteral("tone.wav"),
                                                  SoundRecorder::toneWav(600, 0, 16000));
    QVERIFY(!tone.isEmpty());
    OVActionCanvasWidget canvas(nullptr);
    OVActionCanvasLabel *key = showSoundKey(canvas, soundKey(tone, QString()));
    QVERIFY(key);

    // The sound panel looks at the outputs while the server stalls; the
    // reading hangs and is let go of within the bound.
    AudioOutputDeviceSelectButton button(nullptr);
    button.setCurrentDevice(QString());
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Sound output did not answer; starting a new player"));
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 1,
                              MediaPlayer::kBackendAnswerMs + 5000);
    QVERIFY(proxy.held() > 0);

    // The server answers again: the stuck threads come back and end, and
    // the next press sounds, its key showing it while it does.
    proxy.release();
    QTRY_COMPARE_WITH_TIMEOUT(MediaPlayerBackend::stuckThreads(), 0, kWait);
    recorder.clear();
    key->performActionKeyDown();
    QVERIFY(recorder.waitForSound(kWait));
    QTRY_COMPARE_WITH_TIMEOUT(key->getState(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(key->getState(), 0, kWait);
}

QTEST_MAIN(TestCanvasSoundServerHang)
#include "tst_canvassoundserverhang.moc"
