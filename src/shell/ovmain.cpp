#include "shell/ovmain.h"

#include <QApplication>
#include <QBuffer>
#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImageReader>
#include <QList>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QtDebug>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "actioneditors/fontfamilyselectbutton.h"
#include "OVCommon/src/language/languageutilities.h"
#include "shell/orvane.h"
#include "orvanebuildconfig.h"
#include "core/ovcoreconfiguration.h"
#include "ovlibrary/plugins/ovcontroller.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "ovlibrary/sound/mediaplayer.h"
#include "shell/ovlogfeed.h"
#include "shell/ovquitsignals.h"
#include "ovlibrary/ui/singleapplication.h"
#include "widgets/ovpasteguard.h"
#include "OVCommon/src/utilities.h"

namespace {

QString logFileName;
QProcess *splashScreenProcess = nullptr;

constexpr int kSingleInstanceTimeout = 1000;
constexpr int kSplashStartWait = 3000;
const char *const kRemoteDebuggingAddress = "127.0.0.1:23519";

const char *levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "Debug:";
    case QtWarningMsg: return "Warning:";
    case QtCriticalMsg: return "Critical:";
    case QtFatalMsg: return "Fatal:";
    case QtInfoMsg: return "Info:";
    }
    return "Info:";
}

// Qt looks at the time zone file for every local time it works out; the C
// library keeps what it read. The offset carried along keeps the wall time.
QDateTime currentLogTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                     QTime(local.tm_hour, local.tm_min, local.tm_sec, int(now.tv_nsec / 1000000)),
                     Qt::OffsetFromUTC, int(local.tm_gmtoff));
}

QString logsFolder()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                    + QStringLiteral("/logs/"));
}

// The folder and the file's name are fixed once the name is set: working
// them out, and walking the folder's long path, for every message cost more
// than writing it. The folder stays open; the file is opened by name in it.
struct LogFileLocation
{
    QString name;
    QString folder;
    QByteArray fileName;
    int folderHandle = -1;

    void forgetFolder()
    {
        if (folderHandle >= 0)
            ::close(folderHandle);
        folderHandle = -1;
    }
};

LogFileLocation &logFileLocation()
{
    static LogFileLocation location;
    if (location.fileName.isEmpty() || location.name != logFileName) {
        location.forgetFolder();
        location.name = logFileName;
        location.folder = logsFolder();
        location.fileName = QFile::encodeName(QStringLiteral("log-%1.txt").arg(logFileName));
    }
    return location;
}

