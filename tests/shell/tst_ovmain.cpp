// The entry's pieces that run in any process: the log line and its file,
// the dropped image-library warnings, a log write that fails, the web
// engine's variables, the splash arguments and the end of the process
// while a sound thread hangs or a sound plays.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QSemaphore>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdlib>

#include "shell/ovlogfeed.h"
#include "ovlibrary/sound/mediaplayer.h"
#include "shell/ovmain.h"
#include "childtestrun.h"
#include "quitwhileplaying.h"
#include "soundrecorder.h"
#include "soundserver.h"
#include "testsupport.h"

namespace {

Q_LOGGING_CATEGORY(lcPlayer, "qt.multimedia.player")

// What the child of quitWhileASoundHangs quits with.
constexpr int kHungQuitCode = 7;
// What the child of quitWhileASoundPlays quits with, the sound it plays and
// the output it plays it on, chosen by name.
constexpr int kPlayingQuitCode = 5;
constexpr auto kQuitSound = "OV_QUIT_SOUND";
const QString kQuitOutput = QStringLiteral("MainQuitOutput");

// Installs the entry's handler for one test and gives it a file of its own.
class HandlerScope
{
public:
    explicit HandlerScope(const QString &name)
    {
        OVMain::setLogFileName(name);
        QFile::remove(OVMain::logFilePath());
        m_previous = qInstallMessageHandler(outputMessage);
    }
    ~HandlerScope() { qInstallMessageHandler(m_previous); }

private:
    QtMessageHandler m_previous = nullptr;
};

QString logText()
{
    return QString::fromUtf8(TestSupport::readBytes(OVMain::logFilePath()));
}

QString logsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/logs";
}

} // namespace

class TestOVMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void logLine_data();
    void logLine();
    void messageText_data();
    void messageText();
    void categorisedMessageNamesItsSource();
    void imageLibraryWarnings_data();
    void imageLibraryWarnings();
    void linesFromManyThreadsStayWhole();
    void failingWriteNeitherBlocksNorRecurses_data();
    void failingWriteNeitherBlocksNorRecurses();
    void webEngineEnvironment_data();
    void webEngineEnvironment();
    void splashArguments_data();
    void splashArguments();
    void quitWhileASoundHangs();
    void quitWhileASoundHangsChild();
    void quitWhileASoundPlays();
    void quitWhileASoundPlaysChild();
};

void TestOVMain::initTestCase()
{
    QVERIFY(TestSupport::initTestHome());
}

void TestOVMain::logLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("line");
    QTest::newRow("debug") << int(QtDebugMsg) << "[2026-12-13 09:05:07] Debug: abc\r\n";
    QTest::newRow("info") << int(QtInfoMsg) << "[2026-12-13 09:05:07] Info: abc\r\n";
    QTest::newRow("warning") << int(QtWarningMsg) << "[2026-12-13 09:05:07] Warning: abc\r\n";
    QTest::newRow("critical") << int(QtCriticalMsg) << "[2026-12-13 09:05:07] Critical: abc\r\n";
    QTest::newRow("fatal") << int(QtFatalMsg) << "[2026-12-13 09:05:07] Fatal: abc\r\n";
}

void TestOVMain::logLine()
{
    QFETCH(int, type);
    QFETCH(QString, line);
    const QDateTime time(QDate(2026, 12, 13), QTime(9, 5, 7, 42));
    QCOMPARE(OVMain::logLine(QtMsgType(type), time, "abc"), line);
}

void TestOVMain::messageText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const int warning = QtWarningMsg;
    QTest::newRow("default") << warning << "default" << "abc" << "abc";
    QTest::newRow("no category") << warning << QString() << "abc" << "abc";
    QTest::newRow("categorised") << warning << "qt.qpa.xcb" << "abc" << "qt.qpa.xcb: abc";
    QTest::newRow("level repeated") << warning << "qt.multimedia.player"
                                    << "Warning: \"Failed to connect: Connection refused\""
                                    << "qt.multimedia.player: \"Failed to connect: Connection refused\"";
    QTest::newRow("level repeated, default") << int(QtCriticalMsg) << "default" << "Critical: abc" << "abc";
    QTest::newRow("another level") << int(QtInfoMsg) << "default" << "Warning: abc" << "Warning: abc";
    QTest::newRow("level only") << warning << "default" << "Warning:" << "Warning:";
}

void TestOVMain::messageText()
{
    QFETCH(int, type);
    QFETCH(QString, category);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const QByteArray name = category.toUtf8();
    QCOMPARE(OVMain::messageText(QtMsgType(type), category.isNull() ? nullptr : name.constData(), text),
             message);
}

