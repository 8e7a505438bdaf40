#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>

// A Unix socket in front of the sound server that holds every byte, both
// ways, until release(): a server that stalls and then answers again. It
// runs on a thread of its own, so that a test's waits do not stall it too.
class StallingSoundProxy : public QObject
{
    Q_OBJECT

public:
    // Listens on `path` and forwards to the server's socket at `serverPath`.
    StallingSoundProxy(const QString &path, const QString &serverPath);
    ~StallingSoundProxy() override;
    bool listening() const { return m_listening; }
    // Lets what was held through, and everything after it.
    void release();
    // Bytes held so far, both ways.
    qint64 held() const { return m_held; }

private:
    void start(const QString &path);
    void connectPair();
    void pass(class QLocalSocket *from, QLocalSocket *to);
    void flushAll();

    QThread m_thread;
    QString m_serverPath;
    QLocalServer *m_server = nullptr;
    std::atomic<bool> m_holding{true};
    std::atomic<bool> m_listening{false};
    std::atomic<qint64> m_held{0};
};
