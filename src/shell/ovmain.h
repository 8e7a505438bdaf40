#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QDateTime;

// The program's entry: makes this process the user's one running instance,
// writes the per-start log file, prepares the web engine, shows the splash
// while the main window is built and runs the event loop.
int orvaneMain(int argc, char **argv);

// The process-wide message handler: one line per message in the log file of
// this start. Any thread may call it.
void outputMessage(QtMsgType type, const QMessageLogContext &context, const QString &text);

namespace OVMain {

// The log file of this start is "log-<name>.txt" in the logs folder.
void setLogFileName(const QString &name);
QString logFilePath();
// "[yyyy-MM-dd hh:mm:ss] Level: text\r\n"
QString logLine(QtMsgType type, const QDateTime &time, const QString &text);
// The text a message is logged with: a category other than Qt's default
// comes first and names the source ("qt.multimedia.player: ..."), and a
// level word the text repeats after the line's own is left out.
QString messageText(QtMsgType type, const char *category, const QString &text);
// Messages of the image library that say nothing useful and come by the
// hundred.
bool isDroppedMessage(const QString &text);

// What the web engine is given; an empty value is left unset.
struct WebEngineEnvironment
{
    QString chromiumFlags;
    QString remoteDebugging;
};
// Remote debugging only when the developer variable asks for it, and then
// only on the loopback interface.
const char *remoteDebuggingRequestVariable();
WebEngineEnvironment webEngineEnvironment(const QProcessEnvironment &environment);
void applyWebEngineEnvironment(const WebEngineEnvironment &values);

// The six arguments of the splash program.
QStringList splashArguments(const QString &edition, const QString &image, bool drawText,
                            const QString &softwareName, const QString &version, const QString &centreText);

// Starts this program again, detached, with the same arguments; the new
// process takes over once this one has released its instance. Only the
// first call of a process starts anything.
bool startSuccessor();

// How long the end of the program waits for the keychain to take the edits
// the quit ended (a password typed just before it): a keychain that never
// answers cannot hold the quit past it.
constexpr int kQuitKeychainWaitMs = 3000;
// Runs the event loop until a quit, then waits for those edits.
int runEventLoop();

// The code the program ends with. Sound threads still ending get a moment;
// one that hangs in the media framework is left running, and the process
// ends at once without the teardown that could wait on it or race it.
int finishProcess(int code);

} // namespace OVMain
