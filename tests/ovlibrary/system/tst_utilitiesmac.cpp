// Whether an application runs, read from /proc: the test itself, a child
// it starts and stops, links to the executable, and names that are no
// absolute path.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ovlibrary/system/utilitiesmac.h"

class TestUtilitiesMac : public QObject
{
    Q_OBJECT

private slots:
    void namesThatAreNoRunningExecutable_data();
    void namesThatAreNoRunningExecutable();
    void childCountsWhileItRuns();
};

void TestUtilitiesMac::namesThatAreNoRunningExecutable_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<bool>("launched");
    QTest::newRow("this test") << QCoreApplication::applicationFilePath() << true;
    QTest::newRow("this test, uncleaned path")
        << QCoreApplication::applicationDirPath() + "/./../bin/"
               + QCoreApplication::applicationName()
        << true;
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
    const QString sleep = QStandardPaths::findExecutable("sleep");
    QVERIFY(!sleep.isEmpty());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath("orvane-sleeper");
    QVERIFY(QFile::copy(sleep, program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    const QString link = dir.filePath("sleeper-link");
    QVERIFY(QFile::link(program, link));
    QVERIFY(!UtilitiesMac::applicationIsLaunched(program));

    QProcess child;
    child.start(program, {"30"});
    QVERIFY(child.waitForStarted());
    QVERIFY(UtilitiesMac::applicationIsLaunched(program));
    QVERIFY(UtilitiesMac::applicationIsLaunched(link));

    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(!UtilitiesMac::applicationIsLaunched(program));
}

QTEST_GUILESS_MAIN(TestUtilitiesMac)
#include "tst_utilitiesmac.moc"
