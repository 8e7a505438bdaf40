#pragma once

// The real Orvane program for the benchmarks that measure it from outside:
// started on a given X display with a home and runtime folder of its own,
// ended with SIGTERM; and what the virtual keypad's command log tells.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class RawSocket;

// Folders of their own (home, data, configuration, cache, runtime) for a
// benchmark that starts the real program, set in the environment before
// the application object; and the offscreen platform for the benchmark.
class BenchOrvaneFolders
{
public:
    BenchOrvaneFolders();
    QString home() const { return m_home.path(); }
    QString runtime() const { return m_runtime.path(); }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
};

class BenchOrvane
{
public:
    ~BenchOrvane() { stop(); }

    // `extra`: variables added to the program's environment.
    bool start(const QString &display, const QString &runtime, const QString &home,
               const QProcessEnvironment &extra = {});
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// The keypad's command log, one message a line.
QStringList keypadLog(RawSocket &control);

// Whether the lines from `from` on hold a whole page: CLEAR_ALL, at least
// `images` key images, then FINISH.
bool holdsPage(const QStringList &lines, int from, int images = 1);

// "load average: 1.00 2.00 3.00", as uptime prints it.
QString loadAverages();
