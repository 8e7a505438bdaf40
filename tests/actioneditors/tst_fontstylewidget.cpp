// The title style popup: the families it offers, the colour it takes from
// the dialog, and what its controls show.
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "OVCommon/src/language/languageutilities.h"
#include "actioneditors/fontfamilyselectbutton.h"
#include "actioneditors/fontstylewidget.h"
#include "actioneditors/ovspinbox.h"
#include "core/ovcoreconfiguration.h"
#include "menuanswer.h"
#include "testsupport.h"

class TestFontStyleWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void familyControlListsOnlyTheBuiltInFamilies();
    void colourFromTheDialog_data();
    void colourFromTheDialog();
    void controlsShowWhatTheyAreGiven();
};

void TestFontStyleWidget::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
    FontFamilySelectButton::initExternalFont();
}

void TestFontStyleWidget::cleanup()
{
    FontStyleWidget::setColourChooserForTesting({});
}

void TestFontStyleWidget::familyControlListsOnlyTheBuiltInFamilies()
{
    FontStyleWidget popup(nullptr);
    auto *family = popup.findChild<FontFamilySelectButton *>();
    QVERIFY(family);
    MenuAnswer answer;
    family->refreshMenuBar();
    QCOMPARE(answer.shown.size(), 1);
    QStringList registered;
    for (const auto &font : FontFamilySelectButton::getExternalFonts())
        registered.append(font.second);
    QCOMPARE(answer.shown.first().texts, registered);
}

void TestFontStyleWidget::colourFromTheDialog_data()
{
    QTest::addColumn<QColor>("answer");
    QTest::newRow("chosen") << QColor(12, 200, 34);
    QTest::newRow("cancelled") << QColor();
}

void TestFontStyleWidget::colourFromTheDialog()
{
    QFETCH(QColor, answer);
    QColor offered;
    QString title;
    FontStyleWidget::setColourChooserForTesting(
        [&](const QColor &initial, const QString &dialogTitle) {
            offered = initial;
            title = dialogTitle;
            return answer;
        });
    FontStyleWidget popup(nullptr);
    auto *button = popup.findChild<QPushButton *>("colourButton");
    const QString sheetBefore = button->styleSheet();
    QSignalSpy chosen(&popup, &FontStyleWidget::sendFontColor);
    button->click();

    QCOMPARE(offered, QColor(Qt::white));
    QCOMPARE(title, LanguageUtilities::instance(nullptr)->getTranslation("SelectColor", "", ""));
    QVERIFY(!title.isEmpty());
    QVERIFY(popup.isVisible()); // shown again after the dialog
    if (!answer.isValid()) {
        QCOMPARE(chosen.size(), 0);
        QCOMPARE(button->styleSheet(), sheetBefore);
        return;
    }
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().value<QColor>(), answer);
    QCOMPARE(button->styleSheet(), QString("background-color: rgb(12, 200, 34);"));
}

void TestFontStyleWidget::controlsShowWhatTheyAreGiven()
{
    FontStyleWidget popup(nullptr);
    popup.initControlState(Qt::Checked, FontStyleWidget::kMiddle, "Nothing Like It", 50, true,
                           false, true, QColor());
    QVERIFY(popup.findChild<QCheckBox *>("hideTitleCheckBox")->isChecked());
    QVERIFY(popup.findChild<QPushButton *>("middlePositionButton")->isChecked());
    QCOMPARE(popup.findChild<FontFamilySelectButton *>()->text(), QString("Nothing Like It"));
    QCOMPARE(popup.findChild<OVSpinBox *>()->value(), 42);
    QVERIFY(popup.findChild<QPushButton *>("boldButton")->isChecked());
    QVERIFY(!popup.findChild<QPushButton *>("italicButton")->isChecked());
    // An invalid colour keeps the white the popup started with.
    QVERIFY(popup.findChild<QPushButton *>("colourButton")->styleSheet().contains("rgb(255, 255, 255)"));
    for (const char *name : {"bottomPositionButton", "middlePositionButton", "topPositionButton",
                             "boldButton", "italicButton", "underlineButton"}) {
        auto *button = popup.findChild<QPushButton *>(name);
        QVERIFY2(!button->icon().isNull() && !button->toolTip().isEmpty(), name);
    }
    QCOMPARE(popup.findChild<QPushButton *>("middlePositionButton")->toolTip(), QString("Center"));
}

QTEST_MAIN(TestFontStyleWidget)
#include "tst_fontstylewidget.moc"
