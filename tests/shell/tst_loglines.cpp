// Every line the program writes to its log is English: no statement that
// logs (qDebug and its kin, the log signals) holds Chinese or full-width
// text. Texts shown to the user keep their translation defaults; those are
// not log statements.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Holds one data-driven test: the _data slot makes one row per source file, and the test slot
// scans the file of each row.
class TestLogLines : public QObject
{
    Q_OBJECT

private slots:
    void logStatementsAreEnglish_data();
    void logStatementsAreEnglish();
};

void TestLogLines::logStatementsAreEnglish_data()
{
    QTest::addColumn<QString>("path");
    int files = 0;
    for (const char *folder : {"src", "apps"}) {
        const QString root = QStringLiteral(OV_SOURCE_DIR "/") + QLatin1String(folder);
        QDirIterator it(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Rows are named by the path below the source folder: qstrlen skips OV_SOURCE_DIR and
            // the +1 its slash, so OV_SOURCE_DIR/src/a.cpp becomes the row src/a.cpp.
            QTest::newRow(qPrintable(path.mid(int(qstrlen(OV_SOURCE_DIR)) + 1))) << path;
            ++files;
        }
    }
    // A wrong root gives no rows, and with no rows the test would pass having checked nothing.
    QVERIFY(files > 100);
}

void TestLogLines::logStatementsAreEnglish()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(file.readAll());
    static const QRegularExpression logCall(
        QStringLiteral("\\b(q(C)?(Debug|Info|Warning|Critical)|qFatal|sigPrintLog|onPrintLog)\\b"));
    static const QRegularExpression foreign(
        QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    QStringList offending;
    for (auto it = logCall.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch call = it.next();
        // On the file's first line lastIndexOf returns -1, so lineStart becomes 0.
        const qsizetype lineStart = source.lastIndexOf('\n', call.capturedStart()) + 1;
        if (source.mid(lineStart, call.capturedStart() - lineStart).contains(QLatin1String("//")))
            continue;
        const qsizetype end = source.indexOf(';', call.capturedStart());
        // The statement runs from the call's name to the next semicolon, so every line of a
        // multi-line call is checked.
        const QString statement = source.mid(call.capturedStart(), end - call.capturedStart());
        if (statement.contains(foreign))
            offending << QString::number(source.left(lineStart).count('\n') + 1);
    }
    QVERIFY2(offending.isEmpty(), qPrintable("lines " + offending.join(", ")));
}

QTEST_GUILESS_MAIN(TestLogLines)
#include "tst_loglines.moc"
