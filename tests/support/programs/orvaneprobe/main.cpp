// The Orvane program with a recorder for the entry tests: it runs the real
// entry and appends what happens to the file named by ORVANE_PROBE_LOG, one
// line per event, each starting with the process id:
//   process <args as JSON>          the process started (any process)
//   successor                       it was started as a restart's successor
//   splash <pid>|none               the splash program while the window is built
//   splash-output <fd 1>,<fd 2>     where the splash program's output goes
//   shown splash-alive|splash-gone  the main window was shown
//   env <name>=<value>              web engine variables after the entry set them
//   instanceStarted                 another start was handed over to it
// With ORVANE_PROBE_RESTART=<file> the first process that finds no such file
// creates it and restarts once its window was shown, asking twice.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include "shell/orvane.h"
#include "shell/ovmain.h"
#include "ovlibrary/ui/singleapplication.h"

namespace {

void record(const QByteArray &event)
{
    QFile file(qEnvironmentVariable("ORVANE_PROBE_LOG"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(QByteArray::number(QCoreApplication::applicationPid()) + ' ' + event + '\n');
}

// The running LaunchBanner started by this process, 0 when there is none.
qint64 splashChild()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (line.contains("(LaunchBanner)") && fields.value(0) != "Z" && fields.value(1) == self.toLatin1())
            return entry.toLongLong();
    }
    return 0;
}

QByteArray outputOf(qint64 pid, int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd)).toUtf8();
}

bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

void recordEnvironment()
{
    for (const char *name : {"QTWEBENGINE_REMOTE_DEBUGGING", "QTWEBENGINE_CHROMIUM_FLAGS", "QTWEBENGINE_DISABLE_SANDBOX"})
        record("env " + QByteArray(name) + '=' + (qEnvironmentVariableIsSet(name) ? qgetenv(name) : "<unset>"));
}

void restartOnce(Orvane *window)
{
    QFile marker(qEnvironmentVariable("ORVANE_PROBE_RESTART"));
    if (marker.fileName().isEmpty() || marker.exists() || !marker.open(QIODevice::WriteOnly))
        return;
    // Where the main window's destructor starts the successor: after the
    // loop, while this process still holds the instance.
    QObject::connect(window, &QObject::destroyed, [] {
        OVMain::startSuccessor();
        OVMain::startSuccessor();
    });
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

class Watcher : public QObject
{
public:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        auto *window = qobject_cast<Orvane *>(receiver);
        if (!window || !window->isWindow())
            return false;
        if (!m_splashChecked) {
            m_splashChecked = true;
            m_splash = splashChild();
            record("splash " + (m_splash ? QByteArray::number(m_splash) : QByteArray("none")));
            if (m_splash)
                record("splash-output " + outputOf(m_splash, 1) + ',' + outputOf(m_splash, 2));
        }
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            record(QByteArray("shown ") + (m_splash && isRunning(m_splash) ? "splash-alive" : "splash-gone"));
            recordEnvironment();
            if (auto *app = qobject_cast<SingleApplication *>(qApp))
                QObject::connect(app, &SingleApplication::instanceStarted, [] { record("instanceStarted"); });
            restartOnce(window);
        }
        return false;
    }

private:
    qint64 m_splash = 0;
    bool m_splashChecked = false;
    bool m_shown = false;
};

void startProbe()
{
    record("process " + QJsonDocument(QJsonArray::fromStringList(QCoreApplication::arguments().mid(1)))
                            .toJson(QJsonDocument::Compact));
    if (qEnvironmentVariableIsSet(SingleApplication::successorVariable()))
        record("successor");
    auto *watcher = new Watcher;
    watcher->setParent(qApp); // goes with the application
    qApp->installEventFilter(watcher);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)

int main(int argc, char *argv[])
{
    return orvaneMain(argc, argv);
}
