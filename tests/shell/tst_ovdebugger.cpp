// The debug log window records lines only while it is shown, stamps each
// with the time and keeps the newest 1000.
#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "shell/ovdebugger.h"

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
    void recordsOnlyWhileShown();
    void lineHasTheTime();
    void keepsTheNewest1000Lines();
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
