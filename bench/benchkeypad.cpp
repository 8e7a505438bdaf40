/*
 * Shared helpers for the benchmark programs: timing summaries, option parsing and row formatting,
 * plus a client of the headless virtual keypad. RawSocket is a Unix stream socket that sends
 * newline-ended commands and reads line replies, or whole reports fed to the protocol decoder.
 * BenchKeypad starts the keypad process with the given XDG_RUNTIME_DIR, connects to its control
 * socket, and checks its status and shown images through command round trips. start must succeed
 * before any command, and stop sends quit before the process is reaped.
 */
#include "benchkeypad.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using BenchKeypadLimits::kWaitMs;
using OVDeviceProtocol::Message;

Summary summarise(std::vector<qint64> nanoseconds)
{
    if (nanoseconds.empty())
        return {};
    // The samples are sorted, then picked by truncated index: with 5 samples the median is index 2
    // and p99 index int(0.99*4)=3; division by 1000 turns nanoseconds into microseconds.
    std::sort(nanoseconds.begin(), nanoseconds.end());
    const auto at = [&](double q) {
        return double(nanoseconds[size_t(q * double(nanoseconds.size() - 1))]) / 1000.0;
    };
    return {at(0.5), at(0.99)};
}

int optionValue(const QStringList &arguments, const QString &name, int fallback)
{
    // Index 0 is the program name, so only a later match counts; a given value below 10 is raised
    // to 10.
    const int at = int(arguments.indexOf(name));
    if (at > 0 && at + 1 < arguments.size())
        return qMax(10, arguments.at(at + 1).toInt());
    return fallback;
}

QString row(const QString &name, const Summary &summary, bool withP99)
{
    QString line = QStringLiteral("%1 %2").arg(name, -50).arg(summary.median, 10, 'f', 1);
    if (withP99)
        line += QStringLiteral(" %1").arg(summary.p99, 10, 'f', 1);
    return line + '\n';
}

bool RawSocket::connectTo(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The length test uses >= so the zeroed sockaddr keeps a terminating zero after the path.
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

void RawSocket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_lines.clear();
}

bool RawSocket::writeAll(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE.
        const ssize_t sent = ::send(m_fd, data, left, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        left -= size_t(sent);
    }
    return true;
}

bool RawSocket::readExactly(char *into, int count)
{
    // One deadline spans the whole read, so many partial reads still end within kWaitMs.
    QDeadlineTimer deadline(kWaitMs);
    int got = 0;
    while (got < count) {
        pollfd fd = {m_fd, POLLIN, 0};
        if (::poll(&fd, 1, int(deadline.remainingTime())) <= 0)
            return false;
        const ssize_t n = ::recv(m_fd, into + got, size_t(count - got), 0);
        if (n <= 0)
            return false;
        got += int(n);
    }
    return true;
}

Message RawSocket::readMessage(int reportSize)
{
    OVDeviceProtocol::Decoder decoder(reportSize);
    QByteArray report(reportSize, '\0');
    while (!decoder.hasMessage()) {
        // A timeout or a report the decoder rejects ends the read with a default Message.
        if (!readExactly(report.data(), reportSize) || !decoder.feed(report))
            return {};
    }
    return decoder.take();
}

QString RawSocket::readLine()
{
    // Bytes past the first newline stay in m_lines for the next call; timeout and close give
    // marker strings that never equal a real reply.
    while (!m_lines.contains('\n')) {
        char buffer[65536];
        pollfd fd = {m_fd, POLLIN, 0};
        if (::poll(&fd, 1, kWaitMs) <= 0)
            return QStringLiteral("<no reply>");
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return QStringLiteral("<closed>");
        m_lines.append(buffer, n);
    }
    const int end = int(m_lines.indexOf('\n'));
    const QString line = QString::fromUtf8(m_lines.left(end));
    m_lines.remove(0, end + 1);
    return line;
}

QString RawSocket::command(const QString &line)
{
    if (!writeAll(line.toUtf8() + '\n'))
        return QStringLiteral("<closed>");
    return readLine();
}

QList<QByteArray> pageMessages(const QMap<int, QByteArray> &imagesByLocation, int reportSize)
{
    // The page is ClearAll, one KeyImage per location in ascending key order, Finish, then
    // BootLogo; each message is split into reportSize reports.
    QList<Message> messages{{OVDeviceProtocol::ClearAll, 0, 0, {}}};
    for (auto it = imagesByLocation.cbegin(); it != imagesByLocation.cend(); ++it)
        messages.append({OVDeviceProtocol::KeyImage, quint16(it.key()), 0, it.value()});
    messages.append({OVDeviceProtocol::Finish, 0, 0, {}});
    messages.append({OVDeviceProtocol::BootLogo, 1, 0, {}});
    QList<QByteArray> encoded;
    for (const Message &message : messages)
        encoded.append(OVDeviceProtocol::encodeReports(message, reportSize));
    return encoded;
}

bool BenchKeypad::start(const QString &runtime, const QString &model, int vid, int pid,
                        const QString &serial)
{
    m_socketPath = QDir(OVDeviceProtocol::virtualKeypadFolder())
                       .filePath(OVDeviceProtocol::virtualKeypadSocketName(vid, pid, serial));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral(OV_VIRTUAL_KEYPAD),
                    {"--headless", "--model", model, "--serial", serial});
    if (!m_process.waitForStarted(kWaitMs))
        return false;
    // The control socket is made last: once it answers, the keypad is ready.
    QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        // The ".ctl" socket is the control line; a failed connect leaves an open descriptor, so it
        // is closed before the 10 ms retry.
        if (m_control.connectTo(m_socketPath + ".ctl"))
            return true;
        m_control.close();
        QThread::msleep(10);
    }
    return false;
}

void BenchKeypad::stop()
{
    // quit is sent first so the keypad can exit by itself; it is killed only if it is still
    // running after kWaitMs.
    m_control.command(QStringLiteral("quit"));
    m_control.close();
    if (!m_process.waitForFinished(kWaitMs))
        m_process.kill();
}

bool BenchKeypad::waitForStatus(const QString &status)
{
    QDeadlineTimer deadline(kWaitMs);
    // The status is polled every millisecond until it matches exactly or the deadline expires.
    while (m_control.command(QStringLiteral("status")) != status) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

bool BenchKeypad::shows(const QMap<int, QByteArray> &imagesByLocation)
{
    QStringList locations;
    for (int location : imagesByLocation.keys())
        locations.append(QString::number(location));
    // The reply must list the locations in ascending order, space-separated; then each image reply
    // is Base64-decoded and compared byte for byte.
    if (m_control.command(QStringLiteral("images")) != locations.join(' '))
        return false;
    for (auto it = imagesByLocation.cbegin(); it != imagesByLocation.cend(); ++it) {
        const QString reply = m_control.command(QStringLiteral("image %1").arg(it.key()));
        if (QByteArray::fromBase64(reply.toLatin1()) != it.value())
            return false;
    }
    return true;
}
