// The icon packs built into the application (resources/bundle/icons): each
// pack's manifest carries the members the icon library shows, its icon list
// names only PNG key pictures inside the pack's icons folder, and the
// folders are copied to <build>/Resources/icons, where the library reads
// built-in packs.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

namespace {

// Drawn like the built-in key pictures: twice the 72 px of the common keys.
constexpr int kIconSize = 144;

QString sourceFolder()
{
    return QStringLiteral(OV_BUNDLE_ICONS);
}

QString resourcesFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Resources/icons");
}

QJsonDocument readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    return error.error == QJsonParseError::NoError ? document : QJsonDocument();
}

// The file `relative` names under `folder`, or nothing when it would lie
// outside it.
QString inside(const QString &folder, const QString &relative)
{
    const QString clean = QDir::cleanPath(relative);
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || clean == ".."
        || clean.startsWith("../"))
        return {};
    return folder + "/" + clean;
}

int whitePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == 0xffffffff;
    }
    return count;
}

QJsonArray iconList(const QString &pack)
{
    return readJson(sourceFolder() + "/" + pack + "/icons.json").array();
}

} // namespace

class TestBuiltInIconPack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void packIsInResources_data() { packRows(); }
    void packIsInResources();
    void manifestHasItsMembers_data() { packRows(); }
    void manifestHasItsMembers();
    void iconListIsWellFormed_data() { packRows(); }
    void iconListIsWellFormed();
    void iconIsKeySizedPng_data();
    void iconIsKeySizedPng();

private:
    void packRows();
    QStringList m_packs;
};

void TestBuiltInIconPack::initTestCase()
{
    m_packs = QDir(sourceFolder()).entryList({"*.ovIconPack"}, QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY2(!m_packs.isEmpty(), qPrintable(sourceFolder()));
}

void TestBuiltInIconPack::packRows()
{
    QTest::addColumn<QString>("pack");
    for (const QString &pack : std::as_const(m_packs))
        QTest::newRow(qPrintable(pack)) << pack;
}

// The build tree runs like an installed tree: the same files where the
// icon library looks for built-in packs.
void TestBuiltInIconPack::packIsInResources()
{
    QFETCH(QString, pack);
    for (const char *file : {"manifest.json", "icons.json"}) {
        QFile source(sourceFolder() + "/" + pack + "/" + file);
        QFile copy(resourcesFolder() + "/" + pack + "/" + file);
        QVERIFY2(source.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly),
                 qPrintable(copy.fileName()));
        QCOMPARE(copy.readAll(), source.readAll());
    }
}

void TestBuiltInIconPack::manifestHasItsMembers()
{
    QFETCH(QString, pack);
    const QString folder = sourceFolder() + "/" + pack;
    const QJsonDocument document = readJson(folder + "/manifest.json");
    QVERIFY2(document.isObject(), "manifest.json parses as a JSON object");
    const QJsonObject manifest = document.object();
    for (const char *key : {"Name", "Version", "Description", "Author", "URL", "Icon", "License"})
        QVERIFY2(manifest.value(key).isString(), key);
    for (const char *key : {"Name", "Version", "Author"})
        QVERIFY2(!manifest.value(key).toString().isEmpty(), key);

    // The header shows the pack's icon at 24 x 24: any square picture will do.
    const QString icon = inside(folder, manifest.value("Icon").toString());
    QVERIFY2(!icon.isEmpty(), "the pack icon lies inside the pack");
    const QImage image = QImageReader(icon).read();
    QVERIFY2(!image.isNull(), qPrintable(icon));
    QCOMPARE(image.width(), image.height());
}

void TestBuiltInIconPack::iconListIsWellFormed()
{
    QFETCH(QString, pack);
    const QJsonDocument document = readJson(sourceFolder() + "/" + pack + "/icons.json");
    QVERIFY2(document.isArray(), "icons.json parses as a JSON array");
    const QJsonArray list = document.array();
    QVERIFY(!list.isEmpty());

    QSet<QString> paths;
    QSet<QByteArray> pictures;
    const QString icons = sourceFolder() + "/" + pack + "/icons";
    for (const QJsonValue &value : list) {
        QVERIFY(value.isObject());
        const QJsonObject entry = value.toObject();
        const QString path = entry.value("path").toString();
        QVERIFY2(entry.value("path").isString() && !path.isEmpty(), "path");
        QVERIFY2(!entry.value("name").toString().isEmpty(), qPrintable(path));
        // The search matches tags only: an icon without any is never found.
        const QJsonArray tags = entry.value("tags").toArray();
        QVERIFY2(entry.value("tags").isArray() && !tags.isEmpty(), qPrintable(path));
        for (const QJsonValue &tag : tags)
            QVERIFY2(tag.isString() && !tag.toString().isEmpty(), qPrintable(path));
        QVERIFY2(!paths.contains(path), qPrintable(path + " is listed twice"));
        paths.insert(path);

        QFile file(inside(icons, path));
        if (file.open(QIODevice::ReadOnly))
            pictures.insert(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    QCOMPARE(pictures.size(), paths.size()); // every entry its own picture

    // Nothing ships in the icons folder that the list does not show.
    const QStringList files = QDir(icons).entryList(QDir::Files | QDir::NoDotAndDotDot);
    QCOMPARE(QSet<QString>(files.begin(), files.end()), paths);
}

void TestBuiltInIconPack::iconIsKeySizedPng_data()
{
    QTest::addColumn<QString>("pack");
    QTest::addColumn<QString>("path");
    for (const QString &pack : std::as_const(m_packs)) {
        for (const QJsonValue &value : iconList(pack)) {
            const QString path = value.toObject().value("path").toString();
            QTest::newRow(qPrintable(pack + " " + path)) << pack << path;
        }
    }
}

void TestBuiltInIconPack::iconIsKeySizedPng()
{
    QFETCH(QString, pack);
    QFETCH(QString, path);
    const QString file = inside(sourceFolder() + "/" + pack + "/icons", path);
    QVERIFY2(!file.isEmpty(), "the path lies inside the pack's icons folder");
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(kIconSize, kIconSize));
    // A rounded tile, transparent in its corners, with a white glyph on it.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(kIconSize / 2, 8).alpha(), 255);
    QVERIFY2(whitePixels(image) > kIconSize * kIconSize / 50, "the glyph is drawn");
}

QTEST_GUILESS_MAIN(TestBuiltInIconPack)
#include "tst_builtiniconpack.moc"
