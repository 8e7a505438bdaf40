#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <sys/resource.h>

class QTemporaryDir;

class OVPluginManager;
class OVPluginServer;
class QSignalSpy;

// Fixture code the test programs share: the private data folder, files and
// manifests, zip archives, the settings database and log capture.
namespace TestSupport {

// How many times longer the program under test may take to answer: under
// the sanitizers its instrumented code runs a few times slower (and ctest's
// time-outs grow by the same factor).
#ifdef ORVANE_SANITIZE
constexpr int kSanitizerSlowdown = 3;
#else
constexpr int kSanitizerSlowdown = 1;
#endif

// Names the application as the program does and tells whether the test runs
// in the private home ctest gives it (the data folder gets deleted).
bool initTestHome();
// Deletes the whole data folder.
void clearDataFolder();
// Makes the profile root and the config folder.
bool makeDataFolders();

QByteArray readBytes(const QString &path);
// A PNG of one colour.
QByteArray solidPng(QSize size, const QColor &colour);
// `image` as Qt writes it to a PNG file.
QByteArray pngBytes(const QImage &image);
// Writes `content` over `path`, making its folder first; true when all of it
// was written.
bool writeBytes(const QString &path, const QByteArray &content, bool executable = false);
// Writes `name` in `folder`; its path, or empty when writing failed.
QString writeFileIn(const QTemporaryDir &folder, const QString &name, const QByteArray &content);
QJsonObject readObject(const QString &path);
// The manifest.json of a profile folder.
QJsonObject readManifest(const QString &folder);
bool writeManifest(const QString &folder, const QJsonObject &manifest);

// Every file and folder under `folder`, relative to it.
QStringList treeOf(const QString &folder);
// Whether any file under the test's home holds `text` (UTF-8).
bool homeFilesHold(const QString &text);
// Every file below `folder` by relative path, with its bytes; folders appear
// as "<dir>" so that empty ones count too.
QMap<QString, QByteArray> treeBytes(const QString &folder);

// A zip archive entry; unixMode 0 is what QuaZip writes by default.
struct Entry
{
    QString name;
    QByteArray content;
    quint32 unixMode = 0;
};
bool writeArchive(const QString &path, const QList<Entry> &entries, int level = 6);
QStringList archiveEntries(const QString &path);

// DataCache.db in the config folder.
QByteArray databasePath();
QStringList tableNames();
// The first column of every row of `table`.
QStringList rows(const QString &table);
bool insertRows(const QString &table, const QStringList &values);

// Waits until the plugin in `folder` has registered with the server and is
// connected; `registered` spies on OVPluginServer::sigRegisterPlugin.
bool waitForPluginRegistration(OVPluginManager *manager, QSignalSpy &registered,
                               const QString &folder, int waitMs);

// The first argument of every signal `spy` recorded, as text.
QStringList firstArguments(const QSignalSpy &spy);

// A process that has ended is gone or a zombie waiting for its parent.
bool isAlive(qint64 pid);

// Keeps every log line of the process, from any thread, and passes it on.
void startMessageLog();
void clearMessageLog();
int loggedCount(const QString &part);

// Collects what is logged while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    static QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message);
    QtMessageHandler previous = nullptr;
};

// Keeps every write of this process from growing a file past `bytes`; the
// write then fails with EFBIG, whatever the caller's privileges.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();

private:
    rlimit m_saved {};
};

// Every living process of the machine (zombies left out) with its parent.
QHash<qint64, qint64> processParents();

} // namespace TestSupport
