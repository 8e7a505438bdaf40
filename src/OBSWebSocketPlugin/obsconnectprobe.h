#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QHostInfo;
class QSocketNotifier;
class QTimer;

// Whether a host takes TCP connections on a port, found with one connection
// attempt per address of the host. A Qt socket tries every address twice
// when it is refused, so a host that is down would see two attempts for
// each one meant. A connection that gets through is closed at once.
class OBSConnectProbe : public QObject
{
    Q_OBJECT

public:
    enum class Result {
        Open,     // an address took the connection
        Closed,   // every address refused it or cannot be reached
        TimedOut, // no answer within the time given
        Unknown,  // the host has no address or the attempt could not be made
    };
    Q_ENUM(Result)

    explicit OBSConnectProbe(int timeoutMs, QObject *parent = nullptr);
    ~OBSConnectProbe() override;

    // Ends a probe still running first. The result comes later, never
    // from within this call.
    void start(const QString &host, quint16 port);
    // Ends the running probe without a result.
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    // `reason` says why the host could not be reached, for Closed and Unknown.
    void finished(OBSConnectProbe::Result result, const QString &reason);

private:
    void onLookedUp(const QHostInfo &info, quint64 forRun);
    void tryNextAddress();
    void onWritable();
    void addressAnswered(int error);
    void finish(Result result, const QString &reason);
    void closeSocket();

    QTimer *m_timeout = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    int m_socketFd = -1;
    QList<QHostAddress> m_addresses;
    quint16 m_port = 0;
    QString m_lastReason;
    bool m_running = false;
    // Counts the runs: a look-up answer of an ended run is dropped.
    quint64 m_run = 0;
};
