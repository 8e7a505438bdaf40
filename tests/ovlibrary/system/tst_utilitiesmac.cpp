// Whether an application runs, read from /proc: the test itself, a child
// it starts and stops, links to the executable, and names that are no
// absolute path. Which running programs count as applications: real child
// programs and desktop entries in private application folders.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "ovlibrary/system/utilitiesmac.h"

namespace {

// Sets environment variables for one scope and restores them after.
class EnvironmentOverride
{
public:
    // Saves whether the variable was set, and its old value, before overwriting it, so the
    // destructor can bring back the exact earlier state.
    void set(const char *name, const QByteArray &value)
    {
        m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value);
    }
    ~EnvironmentOverride()
    {
        // Restores in reverse order, so a name set twice ends with the value it had before the
        // first set. Example: PATH set to A, then B; saved holds the original then A; restoring A
        // first and the original last leaves the original.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved
    {
        // The pointer is kept as given; every caller here passes a string literal, which lives as
        // long as the program.
        const char *name;
        // Needed because qgetenv returns an empty array both for an unset variable and for one set
        // to an empty value; without it an unset variable would come back as set and empty.
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

// Creates any parent folders first, then reports success only if the file opened and every byte
// was written; a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A copy of a real program, so that /proc names it as the executable.
bool copyProgram(const QString &to)
{
    // False when sleep is not on PATH, so the caller's QVERIFY fails rather than the test running
    // without a program. The copy gets owner read and execute only, enough for QProcess to start
    // it.
    const QString sleep = QStandardPaths::findExecutable("sleep");
    return !sleep.isEmpty() && QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(sleep, to)
        && QFile::setPermissions(to, QFile::ReadOwner | QFile::ExeOwner);
}

} // namespace

class TestUtilitiesMac : public QObject
{
    Q_OBJECT

private slots:
    void namesThatAreNoRunningExecutable_data();
    void namesThatAreNoRunningExecutable();
    void childCountsWhileItRuns();
    void runningApplications_data();
    void runningApplications();
    void programOfDesktopEntry();
};

void TestUtilitiesMac::namesThatAreNoRunningExecutable_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<bool>("launched");
    QTest::newRow("this test") << QCoreApplication::applicationFilePath() << true;
    // Goes up from the test's folder and back into bin, so this row names the test binary only
    // when that binary sits in a folder called bin; the dot and parent segments must be resolved
    // before the comparison succeeds.
    QTest::newRow("this test, uncleaned path")
        << QCoreApplication::applicationDirPath() + "/./../bin/"
               + QCoreApplication::applicationName()
        << true;
    // Even this test's own name is expected not to count when it is given without a folder: only
    // absolute paths are matched.
    QTest::newRow("file name only") << QCoreApplication::applicationName() << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("missing file") << "/nonexistent/orvane-test-app" << false;
    QTest::newRow("a folder") << "/" << false;
}

void TestUtilitiesMac::namesThatAreNoRunningExecutable()
{
    QFETCH(QString, application);
    QFETCH(bool, launched);
    QCOMPARE(UtilitiesMac::applicationIsLaunched(application), launched);
}

void TestUtilitiesMac::childCountsWhileItRuns()
{
    // A copy under a fresh temporary folder gives a path no other process on the machine can
    // already run from, which makes the false result before the start meaningful.
    const QString sleep = QStandardPaths::findExecutable("sleep");
    QVERIFY(!sleep.isEmpty());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath("orvane-sleeper");
    QVERIFY(QFile::copy(sleep, program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    const QString link = dir.filePath("sleeper-link");
    // The link names the program; the test expects a link to be resolved to the executable it
    // points at.
    QVERIFY(QFile::link(program, link));
    QVERIFY(!UtilitiesMac::applicationIsLaunched(program));

    QProcess child;
    // The argument 30 keeps the child alive far longer than the checks take; it is killed
    // explicitly below.
    child.start(program, {"30"});
    QVERIFY(child.waitForStarted());
    QVERIFY(UtilitiesMac::applicationIsLaunched(program));
    QVERIFY(UtilitiesMac::applicationIsLaunched(link));

    // waitForFinished makes sure the child has exited before the last check, which expects the
    // path to count as not launched again.
    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(!UtilitiesMac::applicationIsLaunched(program));
}

// %APP%: the application's program, %LINK%: a link to it in a folder with a
// space in its name, %PAD%: 70 KiB of comment lines.
void TestUtilitiesMac::runningApplications_data()
{
    QTest::addColumn<QString>("userEntry");   // in XDG_DATA_HOME/applications
    QTest::addColumn<QString>("systemEntry"); // in an XDG_DATA_DIRS folder
    QTest::addColumn<bool>("listed");
    // The smallest valid header; each row appends its own Exec and other keys to it.
    const QString entry = "[Desktop Entry]\nType=Application\nName=Test\n";
    QTest::newRow("absolute Exec with field code") << entry + "Exec=%APP% %U\n" << QString() << true;
    // A bare command name, expected to be looked up through PATH, which the test starts with the
    // temporary bin folder.
    QTest::newRow("Exec found through PATH") << entry + "Exec=orvane-ui-app\n" << QString() << true;
    QTest::newRow("quoted link with a space") << entry + "Exec=\"%LINK%\" --flag\n" << QString() << true;
    QTest::newRow("env wrapper") << entry + "Exec=env LANG=C %APP%\n" << QString() << true;
    QTest::newRow("entry of the system folders") << QString() << entry + "Exec=%APP%\n" << true;
    // Both files get the same desktop file ID, since a subfolder under applications turns into a
    // prefix joined with a dash: vendor/orvane-test.desktop and vendor-orvane-test.desktop. The
    // user's hidden entry must therefore mask the system one.
    QTest::newRow("user entry hides the system's")
        << entry + "Hidden=true\nExec=%APP%\n" << entry + "Exec=%APP%\n" << false;
    QTest::newRow("hidden entry") << entry + "Hidden=true\nExec=%APP%\n" << QString() << false;
    // Type=Link is no application, so its Exec must not be considered.
    QTest::newRow("no application") << "[Desktop Entry]\nType=Link\nExec=%APP%\n" << QString() << false;
    // Only the main group's Exec counts: the running app named in the action group must be
    // ignored, and the main Exec names no running program.
    QTest::newRow("Exec of an action group only")
        << entry + "Exec=/nonexistent/other\n[Desktop Action new]\nExec=%APP%\n" << QString() << false;
    // Expected not to be resolved, although bin/orvane-ui-app exists inside the temporary folder.
    QTest::newRow("relative path with a folder") << entry + "Exec=bin/orvane-ui-app\n" << QString() << false;
    QTest::newRow("oversized entry") << entry + "Exec=%APP%\n%PAD%" << QString() << false;
    QTest::newRow("no entry") << QString() << QString() << false;
}

void TestUtilitiesMac::runningApplications()
{
    QFETCH(QString, userEntry);
    QFETCH(QString, systemEntry);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // app and plain are both copies of sleep and differ only in their paths; plain has an entry
    // only outside the application folders, so it must never be listed.
    const QString app = dir.filePath("bin/orvane-ui-app");
    const QString plain = dir.filePath("bin/orvane-plain-app");
    QVERIFY(copyProgram(app));
    QVERIFY(copyProgram(plain));
    const QString link = dir.filePath("with space/app link");
    QVERIFY(QDir().mkpath(dir.filePath("with space")));
    QVERIFY(QFile::link(app, link));
    // 1300 lines of 55 bytes each make 71,500 bytes, about 70 KiB; the row expects such an entry
    // to be skipped whole, though its Exec line comes before the padding.
    const QString pad = QString("# padding line of a desktop entry that is far too long\n").repeated(1300);
    const auto fill = [&](QString text) {
        return text.replace("%APP%", app).replace("%LINK%", link).replace("%PAD%", pad).toUtf8();
    };
    if (!userEntry.isEmpty())
        QVERIFY(writeFile(dir.filePath("home/applications/vendor/orvane-test.desktop"), fill(userEntry)));
    if (!systemEntry.isEmpty())
        QVERIFY(writeFile(dir.filePath("system/applications/vendor-orvane-test.desktop"), fill(systemEntry)));
    // An entry for a program that does not run, and one for the plain program
    // in another folder than the application folders.
    QVERIFY(writeFile(dir.filePath("home/applications/absent.desktop"),
                      "[Desktop Entry]\nType=Application\nExec=/nonexistent/absent\n"));
    // Lies directly in home, not in home/applications, so it is outside every application folder.
    QVERIFY(writeFile(dir.filePath("home/elsewhere.desktop"),
                      "[Desktop Entry]\nType=Application\nExec=" + plain.toUtf8() + "\n"));

    std::vector<std::unique_ptr<QProcess>> children;
    // app runs twice, so the expected count of exactly 1 shows that duplicates are merged into one
    // path.
    for (const QString &program : {app, app, plain}) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(program, {"30"});
        QVERIFY(children.back()->waitForStarted());
    }
    QList<QString> running;
    {
        // The children have already started and keep the normal environment; only the query sees
        // the temporary folders, and the block restores everything before the kills.
        EnvironmentOverride environment;
        environment.set("XDG_DATA_HOME", dir.filePath("home").toUtf8());
        environment.set("XDG_DATA_DIRS", dir.filePath("system").toUtf8());
        // bin goes first, so the "Exec found through PATH" row resolves orvane-ui-app there.
        environment.set("PATH", dir.filePath("bin").toUtf8() + ':' + qgetenv("PATH"));
        running = UtilitiesMac::getAllRunningUIProcessInfo();
    }
    for (const auto &child : children) {
        child->kill();
        child->waitForFinished();
    }

    // Canonical, because every result is expected to be canonical (checked at the end), and the
    // temporary folder may be reached through a link.
    const QString canonical = QFileInfo(app).canonicalFilePath();
    QCOMPARE(running.count(canonical), listed ? 1 : 0);
    QVERIFY(!running.contains(QFileInfo(plain).canonicalFilePath()));
    // This test is running but no entry names it, so it must not appear.
    QVERIFY(!running.contains(QCoreApplication::applicationFilePath()));
    for (const QString &path : std::as_const(running))
        QCOMPARE(QFileInfo(path).canonicalFilePath(), path);
}

void TestUtilitiesMac::programOfDesktopEntry()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString app = dir.filePath("bin/orvane-ui-app");
    QVERIFY(copyProgram(app));
    const QString entry = dir.filePath("app.desktop");
    // The %F field code must be dropped before the command is looked up.
    QVERIFY(writeFile(entry, "[Desktop Entry]\nType=Application\nExec=orvane-ui-app %F\n"));
    const QString broken = dir.filePath("broken.desktop");
    QVERIFY(writeFile(broken, "[Desktop Entry]\nType=Application\nExec=orvane-absent-app\n"));
    EnvironmentOverride environment;
    // PATH is replaced, not extended, so bin is the only folder searched; orvane-absent-app is not
    // there, and the broken entry must yield an empty string.
    environment.set("PATH", dir.filePath("bin").toUtf8());
    QCOMPARE(UtilitiesMac::applicationOfDesktopEntry(entry), QFileInfo(app).canonicalFilePath());
    QCOMPARE(UtilitiesMac::applicationOfDesktopEntry(broken), QString());
    // The program file itself is no desktop entry, so an empty string is expected.
    QCOMPARE(UtilitiesMac::applicationOfDesktopEntry(app), QString());
}

QTEST_GUILESS_MAIN(TestUtilitiesMac)
#include "tst_utilitiesmac.moc"