// The sound backend's complaint without a sound server: one line that says
// where it comes from, in the file and in the debug log window alike.
void TestOVMain::categorisedMessageNamesItsSource()
{
    HandlerScope scope("category");
    quint64 shown = 0;
    OVLogFeed::instance()->linesAfter(0, &shown);
    qCWarning(lcPlayer) << "Warning:" << QString("Failed to connect: Connection refused");
    const QString line = "Warning: qt.multimedia.player: \"Failed to connect: Connection refused\"";
    QVERIFY2(logText().endsWith("] " + line + "\r\n"), qPrintable(logText()));
    QCOMPARE(logText().count("\r\n"), 1);
    const QStringList feed = OVLogFeed::instance()->linesAfter(shown, &shown);
    QCOMPARE(feed.size(), 1);
    QVERIFY2(feed.first().endsWith(" " + line), qPrintable(feed.first()));
}

void TestOVMain::imageLibraryWarnings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("written");
    const char *const dropped[] = {"libpng warning: iCCP: known incorrect sRGB profile",
                                   "libpng warning: profile matches sRGB but writing iCCP instead",
                                   "libpng warning: known incorrect sRGB profile"};
    for (const char *text : dropped) {
        QTest::addRow("%s", text) << QString(text) << false;
        QTest::addRow("%s + blank", text) << QString(text) + ' ' << true;
    }
    QTest::newRow("other case") << "libpng warning: Known incorrect sRGB profile" << true;
    QTest::newRow("ordinary") << "device connected" << true;
}

void TestOVMain::imageLibraryWarnings()
{
    QFETCH(QString, text);
    QFETCH(bool, written);
    HandlerScope scope("filter");
    qWarning().noquote() << text;
    qInfo("after");
    const QString log = logText();
    QVERIFY2(log.endsWith("] Info: after\r\n"), qPrintable(log));
    QCOMPARE(log.contains("] Warning: " + text + "\r\n"), written);
    QCOMPARE(log.count("\r\n"), written ? 2 : 1);
}

void TestOVMain::linesFromManyThreadsStayWhole()
{
    HandlerScope scope("threads");
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    QList<QThread *> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.append(QThread::create([t] {
            for (int i = 0; i < kLines; ++i)
                qInfo("thread %d line %d %s", t, i, QByteArray(100, 'x').constData());
        }));
        writers.last()->start();
    }
    for (QThread *writer : writers)
        QVERIFY(writer->wait(10000));
    qDeleteAll(writers);

    const QStringList lines = logText().split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), kThreads * kLines);
    const QRegularExpression whole("^\\[[^\\]]+\\] Info: thread \\d line \\d+ x{100}$");
    for (const QString &line : lines)
        QVERIFY2(whole.match(line).hasMatch(), qPrintable(line));
}

void TestOVMain::failingWriteNeitherBlocksNorRecurses_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("logs folder is a file") << "logs file";
    QTest::newRow("log file is a folder") << "log folder";
    QTest::newRow("file size limit") << "size limit";
}

void TestOVMain::failingWriteNeitherBlocksNorRecurses()
{
    QFETCH(QString, failure);
    HandlerScope scope("failing");
    QDir(logsFolder()).removeRecursively();
    QFile::remove(logsFolder());
    if (failure == "logs file")
        QVERIFY(TestSupport::writeBytes(logsFolder(), "not a folder"));
    if (failure == "log folder")
        QVERIFY(QDir().mkpath(OVMain::logFilePath()));
    {
        QScopedPointer<TestSupport::FileSizeLimit> limit(failure == "size limit" ? new TestSupport::FileSizeLimit(0) : nullptr);
        // From another thread, so that a handler stuck on its own lock fails
        // the test instead of hanging it.
        QScopedPointer<QThread> writer(QThread::create([] {
            for (int i = 0; i < 3; ++i)
                qWarning("cannot be written %d", i);
        }));
        writer->start();
        QVERIFY(writer->wait(5000));
    }
    QVERIFY(!logText().contains("cannot be written"));

    // Once the folder is usable again the next line is written.
    QFile::remove(logsFolder());
    QDir(logsFolder()).removeRecursively();
    qInfo("written again");
    QCOMPARE(logText().count("\r\n"), 1);
    QVERIFY(logText().endsWith("Info: written again\r\n"));
}

void TestOVMain::webEngineEnvironment_data()
{
    QTest::addColumn<QString>("request"); // "<unset>": the variable is absent
    QTest::addColumn<QString>("remoteDebugging");
    QTest::newRow("absent") << "<unset>" << QString();
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("0") << "0" << QString();
    QTest::newRow("1") << "1" << "127.0.0.1:23519";
    QTest::newRow("yes") << "yes" << "127.0.0.1:23519";
}

