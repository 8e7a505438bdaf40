/*
 * Re-runs single test functions of the running test executable as child processes, marked by an
 * environment variable so that the child's test can tell it is the child. Children can also run
 * inside fresh user and network namespaces, or with the session services pointed nowhere.
 * startProgram is the one place that adds the marker and merges the output, and runProgram waits
 * for the child. run, passes and runInOwnNetwork all go through runProgram and read the result
 * from the exit code and from QtTest's output. bringUpLoopback and isChild are for the code
 * running inside the child.
 */
#include "childtestrun.h"

#include "testsupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// isChild tests only that this variable is non-empty; startProgram sets it to "1".
constexpr auto kMarker = "OV_CHILD_TEST_RUN";
// unshare(1) of util-linux: a user namespace mapped to root and a network.
const QStringList kOwnNetwork{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                              QStringLiteral("--net"), QStringLiteral("--")};

// The environment is taken by value, so adding the marker never changes the caller's copy. Merged
// channels let a single readAll collect stdout and stderr together.
void startProgram(QProcess &child, const QString &program, const QStringList &arguments,
                  QProcessEnvironment environment)
{
    environment.insert(QString::fromLatin1(kMarker), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
}

// The wait is 60 s times TestSupport::kSanitizerSlowdown. On time-out the child is killed, and
// whatever output it had produced is still returned. The result is the exit code only for a normal
// exit within the time, and -1 otherwise, so a crash and a time-out look alike.
int runProgram(const QString &program, const QStringList &arguments,
               QProcessEnvironment environment, QString *output)
{
    QProcess child;
    startProgram(child, program, arguments, std::move(environment));
    const bool finished = child.waitForFinished(60000 * TestSupport::kSanitizerSlowdown);
    if (!finished)
        child.kill();
    *output = QString::fromLocal8Bit(child.readAll());
    return finished && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

} // namespace

namespace ChildTestRun {

int run(const QString &testFunction, QProcessEnvironment environment, QString *output)
{
    // With only the function name as its argument, QtTest runs just that function in the child.
    return runProgram(QCoreApplication::applicationFilePath(), {testFunction}, environment, output);
}

void start(QProcess &child, const QString &testFunction, QProcessEnvironment environment)
{
    startProgram(child, QCoreApplication::applicationFilePath(), {testFunction},
                 std::move(environment));
}

int runInOwnNetwork(const char *testFunction, QString *output)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (unshare.isEmpty()) {
        *output = QStringLiteral("no unshare program");
        return -2;
    }
    // Before the real run, unshare runs `true` in the same namespaces. If the machine refuses
    // them, this gives -2 with unshare's own message in output, kept apart from a test that fails
    // in the child.
    if (runProgram(unshare, kOwnNetwork + QStringList{QStringLiteral("true")}, environment, output) != 0)
        return -2;
    return runProgram(unshare,
                      kOwnNetwork + QStringList{QCoreApplication::applicationFilePath(),
                                                QLatin1String(testFunction)},
                      environment, output);
}

bool bringUpLoopback()
{
    // Interface ioctls need only some socket; this datagram socket carries no traffic.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    // The struct is zeroed, so copying at most IFNAMSIZ - 1 bytes keeps the name terminated.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // Reading the flags first means only IFF_UP is added and the other flags stay as they were. A
    // failed read skips the write.
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

bool isChild()
{
    return !qEnvironmentVariableIsEmpty(kMarker);
}

bool passed(const QString &output, const char *testFunction)
{
    // Matches QtTest's plain-text line, e.g. "PASS   : KeyTest::loadsImage()" for loadsImage. A
    // SKIP line does not match, so a child that skipped counts as not passed.
    return output.contains(QRegularExpression(QStringLiteral("PASS   : \\w+::%1\\(\\)")
                                                  .arg(QLatin1String(testFunction))));
}

bool passes(const char *testFunction, const QProcessEnvironment &environment, QString *output)
{
    // Both checks are needed, because exit code 0 alone is also what a run that skipped the
    // function gives.
    return run(QLatin1String(testFunction), environment, output) == 0
           && passed(*output, testFunction);
}

bool passesWithoutServices(const char *testFunction, QString *output)
{
    return passes(testFunction, withoutServices(), output);
}

QProcessEnvironment withoutServices()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Unset, the buses fall back to the machine's own: the child would then
    // reach the real login manager (and suspend) or the user's session.
    const QString nowhere = QStringLiteral("unix:path=/nonexistent/ov-test-bus");
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), nowhere);
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), nowhere);
    // Removing DISPLAY leaves no X display to open, and the sound server address names a socket
    // that does not exist.
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/ov-test"));
    return env;
}

} // namespace ChildTestRun
