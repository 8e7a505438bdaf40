/*
 * Runs the application under test as a user would, on a private X server with openbox and a
 * virtual keypad, in throwaway home and runtime folders. start() brings these up in dependency
 * order, waiting at each step, and reports Missing only for absent tools. stop(), which the
 * destructor also runs, ends them in reverse order. keypad() and keyImages() talk to the keypad
 * over its control socket.
 */
#include "orvanesession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include "keypadcontrol.h"
#include "testsupport.h"

#include <signal.h>
#include <sys/prctl.h>

namespace {

// Identity of the virtual keypad; kVid, kPid and kSerial also name its control socket.
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kSerial = QStringLiteral("VKE2E00001");
constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;

// A test that is killed (a timeout) takes what it started along.
void endWithTheTest(QProcess &process)
{
    // Set in the child before exec: the kernel sends the child SIGTERM when the thread that
    // started it dies.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

} // namespace

OrvaneSession::OrvaneSession()
{
    endWithTheTest(m_windowManager);
    endWithTheTest(m_keypad);
    endWithTheTest(m_orvane);
}

OrvaneSession::~OrvaneSession()
{
    stop();
}

QProcessEnvironment OrvaneSession::environment() const
{
    // Starts from the test's own environment and points HOME and the XDG folders into the
    // temporary home, so the application sees a fresh profile and none of the user's settings.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = m_home.path();
    environment.insert("HOME", home);
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
    environment.insert("DISPLAY", m_xvfb.display());
    // As on a desktop: Qt picks the X server itself.
    environment.remove("QT_QPA_PLATFORM");
    // Chromium refuses to run as root otherwise; the tests only.
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Removed so that a value set in the test's environment never reaches the application.
    environment.remove("ORVANE_REMOTE_DEBUGGING");
    return environment;
}

QString OrvaneSession::program() const
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Orvane");
}

QString OrvaneSession::dataFolder() const
{
    return m_home.path() + "/.local/share/Nevric/Orvane";
}

bool OrvaneSession::installPlugin(const QString &folderName, const QString &program,
                                  const QJsonObject &manifest,
                                  const QHash<QString, QImage> &pictures)
{
    const QString folder = dataFolder() + "/plugins/" + folderName;
    QJsonObject withCode = manifest;
    // The manifest is made to name the copied program as the plugin's code, whatever it said
    // before.
    withCode.insert("CodePath", "testplugin");
    if (!QDir().mkpath(folder) || !QFile::copy(program, folder + "/testplugin")
        || !TestSupport::writeBytes(folder + "/manifest.json", QJsonDocument(withCode).toJson()))
        return false;
    for (auto picture = pictures.cbegin(); picture != pictures.cend(); ++picture) {
        if (!picture.value().save(folder + '/' + picture.key(), "PNG"))
            return false;
    }
    return true;
}

OrvaneSession::Outcome OrvaneSession::start(QString *why)
{
    // An invalid temporary folder is Failed while a missing openbox is Missing, so a machine
    // without the tools skips the test instead of failing it.
    if (!m_home.isValid() || !m_runtime.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return Outcome::Failed;
    }
    if (QStandardPaths::findExecutable("openbox").isEmpty()) {
        *why = QStringLiteral("openbox is not installed (scripts/install-deps.sh)");
        return Outcome::Missing;
    }
    bool missing = false;
    if (!m_xvfb.start(why, &missing, QSize(kScreenWidth, kScreenHeight)))
        return missing ? Outcome::Missing : Outcome::Failed;
    m_screen = std::make_unique<XScreen>(m_xvfb.display());
    if (!m_screen->isOpen()) {
        *why = QStringLiteral("cannot open the X display");
        return Outcome::Failed;
    }
    // Short-circuits: a failed step leaves the later ones unstarted, and whatever did start is
    // ended by stop() in the destructor.
    if (!startWindowManager(why) || !startKeypad(why) || !startOrvane(why))
        return Outcome::Failed;
    return Outcome::Started;
}

bool OrvaneSession::startWindowManager(QString *why)
{
    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.start(QStandardPaths::findExecutable("openbox"), {});
    // Having started is not enough: the X screen must also report a window manager before the
    // application may map its window.
    if (!m_windowManager.waitForStarted(kWait)
        || !QTest::qWaitFor([this] { return m_screen->hasWindowManager(); }, kWait)) {
        *why = QStringLiteral("openbox did not come up: ") + m_windowManager.errorString();
        return false;
    }
    return true;
}

bool OrvaneSession::startKeypad(QString *why)
{
    if (!KeypadControl::start(m_keypad, m_runtime.path(), kModel, kSerial, kWait)
        || !KeypadControl::connect(m_control,
                                   KeypadControl::controlSocketPath(m_runtime.path(), kVid, kPid, kSerial),
                                   kWait)) {
        *why = QStringLiteral("the virtual keypad did not come up");
        return false;
    }
    return true;
}

bool OrvaneSession::startOrvane(QString *why)
{
    m_orvane.setProcessEnvironment(environment());
    m_orvane.setProcessChannelMode(QProcess::MergedChannels);
    m_orvane.start(program(), {});
    if (!m_orvane.waitForStarted(kWait)) {
        *why = QStringLiteral("Orvane did not start: ") + m_orvane.errorString();
        return false;
    }
    // The condition stores the window it finds in m_window; m_window stays 0 if none appears
    // within kWindowWait.
    if (!QTest::qWaitFor([this] { return (m_window = m_screen->windowOf(pid())) != 0; }, kWindowWait)) {
        *why = QStringLiteral("Orvane's window never appeared\n") + log();
        return false;
    }
    return true;
}

void OrvaneSession::end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // SIGTERM first with 15 s to exit, then SIGKILL and 5 s more; a process that never started
    // returns at once.
    process.terminate();
    if (!process.waitForFinished(15000))
        process.kill();
    process.waitForFinished(5000);
}

void OrvaneSession::stop()
{
    // Orvane first: it lets go of the keypad and its plugins.
    end(m_orvane);
    // The socket is dropped before the keypad it connects to is ended.
    m_control.abort();
    end(m_keypad);
    end(m_windowManager);
    m_screen.reset();
}

QString OrvaneSession::log()
{
    // peek() leaves the output unread, so later log() calls still see it; it reads at most 1 MiB.
    QString text = QString::fromLocal8Bit(m_orvane.peek(1 << 20));
    const QDir logs(m_home.path() + "/.local/share/Nevric/Orvane/logs");
    for (const QString &file : logs.entryList({"log-*.txt"}, QDir::Files, QDir::Name))
        text += "\n--- " + file + '\n' + QString::fromUtf8(TestSupport::readBytes(logs.filePath(file)));
    return text;
}

QString OrvaneSession::keypad(const QString &command)
{
    return KeypadControl::command(m_control, command, kWait);
}

QMap<int, QByteArray> OrvaneSession::keyImages()
{
    QMap<int, QByteArray> images;
    // The reply to "images" lists key locations separated by spaces; each location's picture is
    // fetched and decoded from Base64.
    for (const QString &location : keypad("images").split(' ', Qt::SkipEmptyParts))
        images.insert(location.toInt(), QByteArray::fromBase64(keypad("image " + location).toLatin1()));
    return images;
}
