// The title style popup: the families it offers, the colour it takes from
// the dialog, what its controls show and what filling them reports.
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
    void fillingReportsTheShownChanges_data();
    void fillingReportsTheShownChanges();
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

// A fill after an earlier one: the hide-title box and the size box report
// what changes in them, and a size outside 6..42 is reported clamped even
// when the box already showed the clamped value.
void TestFontStyleWidget::fillingReportsTheShownChanges_data()
{
    QTest::addColumn<bool>("hiddenBefore");
    QTest::addColumn<int>("sizeBefore");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("hideReports"); // Qt::CheckState values
    QTest::addColumn<QList<int>>("sizeReports");
    QTest::newRow("title now hidden") << false << 16 << true << 16 << QList<int>{Qt::Checked}
                                      << QList<int>{};
    QTest::newRow("title now shown") << true << 16 << false << 16 << QList<int>{Qt::Unchecked}
                                     << QList<int>{};
    QTest::newRow("nothing changes") << true << 20 << true << 20 << QList<int>{} << QList<int>{};
    QTest::newRow("new size") << false << 16 << false << 30 << QList<int>{} << QList<int>{30};
    QTest::newRow("50 clamped") << false << 16 << false << 50 << QList<int>{} << QList<int>{42};
    QTest::newRow("50 with 42 shown") << false << 42 << false << 50 << QList<int>{}
                                      << QList<int>{42};
    QTest::newRow("3 clamped") << false << 16 << false << 3 << QList<int>{} << QList<int>{6};
    QTest::newRow("42 with 42 shown") << false << 42 << false << 42 << QList<int>{}
                                      << QList<int>{};
}

void TestFontStyleWidget::fillingReportsTheShownChanges()
{
    QFETCH(bool, hiddenBefore);
    QFETCH(int, sizeBefore);
    QFETCH(bool, hidden);
    QFETCH(int, size);
    QFETCH(QList<int>, hideReports);
    QFETCH(QList<int>, sizeReports);
    const auto state = [](bool hide) { return hide ? Qt::Checked : Qt::Unchecked; };
    FontStyleWidget popup(nullptr);
    popup.initControlState(state(hiddenBefore), FontStyleWidget::kBottom, "DejaVu Sans",
                           sizeBefore, false, false, false, Qt::white);
    QSignalSpy hideSpy(&popup, &FontStyleWidget::sendIsShowTitle);
    QSignalSpy sizeSpy(&popup, &FontStyleWidget::sendFontSize);
    QSignalSpy others(&popup, &FontStyleWidget::sendFontPosition);

    popup.initControlState(state(hidden), FontStyleWidget::kTop, "DejaVu Serif", size, true,
                           true, true, Qt::red);
    QList<int> hideSent;
    for (const QList<QVariant> &call : std::as_const(hideSpy))
        hideSent << int(call.first().value<Qt::CheckState>());
    QList<int> sizeSent;
    for (const QList<QVariant> &call : std::as_const(sizeSpy))
        sizeSent << call.first().toInt();
    QCOMPARE(hideSent, hideReports);
    QCOMPARE(sizeSent, sizeReports);
    QCOMPARE(others.size(), 0);
    QCOMPARE(popup.findChild<OVSpinBox *>()->value(), qBound(6, size, 42));
}

QTEST_MAIN(TestFontStyleWidget)
#include "tst_fontstylewidget.moc"