void TestOVMain::webEngineEnvironment()
{
    QFETCH(QString, request);
    QFETCH(QString, remoteDebugging);
    QProcessEnvironment environment;
    if (request != "<unset>")
        environment.insert(OVMain::remoteDebuggingRequestVariable(), request);
    const OVMain::WebEngineEnvironment values = OVMain::webEngineEnvironment(environment);
    QCOMPARE(values.remoteDebugging, remoteDebugging);
    QCOMPARE(values.chromiumFlags, "--disable-gpu --use-gl=false --disable-speech-api ");
}

void TestOVMain::splashArguments_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("drawText");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("named edition") << "SAMBREX" << true
                                   << QStringList{"img.gif", "1", "Orvane", "Version: 2.10.179.426", "Loading", ""};
    QTest::newRow("Pelquin edition") << "PelquinOne" << false
                                     << QStringList{"img.gif", "0", "", "", "Loading", ""};
    QTest::newRow("lower-case pelquin") << "pelquinOne" << false
                                        << QStringList{"img.gif", "0", "Orvane", "Version: 2.10.179.426", "Loading", ""};
}

void TestOVMain::splashArguments()
{
    QFETCH(QString, edition);
    QFETCH(bool, drawText);
    QFETCH(QStringList, arguments);
    QCOMPARE(OVMain::splashArguments(edition, "img.gif", drawText, "Orvane", "2.10.179.426", "Loading"), arguments);
}

// The program quits while its sound thread hangs for good: the process ends
// within a few seconds, with the code it quit with (not 0, which a process
// that lost its code would also give).
void TestOVMain::quitWhileASoundHangs()
{
    QElapsedTimer clock;
    clock.start();
    QString output;
    const int code = ChildTestRun::run(QStringLiteral("quitWhileASoundHangsChild"),
                                       QProcessEnvironment::systemEnvironment(), &output);
    QVERIFY2(code == kHungQuitCode, qPrintable(output));
    QVERIFY2(output.contains("Sound output still hangs; leaving it behind"), qPrintable(output));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

void TestOVMain::quitWhileASoundHangsChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs in the child of quitWhileASoundHangs");
    // The sound thread waits on them for as long as the process lives.
    static QSemaphore entered;
    static QSemaphore never;
    MediaPlayer::setBackendGateForTesting([](const QString &) {
        entered.release();
        never.acquire();
    });
    QTemporaryDir folder;
    const QString quiet = TestSupport::writeFileIn(folder, QStringLiteral("quiet.wav"),
                                                   SoundRecorder::toneWav(300, 0, 1000));
    QVERIFY(!quiet.isEmpty());
    MediaPlayer player(nullptr);
    player.setSource(quiet);
    player.play();
    // The file is read on a worker first, answered on this thread.
    QVERIFY(QTest::qWaitFor([] { return entered.tryAcquire(1, 0); }, 10000));
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    OVMain::finishProcess(kHungQuitCode);
    QFAIL("the process goes on");
}

// The program quits while a sound plays on an output the media framework
// has read, whose volume changes all along, so that its engine answers the
// server's events as the program ends: each time, on a busy machine, the
// process ends normally with the code it quit with, never with an abort
// in the end of the statics.
void TestOVMain::quitWhileASoundPlays()
{
    const QString sinkName = QStringLiteral("ovtest_mainquit_%1").arg(QCoreApplication::applicationPid());
    SoundServer::NullSink sink;
    QVERIFY2(sink.load(sinkName, kQuitOutput),
             "no sound server: run the tests through scripts/headless-env.sh");
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kQuitSound),
                       TestSupport::writeFileIn(folder, QStringLiteral("tone.wav"),
                                                SoundRecorder::toneWav(300, 0, 16000)));
    const QString failure = QuitWhilePlaying::runChildren(QStringLiteral("quitWhileASoundPlaysChild"),
                                                          environment, sinkName, 10, kPlayingQuitCode);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestOVMain::quitWhileASoundPlaysChild()
{
    if (!ChildTestRun::isChild())
        QSKIP("runs in the child of quitWhileASoundPlays");
    // Plays until the sound threads end.
    QString failure;
    QVERIFY2(QuitWhilePlaying::startLooping(qEnvironmentVariable(kQuitSound), kQuitOutput, &failure),
             qPrintable(failure));
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(kPlayingQuitCode); });
    const int code = QCoreApplication::exec();
    // As the program's entry returns it; there the application object goes
    // first, here it is Qt Test's and stays.
    std::exit(OVMain::finishProcess(code));
}

QTEST_MAIN(TestOVMain)
#include "tst_ovmain.moc"
