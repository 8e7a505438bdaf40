/*
 * Fixture helpers shared by the test programs: file and tree I/O, manifests, PNG bytes, the
 * settings database, plugin registration waits, /proc process checks, log capture and a file-size
 * limit. Each database helper opens its own QtSQLite on `databasePath`, which lies in the config
 * folder that `makeDataFolders` creates. There are two log captures. `startMessageLog` installs a
 * process-wide handler that keeps lines under a mutex and forwards them. LogCapture swaps the
 * handler only for its own lifetime and stores lines in a static list.
 */
#include "testsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariant>
#include <csignal>

#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "ovlibrary/storage/qtsqlite.h"
#include "OVCommon/src/utilities.h"

namespace TestSupport {

bool waitForPluginRegistration(OVPluginManager *manager, QSignalSpy &registered,
                               const QString &folder, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        // The code info is looked up again each round, because its uuid and socket appear only
        // once the plugin connects.
        const PluginCodeInfo code = manager->getPluginCode(QString(), folder);
        for (const QList<QVariant> &arguments : std::as_const(registered)) {
            // A match needs a recorded sigRegisterPlugin whose first argument equals the plugin's
            // uuid, plus a socket. An empty uuid never matches.
            if (!code.uuid.isEmpty() && arguments.at(0).toString() == code.uuid && code.socket)
                return true;
        }
        // Returns at the next signal or after 100 ms. The whole record is rescanned on the next
        // round.
        registered.wait(100);
    }
    return false;
}

bool initTestHome()
{
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
    // Sets the organisation and application names. The result only reports whether XDG_DATA_HOME
    // is set.
    return qEnvironmentVariableIsSet("XDG_DATA_HOME");
}

void clearDataFolder()
{
    QDir(Utilities::getAppDataLocation()).removeRecursively();
}

bool makeDataFolders()
{
    return QDir().mkpath(Utilities::getOrvaneProfilePath())
        && QDir().mkpath(Utilities::getOrvaneConfigPath());
}

QByteArray solidPng(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return pngBytes(image);
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &content, bool executable)
{
    // If the folder cannot be made, that shows up as the open below failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as failure. For example, 10 bytes of content with 4 written under a
    // FileSizeLimit returns false.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size())
        return false;
    file.close();
    if (executable)
        return file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return true;
}

QString writeFileIn(const QTemporaryDir &folder, const QString &name, const QByteArray &content)
{
    const QString path = folder.filePath(name);
    return writeBytes(path, content) ? path : QString();
}

QJsonObject readObject(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

QJsonObject readManifest(const QString &folder)
{
    return readObject(folder + "/manifest.json");
}

bool writeManifest(const QString &folder, const QJsonObject &manifest)
{
    return writeBytes(folder + "/manifest.json", QJsonDocument(manifest).toJson());
}

bool homeFilesHold(const QString &text)
{
    QDirIterator files(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // Files that cannot be opened are skipped. The text is compared as UTF-8 bytes.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}

QStringList treeOf(const QString &folder)
{
    QStringList entries;
    const QDir dir(folder);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        entries.append(entry.fileName());
        if (entry.isDir()) {
            for (const QString &inner : treeOf(entry.absoluteFilePath()))
                entries.append(entry.fileName() + "/" + inner);
        }
    }
    return entries;
}

QMap<QString, QByteArray> treeBytes(const QString &folder)
{
    QMap<QString, QByteArray> tree;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to `folder`: folder/x/y.txt becomes "x/y.txt".
        tree.insert(base.relativeFilePath(path),
                    it.fileInfo().isDir() ? QByteArray("<dir>") : readBytes(path));
    }
    return tree;
}

QByteArray databasePath()
{
    return (Utilities::getOrvaneConfigPath() + "/DataCache.db").toUtf8();
}

QStringList tableNames()
{
    QtSQLite sqlite;
    QStringList names;
    for (const QVariantList &row : sqlite.selectRows(
             databasePath(), "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))
        names.append(row.value(0).toString());
    return names;
}

QStringList rows(const QString &table)
{
    QtSQLite sqlite;
    QStringList values;
    // A table name cannot be bound as a parameter, so it is quoted as an identifier.
    const QByteArray sql = "SELECT * FROM " + QtSQLite::quoteIdentifier(table).toUtf8();
    for (const QVariantList &row : sqlite.selectRows(databasePath(), sql.constData()))
        values.append(row.value(0).toString());
    return values;
}

bool insertRows(const QString &table, const QStringList &values)
{
    QtSQLite sqlite;
    const QByteArray sql =
        "INSERT INTO " + QtSQLite::quoteIdentifier(table).toUtf8() + " VALUES (?)";
    for (const QString &value : values) {
        if (!sqlite.executeSqlCmdBySetup(databasePath(), sql.constData(), {value}))
            return false;
    }
    return true;
}

QStringList firstArguments(const QSignalSpy &spy)
{
    QStringList values;
    for (const QList<QVariant> &call : spy)
        values << call.value(0).toString();
    return values;
}

bool isAlive(qint64 pid)
{
    // Reads Linux /proc. A pid with no stat file counts as not alive.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    // The state letter follows ") " after the command name, which may hold spaces or parentheses,
    // hence `lastIndexOf`. In "42 (my prog) S 1", `end + 2` is 'S'. A 'Z' marks a zombie, which
    // counts as ended.
    return end > 0 && text.size() > end + 2 && text.at(end + 2) != 'Z';
}

namespace {

QMutex s_logMutex;
QStringList s_log;
QtMessageHandler s_previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker locker(&s_logMutex);
        s_log.append(text);
    }
    // Forwarded after the lock is released, so the previous handler runs without holding
    // `s_logMutex`.
    s_previousHandler(type, context, text);
}

} // namespace

void startMessageLog()
{
    // Lines are kept only from this call on.
    s_previousHandler = qInstallMessageHandler(captureMessage);
}

void clearMessageLog()
{
    QMutexLocker locker(&s_logMutex);
    s_log.clear();
}

int loggedCount(const QString &part)
{
    QMutexLocker locker(&s_logMutex);
    int count = 0;
    for (const QString &line : std::as_const(s_log))
        count += line.contains(part) ? 1 : 0;
    return count;
}

QStringList LogCapture::lines;

LogCapture::LogCapture()
{
    // `lines` is static, shared by every instance, and emptied when a capture begins.
    lines.clear();
    previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    // Puts back the handler found at construction, so nested captures must end in reverse order.
    qInstallMessageHandler(previous);
}

void LogCapture::handle(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Messages are not passed on, so nothing is printed while a capture lives.
    lines.append(message);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails instead of ending the process. The signal
    // stays ignored after destruction.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit limit = m_saved;
    // Only the soft limit is lowered, which keeps the saved limit restorable.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved);
}

QHash<qint64, qint64> processParents()
{
    QHash<qint64, qint64> parents;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold spaces, the rest not.
        const QByteArray line = stat.readAll();
        // Skips the ") " after the name, so fields[0] is the state and fields[1] the parent pid.
        // "42 (a b) S 1 ..." gives "S", "1".
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(0) != "Z")
            parents.insert(pid.toLongLong(), fields.at(1).toLongLong());
    }
    return parents;
}

} // namespace TestSupport
