// The fonts built into the application: all 25 register, in reverse order,
// and the default one gives the application its family. They are stored
// uncompressed, so that registering them copies nothing.
#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QResource>
#include <QTest>

#include "actioneditors/fontfamilyselectbutton.h"

class TestFontFamilySelectButton : public QObject
{
    Q_OBJECT

private slots:
    void defaultFamilyBeforeRegistrationIsTheApplicationFont();
    void registersEveryBuiltInFont();
    void registeringAgainGivesNewIds();
    void fontsAreStoredUncompressed();
};

void TestFontFamilySelectButton::defaultFamilyBeforeRegistrationIsTheApplicationFont()
{
    QCOMPARE(FontFamilySelectButton::getDefaultFontID(), -1);
    QCOMPARE(FontFamilySelectButton::getDefaultFontFamilyName(), QApplication::font().family());
}

void TestFontFamilySelectButton::registersEveryBuiltInFont()
{
    FontFamilySelectButton::initExternalFont();

    const auto fonts = FontFamilySelectButton::getExternalFonts();
    QCOMPARE(fonts.size(), 25);
    // Newest first: the last file's id leads, the first file's closes.
    for (int i = 1; i < fonts.size(); ++i)
        QVERIFY(fonts.at(i - 1).first > fonts.at(i).first);
    QCOMPARE(FontFamilySelectButton::getDefaultFontFamilyName(), QString("DejaVu Sans"));
    QCOMPARE(fonts.at(25 - 4).first, FontFamilySelectButton::getDefaultFontID());
    // Chinese text has a font among them.
    bool chinese = false;
    for (const auto &font : fonts)
        chinese = chinese
            || QFontDatabase::writingSystems(font.second).contains(QFontDatabase::SimplifiedChinese);
    QVERIFY(chinese);
}

void TestFontFamilySelectButton::registeringAgainGivesNewIds()
{
    FontFamilySelectButton::initExternalFont();
    const auto first = FontFamilySelectButton::getExternalFonts();
    FontFamilySelectButton::initExternalFont();
    const auto second = FontFamilySelectButton::getExternalFonts();

    QCOMPARE(second.size(), 25);
    QVERIFY(second.last().first > first.first().first);
    QCOMPARE(FontFamilySelectButton::getDefaultFontID(), second.at(25 - 4).first);
}

void TestFontFamilySelectButton::fontsAreStoredUncompressed()
{
    int fonts = 0;
    QDirIterator it(":/fonts", {"*.ttf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QVERIFY2(QResource(path).compressionAlgorithm() == QResource::NoCompression, qPrintable(path));
        ++fonts;
    }
    QCOMPARE(fonts, 25);
}

QTEST_MAIN(TestFontFamilySelectButton)
#include "tst_fontfamilyselectbutton.moc"
