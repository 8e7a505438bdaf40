#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a quit of the event loop, so that the
// program ends as when the user quits it: exec() returns and the caller
// releases what it holds, its plugins above all. The signal handler only
// writes one byte to a socket pair; the rest runs in the event loop.
// One instance at a time; it restores the default handlers when it goes.
class OVQuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit OVQuitSignals(QObject *parent = nullptr);
    ~OVQuitSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }
    // The signal that asked to quit, 0 until one arrived.
    int receivedSignal() const { return m_received; }

signals:
    void sigQuitRequested(int signal);

private:
    void onReadable();

    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
};
