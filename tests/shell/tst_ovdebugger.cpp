// The debug log window records lines only while it is shown, stamps each
// with the time and keeps the newest 1000; it opens on the messages of the
// log file and follows them while open.
#include <QDateTime>
#include <QRegularExpression>
#include <QScrollBar>
#include <QThread>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "shell/ovdebugger.h"
#include "shell/ovlogfeed.h"
#include "shell/ovmain.h"
#include "testsupport.h"

namespace {

QStringList lines(const OVDebugger &debugger)
{
    const QString text = debugger.textView()->toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
}

} // namespace

class TestOVDebugger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)"); }
    void recordsOnlyWhileShown();
    void lineHasTheTime();
    void keepsTheNewest1000Lines();
    void opensOnTheLogAndFollowsIt(); // last: it leaves messages in the log
};

void TestOVDebugger::recordsOnlyWhileShown()
{
    OVDebugger debugger;
    debugger.onPrintLog("before show");
    debugger.show();
    QVERIFY(QTest::qWaitForWindowExposed(&debugger));
    QVERIFY(lines(debugger).isEmpty()); // never shown later either
    debugger.onPrintLog("while shown");
    debugger.hide();
    debugger.onPrintLog("while hidden");
    debugger.show();
    debugger.close();
    debugger.onPrintLog("after close");
    QCOMPARE(lines(debugger).size(), 1);
    QVERIFY(lines(debugger).first().endsWith(" while shown"));
    QVERIFY(!debugger.isVisible());
}

// What the message handler writes to the log file is what the window shows,
// from the messages before it opened to those logged by any thread after.
void TestOVDebugger::opensOnTheLogAndFollowsIt()
{
    OVMain::setLogFileName("debugger-test");
    OVDebugger debugger;
    QVERIFY(lines(debugger).isEmpty());
    for (int i = 0; i < 60; ++i)
        outputMessage(QtWarningMsg, QMessageLogContext(), QStringLiteral("earlier %1").arg(i));
    debugger.show();
    QVERIFY(QTest::qWaitForWindowExposed(&debugger));
    QVERIFY(debugger.textView()->isReadOnly());
    QStringList shown = lines(debugger);
    QCOMPARE(shown.size(), 60);
    const QRegularExpression format(
        "^\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Warning: earlier 59$");
    QVERIFY2(format.match(shown.last()).hasMatch(), qPrintable(shown.last()));
    QScrollBar *bar = debugger.textView()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum()); // newest in sight

    QThread *logger = QThread::create(
        [] { outputMessage(QtInfoMsg, QMessageLogContext(), QStringLiteral("from a worker")); });
    logger->start();
    QVERIFY(logger->wait(5000));
    delete logger;
    QTRY_VERIFY(lines(debugger).last().endsWith(" Info: from a worker"));
    QCOMPARE(lines(debugger).size(), 61); // nothing twice

    debugger.hide();
    outputMessage(QtInfoMsg, QMessageLogContext(), QStringLiteral("while hidden"));
    debugger.show();
    QCOMPARE(lines(debugger).size(), 62); // caught up on the next show
    QVERIFY(lines(debugger).last().endsWith(" Info: while hidden"));
    QCoreApplication::processEvents(); // the queued copy is not shown again
    QCOMPARE(lines(debugger).size(), 62);
}

void TestOVDebugger::lineHasTheTime()
{
    OVDebugger debugger;
    debugger.show();
    const QDateTime before = QDateTime::currentDateTime();
    debugger.onPrintLog("abc");
    const QDateTime after = QDateTime::currentDateTime();
    const QString line = lines(debugger).value(0);
    const QRegularExpressionMatch match =
        QRegularExpression("^(\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) abc$").match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    const QDateTime stamp = QDateTime::fromString(match.captured(1), "yyyy.MM.dd hh:mm:ss.zzz");
    QVERIFY(stamp >= before.addMSecs(-1) && stamp <= after);
}

void TestOVDebugger::keepsTheNewest1000Lines()
{
    OVDebugger debugger;
    debugger.show();
    for (int i = 0; i < 1005; ++i)
        debugger.onPrintLog(QStringLiteral("line %1").arg(i));
    const QStringList kept = lines(debugger);
    QCOMPARE(kept.size(), 1000);
    QVERIFY2(kept.first().endsWith(" line 5"), qPrintable(kept.first()));
    QVERIFY(kept.last().endsWith(" line 1004"));
}

QTEST_MAIN(TestOVDebugger)
#include "tst_ovdebugger.moc"
