#pragma once

#include <QProcessEnvironment>
#include <QString>

class QProcess;

// Runs one test function of the running test program in a child process
// with `environment` plus the marker variable set; the function checks
// isChildTestRun() and skips otherwise. Returns the exit code (-1 when it
// did not finish in time) and puts the merged output into `output`.
namespace ChildTestRun {

int run(const QString &testFunction, QProcessEnvironment environment, QString *output);
// Starts `testFunction` as run() does, in `child`, with merged output, and
// returns at once: for a test that acts on the child while it runs.
void start(QProcess &child, const QString &testFunction, QProcessEnvironment environment);
// Runs `testFunction` as run() does; true when it exited with 0 and passed.
bool passes(const char *testFunction, const QProcessEnvironment &environment, QString *output);
// Runs `testFunction` without services (below); true when it passed.
bool passesWithoutServices(const char *testFunction, QString *output);
bool isChild();
// Runs `testFunction` as run() does, in a network of its own: a new network
// namespace, inside a new user namespace so that no privilege is needed,
// whose counters (/proc/net/snmp) nothing else on the machine moves. -2 when
// this machine makes no such namespace; `output` then says why.
int runInOwnNetwork(const char *testFunction, QString *output);
// In that child: brings up the loopback interface, down in a new network.
bool bringUpLoopback();
// Whether the child's output reports `testFunction` as passed (not skipped).
bool passed(const QString &output, const char *testFunction);
// The environment without a session bus, an X display or a sound server.
QProcessEnvironment withoutServices();

} // namespace ChildTestRun
