// The fonts built into the application: all 25 register, in reverse order,
// and the default one gives the application its family. They are stored
// uncompressed, so that registering them copies nothing.
#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QFontInfo>
#include <QResource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "actioneditors/fontfamilyselectbutton.h"
#include "menuanswer.h"
#include "testsupport.h"

// Exercises the button's static font registry and the button built on it. initExternalFont
// registers the built-in font files and fills getExternalFonts with id and family pairs, newest
// first, and it sets the default font id and family. This state is shared across test functions,
// and Qt runs the slots in declaration order, so the first test must run before anything
// registers. The button's menu lists the registered families, marks the first entry equal to its
// text, and emits selectFontFamily only for a different family.
class TestFontFamilySelectButton : public QObject
{
    Q_OBJECT

private slots:
    void defaultFamilyBeforeRegistrationIsTheApplicationFont();
    void registersEveryBuiltInFont();
    void registeringAgainGivesNewIds();
    void fontsAreStoredUncompressed();
    void originalFamilyNamesDrawInTheShippedFaces_data();
    void originalFamilyNamesDrawInTheShippedFaces();
    void aFileThatDoesNotRegisterIsSkipped();
    void menuListsTheBuiltInFamiliesNewestFirst();
    void pickReportsOnlyAnotherFamily_data();
    void pickReportsOnlyAnotherFamily();
    void rightClickOpensNoMenu();

private:
    static QStringList familiesOf(const QList<QPair<int, QString>> &fonts);
};

QStringList TestFontFamilySelectButton::familiesOf(const QList<QPair<int, QString>> &fonts)
{
    QStringList families;
    for (const auto &font : fonts)
        families.append(font.second);
    return families;
}

void TestFontFamilySelectButton::defaultFamilyBeforeRegistrationIsTheApplicationFont()
{
    // Nothing is registered yet, so the id is -1 and the family falls back to the application
    // font's family.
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
    // Index 25 - 4 = 21 holds the fourth file in registration order, which gives the default id.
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
    // The oldest id of the second run exceeds the newest of the first, so every id is new; the
    // default id follows the new run.
    QVERIFY(second.last().first > first.first().first);
    QCOMPARE(FontFamilySelectButton::getDefaultFontID(), second.at(25 - 4).first);
}

void TestFontFamilySelectButton::fontsAreStoredUncompressed()
{
    int fonts = 0;
    QDirIterator it(":/fonts", {"*.ttf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Each .ttf under :/fonts, subfolders included, must have no compression; the path names
        // any that fails.
        QVERIFY2(QResource(path).compressionAlgorithm() == QResource::NoCompression, qPrintable(path));
        ++fonts;
    }
    // The count matches the 25 registered fonts, so no font file is left out of this check.
    QCOMPARE(fonts, 25);
}

// A title stored with the family a file was once known by draws in the
// family shipped at that file's path, not in a system default.
void TestFontFamilySelectButton::originalFamilyNamesDrawInTheShippedFaces_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("shipped");
    QTest::newRow("the default font") << "HarmonyOS Sans" << "DejaVu Sans";
    QTest::newRow("the Chinese one") << "FZHei-B01S" << "WenQuanYi Micro Hei";
    QTest::newRow("a wider family name") << "Alibaba PuHuiTi 3.0" << "DejaVu Serif";
}

void TestFontFamilySelectButton::originalFamilyNamesDrawInTheShippedFaces()
{
    QFETCH(QString, original);
    QFETCH(QString, shipped);
    FontFamilySelectButton::initExternalFont();
    // QFontInfo gives the family actually resolved, so the old name must map onto the shipped
    // face.
    QCOMPARE(QFontInfo(QFont(original)).family(), shipped);
}

