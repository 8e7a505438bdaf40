#include "ovlibrary/ui/singleapplication.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <unistd.h>

#include "ovlibrary/system/timertool.h"

namespace {

const QByteArray kGreeting = "instance-started\n";
constexpr int kPressInterval = 1000;
// How long a successor waits for its predecessor to end, and how often it
// looks: QLockFile's own wait backs off to seconds between looks, which
// would leave the user without a window that long after a restart.
constexpr int kSuccessorWait = 60000;
constexpr int kSuccessorPollMs = 100;
// A connection that does not greet within this time is dropped.
constexpr int kGreetingWait = 1000;
constexpr int kMaxOpenConnections = 8;

// The user's runtime folder; when that is missing or not safe (another user
// owns it), the user's data folder: never a folder others can write to,
// where anyone could take the lock's name first.
QString guardFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : runtime;
}

// Organisation, application and user; the home folder tells apart users
// that share an id, such as separate test homes.
QString guardName()
{
    const QByteArray key = QCoreApplication::organizationName().toUtf8() + '\n'
                           + QCoreApplication::applicationName().toUtf8() + '\n'
                           + QByteArray::number(qulonglong(::getuid())) + '\n' + QDir::homePath().toUtf8();
    return QStringLiteral("ov-") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(20));
}

} // namespace

SingleApplication::SingleApplication(int &argc, char **argv, bool allowSecondary, Options options, int timeout,
                                     const QString &userData)
    : QApplication(argc, argv)
{
    // One instance per user is the only mode this program uses.
    Q_UNUSED(allowSecondary)
    Q_UNUSED(options)
    Q_UNUSED(userData)
    m_pressTimer = new TimerTool(this);
    m_pressTimer->setInterval(kPressInterval);
    m_pressTimer->start(0);

    m_serverName = QDir(guardFolder()).filePath(guardName() + QStringLiteral(".socket"));
    becomePrimaryOrSecondary(timeout);
}

SingleApplication::~SingleApplication()
{
    if (m_server)
        m_server->close();
    delete m_lock;
}

QString SingleApplication::lockFilePath() const
{
    return QDir(guardFolder()).filePath(guardName() + QStringLiteral(".lock"));
}

const char *SingleApplication::successorVariable()
{
    return "ORVANE_SUCCESSOR_OF";
}

void SingleApplication::becomePrimaryOrSecondary(int timeout)
{
    QDir().mkpath(guardFolder());
    m_lock = new QLockFile(lockFilePath());
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);

    const bool successor = qEnvironmentVariableIsSet(successorVariable());
    qunsetenv(successorVariable());
    if (successor ? lockOnceFree() : m_lock->tryLock(0)) {
        m_primary = true;
        listen();
        return;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // Without a usable lock the program still runs.
        qWarning() << "Single instance: the lock file cannot be used:" << lockFilePath();
        m_primary = true;
        return;
    }
    if (!tellPrimary(timeout))
        qWarning() << "Single instance: the running instance did not answer";
}

bool SingleApplication::lockOnceFree()
{
    QElapsedTimer waited;
    waited.start();
    while (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError || waited.hasExpired(kSuccessorWait))
            return false;
        QThread::msleep(kSuccessorPollMs);
    }
    return true;
}

void SingleApplication::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(kMaxOpenConnections);
    // The lock is ours: a socket file still there was left by a dead process.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        qWarning() << "Single instance: cannot listen:" << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleApplication::onNewConnection);
}

void SingleApplication::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (m_server->findChildren<QLocalSocket *>().size() > kMaxOpenConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Nothing but the greeting is read; a peer cannot make us buffer more.
        socket->setReadBufferSize(kGreeting.size());
        QTimer::singleShot(kGreetingWait, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readGreeting(socket); });
        readGreeting(socket);
    }
}

void SingleApplication::readGreeting(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < kGreeting.size())
        return;
    const bool greeted = socket->read(kGreeting.size()) == kGreeting;
    socket->abort();
    socket->deleteLater();
    if (greeted)
        emit instanceStarted();
}

bool SingleApplication::tellPrimary(int timeout)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(timeout))
        return false;
    socket.write(kGreeting);
    const bool written = socket.waitForBytesWritten(timeout);
    socket.disconnectFromServer();
    return written;
}

bool SingleApplication::startSuccessor(const QString &program, const QStringList &arguments,
                                       const QString &workingDirectory)
{
    if (m_successorStarted)
        return false;
    m_successorStarted = true;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(successorVariable()), QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    if (!process.startDetached()) {
        qWarning() << "Restart: cannot start" << program;
        return false;
    }
    return true;
}

bool SingleApplication::notify(QObject *receiver, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && m_pressTimer && m_pressTimer->intervalElapsed()) {
        emit pressedWindow();
        m_pressTimer->setTime(0);
    }
    return QApplication::notify(receiver, event);
}
