#include "pipewatchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PipeWatchdog::PipeWatchdog(const QString &path, int graceMs) : m_path(path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_valid = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (m_valid)
        m_thread = std::thread([this, graceMs] { watch(graceMs); });
}

PipeWatchdog::~PipeWatchdog()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void PipeWatchdog::watch(int graceMs)
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    const QByteArray name = QFile::encodeName(m_path);
    while (!m_stop) {
        std::this_thread::sleep_for(milliseconds(20));
        if (steady_clock::now() - start < milliseconds(graceMs))
            continue;
        // Opening for writing without blocking succeeds only while a reader
        // holds the pipe open. A reader that only looks at the pipe lets go
        // at once; one still there a moment later waits on it. Closing our
        // end gives that reader the end of an empty file.
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::this_thread::sleep_for(milliseconds(100));
        const int again = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (again >= 0) {
            ::close(again);
            ++m_released;
        }
        ::close(fd);
    }
}
