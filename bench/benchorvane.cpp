/*
 * Prepares the real program's environment and lifetime for the outside benchmarks, and reads what
 * the virtual keypad logged. The folders constructor points this process at its temporary
 * directories. orvaneEnvironment copies this process's environment and overrides the platform and
 * display, so the started program shares the same home and runtime folders while drawing on a real
 * X display. start and stop wrap one QProcess. keypadLog and holdsPage turn the keypad's log
 * answer into lines and look for a complete page in them.
 */
#include "benchorvane.h"

#include <QFile>
#include <QProcessEnvironment>

#include <csignal>

#include "benchkeypad.h"

BenchOrvaneFolders::BenchOrvaneFolders()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home() + "/.local/share"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + "/.config"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home() + "/.cache"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime()));
}

namespace {

// One limit for waiting on the program to start, on SIGTERM and on the final kill.
constexpr int kStopLimitMs = 60000;

QProcessEnvironment orvaneEnvironment(const QString &display, const QString &runtime,
                                      const QString &home)
{
    // Inherits this process's variables, including the offscreen platform set by
    // BenchOrvaneFolders; the inserts below replace those with the X platform.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", display);
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("HOME", home);
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    // The web engine refuses to run as root with its sandbox.
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return environment;
}

} // namespace

bool BenchOrvane::start(const QString &display, const QString &runtime, const QString &home,
                        const QProcessEnvironment &extra)
{
    QProcessEnvironment environment = orvaneEnvironment(display, runtime, home);
    // Inserted last, so a variable in extra overrides the same one set above.
    environment.insert(extra);
    m_process.setProcessEnvironment(environment);
    // Output goes nowhere rather than into QProcess's buffers, which nothing reads.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral(OV_ORVANE), {});
    // True once launched, not once the program is ready; false if it does not start within 60 s.
    return m_process.waitForStarted(kStopLimitMs);
}

void BenchOrvane::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A process that is gone has no id: 0 would signal this whole group.
    if (const qint64 pid = m_process.processId(); pid > 0)
        ::kill(pid_t(pid), SIGTERM);
    // SIGTERM lets the program shut down on its own; only after 60 s without that does kill()
    // follow, and the second wait reaps it.
    if (!m_process.waitForFinished(kStopLimitMs))
        m_process.kill();
    m_process.waitForFinished(kStopLimitMs);
}

QStringList keypadLog(RawSocket &control)
{
    // The log answer is Base64 text; it is decoded as UTF-8 and blank lines are dropped.
    return QString::fromUtf8(QByteArray::fromBase64(control.command("log").toLatin1()))
        .split('\n', Qt::SkipEmptyParts);
}

bool holdsPage(const QStringList &lines, int from, int images)
{
    bool cleared = false;
    int held = 0;
    for (int i = from; i < lines.size(); ++i) {
        // The code is the first space-separated word, so "KEY_IMAGE 3" counts as KEY_IMAGE.
        const QString code = lines.at(i).section(' ', 0, 0);
        if (code == QLatin1String("CLEAR_ALL")) {
            cleared = true;
            // A later CLEAR_ALL starts the count over: with images 2, the lines CLEAR_ALL,
            // KEY_IMAGE, CLEAR_ALL, KEY_IMAGE, FINISH give false, since FINISH sees one held
            // image. A FINISH that comes too early is passed over, and a later one may still
            // match.
            held = 0;
        } else if (cleared && code == QLatin1String("KEY_IMAGE")) {
            ++held;
        } else if (cleared && held >= images && code == QLatin1String("FINISH")) {
            return true;
        }
    }
    return false;
}

QString loadAverages()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("load average: unknown");
    const QStringList fields = QString::fromLatin1(file.readAll()).split(' ');
    // The first three fields are the 1, 5 and 15 minute averages; the rest of the line is dropped.
    return QStringLiteral("load average: ") + fields.mid(0, 3).join(' ');
}
