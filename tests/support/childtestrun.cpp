#include "childtestrun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

namespace {
constexpr auto kMarker = "OV_CHILD_TEST_RUN";
}

namespace ChildTestRun {

int run(const QString &testFunction, QProcessEnvironment environment, QString *output)
{
    environment.insert(QString::fromLatin1(kMarker), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {testFunction});
    const bool finished = child.waitForFinished(60000);
    if (!finished)
        child.kill();
    *output = QString::fromLocal8Bit(child.readAll());
    return finished && child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

bool isChild()
{
    return !qEnvironmentVariableIsEmpty(kMarker);
}

bool passed(const QString &output, const char *testFunction)
{
    return output.contains(QRegularExpression(QStringLiteral("PASS   : \\w+::%1\\(\\)")
                                                  .arg(QLatin1String(testFunction))));
}

bool passesWithoutServices(const char *testFunction, QString *output)
{
    return run(QLatin1String(testFunction), withoutServices(), output) == 0
           && passed(*output, testFunction);
}

QProcessEnvironment withoutServices()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Unset, the buses fall back to the machine's own: the child would then
    // reach the real login manager (and suspend) or the user's session.
    const QString nowhere = QStringLiteral("unix:path=/nonexistent/ov-test-bus");
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), nowhere);
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), nowhere);
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/ov-test"));
    return env;
}

} // namespace ChildTestRun
