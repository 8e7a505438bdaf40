#pragma once

#include <QString>

#include <atomic>
#include <thread>

// A named pipe in place of a file, for readers that must never wait on one.
// A reader that opens it would block until a writer comes; after `graceMs`
// the watchdog becomes that writer whenever a reader holds the pipe open,
// which ends the reader's wait (it reads an empty file). released() counts
// how often that was needed: zero when no reader ever waited on the pipe.
class PipeWatchdog
{
public:
    explicit PipeWatchdog(const QString &path, int graceMs = 3000);
    ~PipeWatchdog();
    PipeWatchdog(const PipeWatchdog &) = delete;
    PipeWatchdog &operator=(const PipeWatchdog &) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    int released() const { return m_released; }

private:
    void watch(int graceMs);

    QString m_path;
    bool m_valid = false;
    std::atomic_bool m_stop{false};
    std::atomic_int m_released{0};
    std::thread m_thread;
};
