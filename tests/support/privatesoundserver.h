#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PulseAudio daemon of one test's own: one null sink of a name of its own,
// a socket in a temporary folder, and a runtime folder and home of its own,
// so that killing it touches nothing of the headless environment's server.
// It can be killed as a crash would, and started again on the same socket.
class PrivateSoundServer
{
public:
    explicit PrivateSoundServer(const QString &sinkName);
    // Kills the daemon.
    ~PrivateSoundServer();

    // Starts the daemon and waits until it answers; false, with the reason
    // and the daemon's output in `error`, when it does not.
    bool start(QString *error);
    // SIGKILL, waited for: the socket file stays behind.
    void kill();
    bool answers() const;
    // pactl against this server; `ok` tells whether it ran and succeeded.
    QString pactl(const QStringList &args, bool *ok = nullptr) const;

    // For PULSE_SERVER: "unix:<socket>".
    QString address() const;
    QString sinkName() const { return m_sinkName; }

private:
    QProcessEnvironment daemonEnvironment() const;

    QString m_sinkName;
    QTemporaryDir m_dir;
    QProcess m_daemon;
};
