/*
 * Starts a pulseaudio daemon as a child process with an environment cut off from the caller's
 * session, loading one null sink and a Unix socket in the temporary folder. start() waits until
 * pactl info succeeds against that socket. kill() ends the daemon with SIGKILL, and the same
 * object can start it again because the folder and the log stay.
 */
#include "privatesoundserver.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <signal.h>
#include <sys/prctl.h>

#include "testsupport.h"

namespace {

// Daemon start-up is given longer under sanitizers; a single pactl call is not.
constexpr int kStartMs = 10000 * TestSupport::kSanitizerSlowdown;
constexpr int kPactlMs = 10000;

} // namespace

PrivateSoundServer::PrivateSoundServer(const QString &sinkName) : m_sinkName(sinkName)
{
    // Into a file, so that a daemon that talks much never blocks on a pipe.
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // Appended, so a restart keeps the earlier run's output in the same log.
    m_daemon.setStandardOutputFile(m_dir.filePath(QStringLiteral("daemon.log")), QIODevice::Append);
    // A test that crashes takes its daemon with it.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

PrivateSoundServer::~PrivateSoundServer()
{
    kill();
}

QString PrivateSoundServer::address() const
{
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

// Nothing of the caller's session: no server address, no bus, and folders
// of its own for what the daemon keeps (runtime files, cookie, state).
QProcessEnvironment PrivateSoundServer::daemonEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Any of these would tie the daemon to the caller's sound server, bus or display.
    for (const char *name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "PULSE_CONFIG_PATH",
                             "PULSE_COOKIE", "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS", "DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    const QString home = m_dir.filePath(QStringLiteral("home"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    return environment;
}

bool PrivateSoundServer::start(QString *error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder for the sound server");
        return false;
    }
    // A second start while the daemon runs is refused.
    if (m_daemon.state() != QProcess::NotRunning) {
        *error = QStringLiteral("the private sound server already runs");
        return false;
    }
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    // The runtime folder is made owner-only.
    if (!QDir().mkpath(runtime) || !QDir().mkpath(m_dir.filePath(QStringLiteral("home")))
        || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("the sound server's folders were not made in ") + m_dir.path();
        return false;
    }
    m_daemon.setProcessEnvironment(daemonEnvironment());
    // --daemonize=no keeps the daemon as this QProcess's own child, so its state and kill() reach
    // it. --exit-idle-time=-1 keeps it running with no clients, and anonymous auth lets pactl
    // connect without a cookie.
    m_daemon.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                    QStringLiteral("--load=module-null-sink sink_name=") + m_sinkName,
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=")
                        + m_dir.filePath(QStringLiteral("native"))});
    if (!m_daemon.waitForStarted(kStartMs)) {
        *error = QStringLiteral("pulseaudio did not start: ") + m_daemon.errorString();
        return false;
    }
    // The wait also ends when the daemon exits, so a crash at start fails at once instead of after
    // kStartMs.
    const bool answered = QTest::qWaitFor(
        [this] { return m_daemon.state() == QProcess::NotRunning || answers(); }, kStartMs);
    // answered alone is not enough: a daemon that exited also ends the wait.
    if (answered && m_daemon.state() == QProcess::Running)
        return true;
    *error = QStringLiteral("the private sound server did not answer within %1 ms: %2")
                 .arg(kStartMs)
                 .arg(QString::fromLocal8Bit(TestSupport::readBytes(m_dir.filePath(QStringLiteral("daemon.log")))));
    // Killed so that a half-started daemon is not left running, where it would make a later
    // start() refuse.
    kill();
    return false;
}

void PrivateSoundServer::kill()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.kill();
    // Waited for so that the state reads NotRunning before start() is called again.
    m_daemon.waitForFinished(kStartMs);
}

bool PrivateSoundServer::answers() const
{
    bool ok = false;
    pactl({QStringLiteral("info")}, &ok);
    return ok;
}

QString PrivateSoundServer::pactl(const QStringList &args, bool *ok) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), address());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("pactl"), args);
    // ok means the call finished within kPactlMs with a normal exit and code 0; the trimmed output
    // is returned either way.
    const bool done = process.waitForFinished(kPactlMs) && process.exitStatus() == QProcess::NormalExit
                      && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