void TestFontFamilySelectButton::aFileThatDoesNotRegisterIsSkipped()
{
    QTemporaryDir folder;
    const QByteArray font = TestSupport::readBytes(":/fonts/Erial.ttf");
    // A tenth of a valid font file cannot be registered.
    const QString truncated =
        TestSupport::writeFileIn(folder, "truncated.ttf", font.left(font.size() / 10));
    FontFamilySelectButton::overrideFontFilesForTesting(
        {":/fonts/Remem/Remem-Regular.ttf", truncated, ":/fonts/Chromate.ttf"});
    FontFamilySelectButton::initExternalFont();
    // The empty list brings back the built-in files, which the later tests need for their count of
    // 25.
    FontFamilySelectButton::overrideFontFilesForTesting({});

    QCOMPARE(familiesOf(FontFamilySelectButton::getExternalFonts()),
             (QStringList{"DejaVu Sans Mono", "DejaVu Serif"}));
}

void TestFontFamilySelectButton::menuListsTheBuiltInFamiliesNewestFirst()
{
    FontFamilySelectButton::initExternalFont();
    FontFamilySelectButton button(nullptr);
    // A new button shows the default family without any setup.
    QCOMPARE(button.text(), QString("DejaVu Sans"));
    MenuAnswer answer;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(answer.shown.size(), 1);
    const QStringList listed = answer.shown.first().texts;
    QCOMPARE(listed, familiesOf(FontFamilySelectButton::getExternalFonts()));
    QCOMPARE(listed.size(), 25);
    // Only the first of the entries naming the shown family is marked.
    QCOMPARE(answer.shown.first().marked, int(listed.indexOf("DejaVu Sans")));
    QVERIFY(listed.count("DejaVu Sans") > 1);
    // The registered families only, not every family on the system.
    for (const QString &family : listed)
        QVERIFY2(family.startsWith("DejaVu") || family == "WenQuanYi Micro Hei", qPrintable(family));
}

// `pick` -1 dismisses the menu.
void TestFontFamilySelectButton::pickReportsOnlyAnotherFamily_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<bool>("reports");
    QTest::newRow("another family") << "DejaVu Sans" << "WenQuanYi Micro Hei" << true;
    QTest::newRow("the shown family") << "DejaVu Sans" << "DejaVu Sans" << false;
    QTest::newRow("dismissed") << "DejaVu Sans" << "" << false;
    QTest::newRow("shown family not listed") << "Nothing Like It" << "DejaVu Sans" << true;
}

void TestFontFamilySelectButton::pickReportsOnlyAnotherFamily()
{
    QFETCH(QString, shown);
    QFETCH(QString, pick);
    QFETCH(bool, reports);
    FontFamilySelectButton::initExternalFont();
    FontFamilySelectButton button(nullptr);
    button.setText(shown);
    const QStringList families = familiesOf(FontFamilySelectButton::getExternalFonts());
    QSignalSpy chosen(&button, &FontFamilySelectButton::selectFontFamily);
    // The picked family becomes its index in the menu, whose order matches getExternalFonts.
    MenuAnswer answer(pick.isEmpty() ? MenuAnswer::kDismiss : int(families.indexOf(pick)));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(answer.shown.size(), 1);
    if (!families.contains(shown))
        QCOMPARE(answer.shown.first().marked, -1);
    QCOMPARE(chosen.size(), reports ? 1 : 0);
    // The text follows the pick only when the pick is reported.
    QCOMPARE(button.text(), reports ? pick : shown);
    if (reports)
        QCOMPARE(chosen.first().first().toString(), pick);
}

void TestFontFamilySelectButton::rightClickOpensNoMenu()
{
    FontFamilySelectButton button(nullptr);
    QSignalSpy chosen(&button, &FontFamilySelectButton::selectFontFamily);
    MenuAnswer answer(0);
    QTest::mouseClick(&button, Qt::RightButton);
    // The right button opens no menu, so the pick of entry 0 is never used.
    QCOMPARE(answer.shown.size(), 0);
    QCOMPARE(chosen.size(), 0);
}

QTEST_MAIN(TestFontFamilySelectButton)
#include "tst_fontfamilyselectbutton.moc"
