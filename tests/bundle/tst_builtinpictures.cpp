// The key pictures of the built-in plugins and the action library's
// category icons: none of them is the command-key glyph of another desktop
// drawn on one of our tiles, as the hotkey pictures used to be.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QList>
#include <QTest>

#include "artwork.h"

namespace {

QString builtInFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Resources/plugins");
}

// The share of pixels that differ by more than a rounding step; 1 for
// pictures of different sizes.
double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))
                    + qAbs(qAlpha(p) - qAlpha(q)) > 24)
                ++differing;
        }
    }
    return double(differing) / (a.width() * a.height());
}

// The command-key glyphs on every tile colour.
QList<QImage> commandKeyPictures()
{
    using namespace Tile;
    QList<QImage> pictures;
    for (const QColor &colour : {kNavigation, kSystem, kHotkey, kMedia, kSound, kControl, kMulti,
                                 kObs, kObsOn, kNetwork, kVideo, kPlain}) {
        for (const QString &glyph : {QStringLiteral("⌘"), QStringLiteral("⌘↑"),
                                     QStringLiteral("⌘↓")}) {
            pictures.append(ArtworkPainter::draw(Artwork{QString(), colour, glyph})
                                .convertToFormat(QImage::Format_ARGB32));
        }
    }
    return pictures;
}

} // namespace

class TestBuiltInPictures : public QObject
{
    Q_OBJECT

private slots:
    void noPictureIsTheCommandKey_data();
    void noPictureIsTheCommandKey();
};

void TestBuiltInPictures::noPictureIsTheCommandKey_data()
{
    QTest::addColumn<QString>("path");
    QStringList paths;
    QDirIterator plugins(builtInFolder(), {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (plugins.hasNext())
        paths << plugins.next();
    QVERIFY2(paths.size() > 50, "the bundle is copied into <build>/Resources");
    QDirIterator categories(":/images/CategoryIcon", {"*.png"}, QDir::Files);
    while (categories.hasNext())
        paths << categories.next();
    for (const QString &path : std::as_const(paths)) {
        const QString name =
            path.startsWith(':') ? path : QDir(builtInFolder()).relativeFilePath(path);
        QTest::newRow(qPrintable(name)) << path;
    }
}

void TestBuiltInPictures::noPictureIsTheCommandKey()
{
    QFETCH(QString, path);
    static const QList<QImage> commandKeys = commandKeyPictures();
    const QImage picture = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!picture.isNull());
    for (const QImage &commandKey : commandKeys)
        QVERIFY(differingShare(picture, commandKey) > 0.02);
}

QTEST_MAIN(TestBuiltInPictures)
#include "tst_builtinpictures.moc"
