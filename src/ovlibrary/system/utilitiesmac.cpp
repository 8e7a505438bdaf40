/*
 * Answers which applications are running by matching process executables against the programs that
 * desktop entries start. readDesktopEntry parses the [Desktop Entry] group. unescapeValue and
 * execArguments turn its Exec value into arguments, and programOfExec resolves the first argument
 * to a canonical executable. desktopEntryPrograms collects those programs over the application
 * folders, and getAllRunningUIProcessInfo keeps the ones that this user's processes run, read
 * through OVProcessTable. applicationIsLaunched instead compares one path against every process,
 * and applicationOfDesktopEntry resolves a single file.
 */
#include "ovlibrary/system/utilitiesmac.h"

#include "ovlibrary/storage/regularfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QtGlobal>

#include <unistd.h>

#include <algorithm>

#include "ovlibrary/system/ovprocesstable.h"

namespace {

// What one desktop entry says, as far as the running list needs it.
struct DesktopEntry
{
    // application means Type was Application, and hidden means Hidden was exactly "true". exec
    // holds the Exec value with the value escapes already undone.
    bool application = false;
    bool hidden = false;
    QString exec;
};

// The value escapes of the desktop entry format: \s \n \t \r \\.
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the end of the value is copied as it is.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out.append(QLatin1Char(' ')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case '\\': out.append(QLatin1Char('\\')); break;
        // An unknown escape keeps both characters, so Exec's quoting escapes such as \" are left
        // for execArguments.
        default:
            out.append(QLatin1Char('\\'));
            out.append(next);
        }
    }
    return out;
}

// The arguments of an Exec value: separated by spaces, a double-quoted
// argument keeps its spaces and takes \" \` \$ \\ as escapes.
QStringList execArguments(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // Inside quotes, a backslash takes whatever character follows it literally. At the
            // very end of the string the backslash itself is kept.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current.append(exec.at(++i));
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            // A quote opens or extends an argument. So "" yields an empty argument, and a"b c"
            // yields the single argument "ab c".
            quoted = true;
            inArgument = true;
        } else if (c.isSpace()) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    // An unclosed quote still yields the text read so far.
    if (inArgument)
        arguments.append(current);
    return arguments;
}

// The [Desktop Entry] group of a file; other groups (actions) are skipped.
DesktopEntry readDesktopEntry(const QString &path)
{
    DesktopEntry entry;
    RegularFile::Status status;
    const QByteArray bytes = RegularFile::read(path, UtilitiesMac::kMaxDesktopEntryBytes, status);
    // Any status other than Ok gives the default entry, which is no application, so callers skip
    // it.
    if (status != RegularFile::Status::Ok)
        return entry;
    const QList<QByteArray> lines = bytes.split('\n');
    bool inMainGroup = false;
    QString type;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // The first group header after the main group ends the scan.
            if (inMainGroup)
                break;
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const int equals = line.indexOf('=');
        // Lines without '=' or with an empty key are skipped.
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
        // Keys compare exactly, so localised variants such as Exec[xx] are ignored, and a repeated
        // key keeps its last value.
        if (key == "Type")
            type = value;
        else if (key == "Hidden")
            entry.hidden = value == QLatin1String("true");
        else if (key == "Exec")
            entry.exec = unescapeValue(value);
    }
    // Type is checked after the loop, so its position within the group does not matter.
    entry.application = type == QLatin1String("Application");
    return entry;
}

// The canonical executable an Exec value starts; "env VAR=value program"
// runs the program itself.
QString programOfExec(const QString &exec)
{
    QStringList arguments = execArguments(exec);
    // env's options and VAR=value words are dropped. For example, "env LANG=C -i app" gives "app".
    if (!arguments.isEmpty() && QFileInfo(arguments.first()).fileName() == QLatin1String("env")) {
        arguments.removeFirst();
        while (!arguments.isEmpty()
               && (arguments.first().contains(QLatin1Char('=')) || arguments.first().startsWith(QLatin1Char('-'))))
            arguments.removeFirst();
    }
    if (arguments.isEmpty())
        return {};
    QString program = arguments.first();
    if (!QDir::isAbsolutePath(program)) {
        // A relative path containing a slash gives no program. Only a bare name is looked up in
        // PATH.
        if (program.contains(QLatin1Char('/')))
            return {};
        program = QStandardPaths::findExecutable(program);
        if (program.isEmpty())
            return {};
    }
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return {};
    // Links are resolved, so an entry that starts a link compares equal to processes of the link's
    // target.
    return info.canonicalFilePath();
}