int openLogFile(LogFileLocation &location)
{
    if (location.folderHandle < 0)
        location.folderHandle = ::open(QFile::encodeName(location.folder).constData(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (location.folderHandle < 0)
        return -1;
    return ::openat(location.folderHandle, location.fileName.constData(),
                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

// Opened, written and closed for every message, straight through the system
// calls. A line that cannot be written is lost; nothing here may log, since
// that would come back into the handler.
void appendToLogFile(const QString &line)
{
    LogFileLocation &location = logFileLocation();
    int file = openLogFile(location);
    if (file < 0) {
        // The folder may have been removed since: make it again.
        location.forgetFolder();
        if (QDir().mkpath(location.folder))
            file = openLogFile(location);
    }
    if (file < 0)
        return;
    const QByteArray bytes = line.toUtf8();
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += count;
    }
    ::close(file);
}

void logStartInformation()
{
    qInfo() << QT_VERSION_STR;
    qInfo() << Utilities::getSysInfo();
    qInfo() << QSysInfo::kernelVersion();
    qInfo() << QLocale::languageToString(QLocale::system().language());
}

void setApplicationFont()
{
    FontFamilySelectButton::initExternalFont();
    QFont font = QApplication::font();
    font.setFamily(FontFamilySelectButton::getDefaultFontFamilyName());
    font.setPixelSize(12);
    QApplication::setFont(font);
}

void startLanguage(SingleApplication &app)
{
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    LanguageUtilities::instance(nullptr)->initLanguage(edition);
    QObject::connect(&app, &QObject::destroyed, &app, [] { delete LanguageUtilities::instance(nullptr); },
                     Qt::DirectConnection);
    LanguageUtilities::instance(nullptr)->setLanguageString(Utilities::getLanguageString(edition));
}

void closeSplash()
{
    if (!splashScreenProcess)
        return;
    splashScreenProcess->close();
    delete splashScreenProcess;
    splashScreenProcess = nullptr;
}

void startSplash(SingleApplication &app)
{
    splashScreenProcess = new QProcess;
    QObject::connect(&app, &QObject::destroyed, splashScreenProcess, &closeSplash, Qt::DirectConnection);
    // Nobody reads the splash program's output: a pipe left unread could
    // fill up and stop it.
    splashScreenProcess->setStandardOutputFile(QProcess::nullDevice());
    splashScreenProcess->setStandardErrorFile(QProcess::nullDevice());
    splashScreenProcess->setWorkingDirectory(QCoreApplication::applicationDirPath());
    splashScreenProcess->start(QStringLiteral("./LaunchBanner"),
                               OVMain::splashArguments(OVCoreConfiguration::getSoftwareUUID(),
                                                      OVCoreConfiguration::getSplashImage_Mac(),
                                                      OVCoreConfiguration::getSplashDrawTextEnableFlags(),
                                                      OVCoreConfiguration::getSoftwareName(),
                                                      QStringLiteral(ORVANE_APPLICATION_VERSION),
                                                      OVCoreConfiguration::getSplashCentreText()),
                               QIODevice::ReadWrite);
    if (!splashScreenProcess->waitForStarted(kSplashStartWait))
        qWarning() << "The splash program did not start:" << splashScreenProcess->errorString();
}

// Work the window's build would otherwise wait for on the GUI thread, each
// on a thread of its own while the window is built:
// - the first accessibility update of a widget, and the system events after
//   it, connect to the D-Bus buses; without a running session bus that
//   waits for an autolaunch attempt;
// - the first picture whose format is looked up from its content (the
//   toolbar's icons) loads every image format plugin;
// - the first web socket (the OBS inspector's client) loads the TLS backend
//   and OpenSSL.
// The GUI thread then finds them ready (or a bus known missing).
QList<QThread *> prepareAhead()
{
    QList<QThread *> threads{
        QThread::create([] {
            QDBusConnection::sessionBus();
            QDBusConnection::systemBus();
        }),
        QThread::create([] {
            QBuffer nothing;
            nothing.open(QIODevice::ReadOnly);
            QImageReader(&nothing).format();
            QSslConfiguration::defaultConfiguration();
        })};
    for (QThread *thread : threads)
        thread->start();
    return threads;
}

void connectWindow(SingleApplication &app, Orvane &window)
{
    QObject::connect(&app, &SingleApplication::instanceStarted, &window, &Orvane::restoreWindow);
    QObject::connect(&app, &SingleApplication::pressedWindow, &window, &Orvane::pressedWindow);
}

} // namespace

void outputMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // A message raised while a line is being written (by Qt's file code, for
    // instance) would wait for the lock this thread holds: drop it instead.
    static thread_local bool writing = false;
    if (writing)
        return;
    static QMutex lock;
    QMutexLocker locker(&lock);
    if (OVMain::isDroppedMessage(text))
        return;
    writing = true;
    const QDateTime now = currentLogTime();
    const QString message = OVMain::messageText(type, context.category, text);
    appendToLogFile(OVMain::logLine(type, now, message));
    // The debug log window shows the same messages.
    OVLogFeed::instance()->add(now, QLatin1String(levelWord(type)) + QLatin1Char(' ') + message);
    writing = false;
}

namespace OVMain {

int finishProcess(int code)
{
    if (MediaPlayer::endSoundThreads())
        return code;
    qWarning("Sound output still hangs; leaving it behind");
    std::_Exit(code);
}

void setLogFileName(const QString &name)
{
    logFileName = name;
}

QString logFilePath()
{
    return logsFolder() + QStringLiteral("log-%1.txt").arg(logFileName);
}

QString logLine(QtMsgType type, const QDateTime &time, const QString &text)
{
    // As "yyyy-MM-dd hh:mm:ss" would give, without reading a pattern per line.
    const QDate date = time.date();
    const QTime clock = time.time();
    return QString::asprintf("[%04d-%02d-%02d %02d:%02d:%02d] ", date.year(), date.month(), date.day(),
                             clock.hour(), clock.minute(), clock.second())
           + QLatin1String(levelWord(type)) + QLatin1Char(' ') + text + QStringLiteral("\r\n");
}

// Qt's modules say little of what a message is about ("Failed to connect"),
// but their category does.
QString messageText(QtMsgType type, const char *category, const QString &text)
{
    const QString repeatedLevel = QLatin1String(levelWord(type)) + QLatin1Char(' ');
    const QString body = text.startsWith(repeatedLevel) ? text.mid(repeatedLevel.size()) : text;
    if (!category || qstrcmp(category, "default") == 0)
        return body;
    return QLatin1String(category) + QStringLiteral(": ") + body;
}

bool isDroppedMessage(const QString &text)
{
    return text == QLatin1String("libpng warning: iCCP: known incorrect sRGB profile")
           || text == QLatin1String("libpng warning: profile matches sRGB but writing iCCP instead")
           || text == QLatin1String("libpng warning: known incorrect sRGB profile");
}

const char *remoteDebuggingRequestVariable()
{
    return "ORVANE_REMOTE_DEBUGGING";
}

WebEngineEnvironment webEngineEnvironment(const QProcessEnvironment &environment)
{
    WebEngineEnvironment values;
    // Web security and the sandbox stay on: plugin pages are outside content.
    values.chromiumFlags = QStringLiteral("--disable-gpu --use-gl=false --disable-speech-api ");
    const QString request = environment.value(QString::fromLatin1(remoteDebuggingRequestVariable()));
    if (!request.isEmpty() && request != QLatin1String("0"))
        values.remoteDebugging = QString::fromLatin1(kRemoteDebuggingAddress);
    return values;
}

void applyWebEngineEnvironment(const WebEngineEnvironment &values)
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", values.chromiumFlags.toUtf8());
    if (!values.remoteDebugging.isEmpty())
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", values.remoteDebugging.toUtf8());
}

QStringList splashArguments(const QString &edition, const QString &image, bool drawText,
                            const QString &softwareName, const QString &version, const QString &centreText)
{
    const QString flag = drawText ? QStringLiteral("1") : QStringLiteral("0");
    if (edition.startsWith(QLatin1String("Pelquin")))
        return {image, flag, QString(), QString(), centreText, QString()};
    return {image, flag, softwareName, QStringLiteral("Version: ") + version, centreText, QString()};
}

int runEventLoop()
{
    const int code = QCoreApplication::exec();
    if (!OVController::instance(nullptr, nullptr)->waitForChanges(kQuitKeychainWaitMs))
        qWarning() << "The keychain did not answer before the end; an edit may not be saved";
    return code;
}

bool startSuccessor()
{
    auto *app = qobject_cast<SingleApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    return app->startSuccessor(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1),
                               QCoreApplication::applicationDirPath());
}

} // namespace OVMain

