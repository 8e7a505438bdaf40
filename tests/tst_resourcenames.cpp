// Every resource name the sources and the built style sheets use names
// something in the built resources: a picture a style sheet names and the
// build lacks is drawn as nothing, with no message anywhere.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace {

// ":/..." as a C++ string, and url(:/...) in a style sheet, quoted or not.
const QRegularExpression kQuotedName(QStringLiteral("\"(:/[^\"\\\\]*)\""));
const QRegularExpression kUrlName(QStringLiteral("url\\(\\s*[\"']?(:/[^\"')\\s]+)"));

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A name with a placeholder is completed at run time; one ending in "/" is
// a folder that names are made in.
bool resolves(const QString &name)
{
    if (name.contains(QLatin1Char('%')) || name.contains(QLatin1Char('<')))
        return true;
    const QFileInfo info(name);
    return name.endsWith(QLatin1Char('/')) ? info.isDir() : info.isFile();
}

// "name (where)" for every name in `text` that does not resolve.
QStringList unresolved(const QString &text, const QList<QRegularExpression> &patterns,
                       const QString &where)
{
    QStringList missing;
    for (const QRegularExpression &pattern : patterns) {
        for (auto it = pattern.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (!resolves(name))
                missing << QStringLiteral("%1 (%2)").arg(name, where);
        }
    }
    return missing;
}

} // namespace

class TestResourceNames : public QObject
{
    Q_OBJECT

private slots:
    void sourcesNameBuiltResources();
    void styleSheetsNameBuiltResources();
};

void TestResourceNames::sourcesNameBuiltResources()
{
    const QDir root(QStringLiteral(ORVANE_SOURCE_DIR));
    QStringList missing;
    int files = 0;
    QDirIterator it(root.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        missing << unresolved(readText(path), {kQuotedName, kUrlName}, root.relativeFilePath(path));
    }
    QVERIFY(files > 100);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));
}

// The sheets as built, the editions' own among them.
void TestResourceNames::styleSheetsNameBuiltResources()
{
    QStringList missing;
    int sheets = 0;
    QDirIterator it(QStringLiteral(":/qss"), {QStringLiteral("*.qss")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++sheets;
        missing << unresolved(readText(path), {kUrlName}, path);
    }
    QVERIFY(sheets > 10);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));
}

QTEST_GUILESS_MAIN(TestResourceNames)
#include "tst_resourcenames.moc"