// The programs that the desktop entries of the application folders start.
// An entry's id is its path below its folder with '/' turned into '-'; the
// first folder that holds an id decides, so that a user's entry (Hidden or
// not) overrides the system's.
QSet<QString> desktopEntryPrograms()
{
    QSet<QString> programs;
    QSet<QString> seenIds;
    // read counts only the entries actually parsed, leaving out duplicate ids, and is compared
    // with kMaxDesktopEntries.
    int read = 0;
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &folder : folders) {
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (read >= UtilitiesMac::kMaxDesktopEntries)
                return programs;
            const QString path = it.next();
            // For example, apps/foo.desktop below a folder gets the id apps-foo.desktop.
            const QString id = root.relativeFilePath(path).replace(QLatin1Char('/'), QLatin1Char('-'));
            // Folders come in QStandardPaths order, the writable user folder first. So a later
            // system copy of an id is skipped, even when the user's copy was Hidden.
            if (seenIds.contains(id))
                continue;
            seenIds.insert(id);
            ++read;
            const DesktopEntry entry = readDesktopEntry(path);
            if (!entry.application || entry.hidden)
                continue;
            const QString program = programOfExec(entry.exec);
            if (!program.isEmpty())
                programs.insert(program);
        }
    }
    return programs;
}

} // namespace

bool UtilitiesMac::applicationIsLaunched(const QString &application)
{
    if (!QDir::isAbsolutePath(application))
        return false;
    const QFileInfo info(application);
    // A file that does not exist cannot be canonicalised, so its cleaned path is compared instead.
    const QString wanted = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(application);
    // Each process's executable is compared exactly as OVProcessTable::executableOf returns it.
    const QList<qint64> ids = OVProcessTable::processIds();
    for (const qint64 pid : ids) {
        if (OVProcessTable::executableOf(pid) == wanted)
            return true;
    }
    return false;
}

void UtilitiesMac::openAccessibilityWidow()
{
    qInfo("Opening the accessibility settings is unsupported on this platform");
}

QList<QString> UtilitiesMac::getAllRunningUIProcessInfo()
{
    const QSet<QString> programs = desktopEntryPrograms();
    // With no desktop programs no process can match, so the process table is not read.
    if (programs.isEmpty())
        return {};
    const uint user = ::getuid();
    QSet<QString> running;
    const QList<qint64> ids = OVProcessTable::processIds();
    for (const qint64 pid : ids) {
        // The owner of /proc/<pid> is the process's user, so processes of other users are skipped.
        if (QFileInfo(QStringLiteral("/proc/%1").arg(pid)).ownerId() != user)
            continue;
        const QString exe = OVProcessTable::executableOf(pid);
        if (exe.isEmpty())
            continue;
        // Canonicalised so that links match the canonical programs taken from the desktop entries.
        const QString canonical = QFileInfo(exe).canonicalFilePath();
        if (programs.contains(canonical))
            running.insert(canonical);
    }
    QList<QString> list(running.cbegin(), running.cend());
    // Sorts by file name ignoring case, then by full path. For example, /opt/b/alpha comes before
    // /usr/bin/Zed, and two files named app are ordered by their paths.
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        const int byName = QFileInfo(a).fileName().compare(QFileInfo(b).fileName(), Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a < b;
    });
    return list;
}

QString UtilitiesMac::applicationOfDesktopEntry(const QString &desktopFile)
{
    const DesktopEntry entry = readDesktopEntry(desktopFile);
    // Unlike the folder scan, this check ignores Hidden.
    if (!entry.application)
        return {};
    return programOfExec(entry.exec);
}