int orvaneMain(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Nevric"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
    OVMain::setLogFileName(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")));
    qInstallMessageHandler(outputMessage);
    // Web pages need contexts shared before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);

    SingleApplication app(argc, argv, false, SingleApplication::User, kSingleInstanceTimeout);
    if (app.isSecondary())
        return 0;
    const QList<QThread *> preparing = prepareAhead();
    const auto joinPreparing = qScopeGuard([preparing] {
        for (QThread *thread : preparing) {
            thread->wait();
            delete thread;
        }
    });
    OVMain::applyWebEngineEnvironment(OVMain::webEngineEnvironment(QProcessEnvironment::systemEnvironment()));
    logStartInformation();
    setApplicationFont();
    OVPasteGuard::install();
    startLanguage(app);
    // SIGTERM, SIGINT and SIGHUP end the event loop like a quit, so the plugins are
    // released below instead of left running.
    OVQuitSignals quitSignals;
    startSplash(app);

    int code = 0;
    {
        Orvane window;
        connectWindow(app, window);
        closeSplash();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // A quit asked for while the window was built ended only a nested
        // event loop (the default-profile import waits in one).
        if (quitSignals.receivedSignal() == 0) {
            window.show();
            window.runInBackground(QCoreApplication::arguments());
            code = OVMain::runEventLoop();
        }
    }
    OVPluginManager::release();
    OVPluginServer::release();
    return OVMain::finishProcess(code);
}
