#pragma once

#include <QApplication>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class TimerTool;

// The application object of a program that runs once per user. The first
// start holds a lock file and listens on a local socket; a later start
// connects (at most `timeout` ms), tells the running one, which emits
// instanceStarted(), and reports isSecondary() so that it ends at once.
// A lock left by a process that died is taken over.
//
// A successor started through startSuccessor() waits for its predecessor's
// lock instead of being refused.
class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    enum Mode { User = 1 << 0 };
    Q_DECLARE_FLAGS(Options, Mode)

    SingleApplication(int &argc, char **argv, bool allowSecondary = false, Options options = Mode::User,
                      int timeout = 1000, const QString &userData = QString());
    ~SingleApplication() override;

    bool isPrimary() const { return m_primary; }
    bool isSecondary() const { return !m_primary; }
    // Where the guard lives: the lock file and the socket, per organisation,
    // application and user.
    QString lockFilePath() const;
    QString serverName() const { return m_serverName; }

    // Starts `program` detached as this instance's successor; it waits for
    // this process's lock and then runs as the primary. Only the first call
    // of a process starts anything.
    bool startSuccessor(const QString &program, const QStringList &arguments, const QString &workingDirectory);
    // The environment variable that marks a successor; it holds the
    // predecessor's process id and is removed once read.
    static const char *successorVariable();

    bool notify(QObject *receiver, QEvent *event) override;

signals:
    void instanceStarted();
    // A mouse button was pressed, at most once a second.
    void pressedWindow();

private:
    void becomePrimaryOrSecondary(int timeout);
    // The lock, as soon as the predecessor lets go of it (a bounded wait).
    bool lockOnceFree();
    void listen();
    void onNewConnection();
    void readGreeting(QLocalSocket *socket);
    bool tellPrimary(int timeout);

    QLockFile *m_lock = nullptr;
    QLocalServer *m_server = nullptr;
    TimerTool *m_pressTimer = nullptr;
    QString m_serverName;
    bool m_primary = false;
    bool m_successorStarted = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SingleApplication::Options)
