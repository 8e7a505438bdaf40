#pragma once

// A headless VirtualKeypad process for the benchmark programs, driven
// through its control socket, and the bare Unix socket the floors write to.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

#include "ovlibrary/device/ovdeviceprotocol.h"

namespace BenchKeypadLimits {
constexpr int kWaitMs = 5000;
}

struct Summary
{
    double median = 0;
    double p99 = 0;
};

// Microseconds.
Summary summarise(std::vector<qint64> nanoseconds);

// A table row: the name, the median and, with `withP99`, the p99.
QString row(const QString &name, const Summary &summary, bool withP99);

// The value after `name`, at least 10; `fallback` without one.
int optionValue(const QStringList &arguments, const QString &name, int fallback);

// Sleeps in an event loop, as the application does, until `done` holds;
// the signal handlers that change what `done` looks at call wake(). False
// after 5 s.
class EventWait
{
public:
    EventWait()
    {
        m_limit.setSingleShot(true);
        QObject::connect(&m_limit, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    }

    void wake() { m_loop.quit(); }

    template <typename Predicate>
    bool until(Predicate done)
    {
        QDeadlineTimer deadline(BenchKeypadLimits::kWaitMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            m_limit.start(int(deadline.remainingTime()));
            m_loop.exec();
            m_limit.stop();
        }
        return true;
    }

private:
    QEventLoop m_loop;
    QTimer m_limit;
};

// A blocking Unix stream socket, for the floors and the control channel.
class RawSocket
{
public:
    ~RawSocket() { close(); }

    bool connectTo(const QString &path);
    void close();
    bool writeAll(const QByteArray &bytes);
    // Exactly `count` bytes, within the time limit.
    bool readExactly(char *into, int count);
    OVDeviceProtocol::Message readMessage(int reportSize);
    QString readLine();
    QString command(const QString &line);

private:
    int m_fd = -1;
    QByteArray m_lines;
};

// The messages of a page (CLEAR_ALL, a KEY_IMAGE per location, FINISH) and
// its fence, an empty BOOT_LOGO: the keypad handles messages in order and
// acknowledges the fence only after it has shown the page. Each message as
// the reports OVDevice writes for it.
QList<QByteArray> pageMessages(const QMap<int, QByteArray> &imagesByLocation, int reportSize);

class BenchKeypad
{
public:
    // Starts the keypad with its sockets in `runtime`, which must also be
    // this process's XDG_RUNTIME_DIR; true once its control socket answers.
    bool start(const QString &runtime, const QString &model, int vid, int pid,
               const QString &serial);
    void stop();

    QString socketPath() const { return m_socketPath; }
    RawSocket &control() { return m_control; }
    bool waitForStatus(const QString &status);
    // True when the keypad shows exactly these images at these locations.
    bool shows(const QMap<int, QByteArray> &imagesByLocation);

private:
    QProcess m_process;
    QString m_socketPath;
    RawSocket m_control;
};
