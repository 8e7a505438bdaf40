/*
 * Implements the login manager's Inhibit and GetSession calls for a private bus, and sends
 * arbitrary signals on a given bus. It keeps the read end of each inhibitor pipe so that
 * latestHeld can tell whether the receiver still keeps the write end open.
 */
#include "fakeloginmanager.h"

#include <QDBusMessage>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

FakeLoginManager::~FakeLoginManager()
{
    // The read ends are owned here and closed only now.
    for (int fd : std::as_const(readEnds))
        ::close(fd);
}

bool FakeLoginManager::latestHeld() const
{
    if (readEnds.isEmpty())
        return false;
    pollfd fd{readEnds.last(), POLLIN, 0};
    // A zero-timeout poll reports POLLHUP once every write end is closed, so 0 means still held. A
    // poll error also gives false.
    return ::poll(&fd, 1, 0) == 0;
}

QDBusUnixFileDescriptor FakeLoginManager::Inhibit(const QString &what, const QString &who,
                                                  const QString &why, const QString &mode)
{
    // Recorded before the pipe is made, so a failed pipe still counts as a call.
    inhibits << QStringList{what, who, why, mode}.join('|');
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    readEnds << ends[0];
    QDBusUnixFileDescriptor writeEnd(ends[1]); // a copy
    ::close(ends[1]);
    return writeEnd;
}

QDBusObjectPath FakeLoginManager::GetSession(const QString &id)
{
    // Only "auto" resolves to sessionPath; any other id gets the same fixed other path.
    return QDBusObjectPath(id == "auto" ? sessionPath() : QString("/no/such/session"));
}

namespace FakeLogin {

void sendSignal(QDBusConnection bus, const QString &path, const QString &interface,
                const QString &name, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(arguments);
    bus.send(message);
}

} // namespace FakeLogin
