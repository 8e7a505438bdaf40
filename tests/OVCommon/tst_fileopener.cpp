// Files and folders go to the desktop's opener as proper file addresses, and
// its exit status tells whether any program took them. The opener here is a
// stand-in script: no file manager exists on a test machine.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "OVCommon/src/fileopener.h"

class TestFileOpener : public QObject
{
    Q_OBJECT

private slots:
    void localAddress_data();
    void localAddress();
    void openerExitStatusDecides_data();
    void openerExitStatusDecides();
    void missingOpenerOpensNothing();
};

void TestFileOpener::localAddress_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("address");
    // localAddress trims surrounding whitespace and percent-encodes blanks. It leaves an existing
    // file address as it is and turns blank input into an empty address.
    QTest::newRow("folder") << "/home/u/.local/share/Nevric/Orvane"
                            << "file:///home/u/.local/share/Nevric/Orvane";
    QTest::newRow("blanks around, blank inside") << "  /tmp/some file.txt \n"
                                                 << "file:///tmp/some%20file.txt";
    QTest::newRow("already an address") << "file:///tmp/x" << "file:///tmp/x";
    QTest::newRow("empty") << "  " << "";
}

void TestFileOpener::localAddress()
{
    QFETCH(QString, path);
    QFETCH(QString, address);
    QCOMPARE(FileOpener::localAddress(path).toString(QUrl::FullyEncoded), address);
}

void TestFileOpener::openerExitStatusDecides_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("opened");
    // Only exit status 0 counts as opened. Statuses 3 and 4 both give false.
    QTest::newRow("a program took it") << 0 << true;
    QTest::newRow("no method available") << 3 << false;
    QTest::newRow("the program failed") << 4 << false;
}

void TestFileOpener::openerExitStatusDecides()
{
    QFETCH(int, exitCode);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString opener = dir.filePath("xdg-open");
    const QString record = dir.filePath("argument");
    QFile script(opener);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes its first argument to the record file and exits with the row's code. The
    // test can then check both what the opener was given and how it answered.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                     .arg(record)
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner));

    // The folder does not exist. The blank in its name checks that the opener receives it encoded
    // as %20.
    const QUrl folder = FileOpener::localAddress(dir.filePath("my folder"));
    QCOMPARE(FileOpener::runOpener(opener, folder), opened);
    QFile argument(record);
    QVERIFY(argument.open(QIODevice::ReadOnly));
    // The argument is recorded even when the exit status means failure, so the address is checked
    // in every row.
    QCOMPARE(QString::fromUtf8(argument.readAll()), "file://" + dir.path() + "/my%20folder");
}

void TestFileOpener::missingOpenerOpensNothing()
{
    QTemporaryDir dir;
    // A path that names no file cannot be started as a program, and that gives false.
    QVERIFY(!FileOpener::runOpener(dir.filePath("no-such-opener"), QUrl("file:///tmp")));
}

QTEST_MAIN(TestFileOpener)
#include "tst_fileopener.moc"
