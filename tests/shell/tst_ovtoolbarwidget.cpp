// The toolbar: its layout by current device and edition, which buttons the
// edition shows, what a click asks for, and the forum page it opens.
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include "OVCommon/src/language/languageutilities.h"
#include "core/ovcoreconfiguration.h"
#include "shell/ovtoolbarwidget.h"
#include "testsupport.h"
#include "urlrecorder.h"
#include "OVCommon/src/utilities.h"

#include <memory>

// The build id and the current device are global settings; a test sets them before it builds a
// toolbar, and cleanup undoes them.
class TestOVToolbarWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void layoutByDeviceAndEdition_data();
    void layoutByDeviceAndEdition();
    void compactLabelGoesWithItsToolbar();
    void buttonsOfEdition_data();
    void buttonsOfEdition();
    void clicksAskForTheirWindow_data();
    void clicksAskForTheirWindow();
    void forumLanguage_data();
    void forumLanguage();
    void forumAddressIsASetting();
    void forumClickOpensTheForum();
};

void TestOVToolbarWidget::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities::instance(nullptr)->initLanguage("Common");
    LanguageUtilities::instance(nullptr)->setLanguageString("en");
}

void TestOVToolbarWidget::cleanup()
{
    // Runs after every data row: it passes an empty build id to the override and removes the
    // config file, so a saved device, language or forum address does not reach the next row.
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
    QFile::remove(Utilities::getOrvaneConfigFilePath());
}

void TestOVToolbarWidget::layoutByDeviceAndEdition_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QString>("background");

    // The background colour follows the edition, while the "L6202L" device alone switches to the
    // compact layout and still keeps its edition's colour.
    QTest::newRow("Cadmira") << "Cadmira_Zizi" << "TamblinDidaVur" << false << "#2C0332";
    QTest::newRow("KRAVON_DECK") << "KRAVON_DECK" << "GW340" << false << "#323338";
    QTest::newRow("other edition") << "ORVANE" << "Orvane[Q51]" << false << "#2D2D2D";
    QTest::newRow("L6202L, any edition") << "Cadmira_Zizi" << "L6202L" << true << "#2C0332";
}

void TestOVToolbarWidget::layoutByDeviceAndEdition()
{
    QFETCH(QString, buildId);
    QFETCH(QString, device);
    QFETCH(bool, compact);
    QFETCH(QString, background);
    // Both are set before construction, and the test checks the layout straight after
    // construction, with nothing reapplied.
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    Utilities::saveCurrentDevice(device);

    OVToolbarWidget toolbar(nullptr);
    // The colour only has to appear somewhere in the style sheet.
    QVERIFY(toolbar.styleSheet().contains(background));
    QVERIFY(toolbar.settingButton());
    QCOMPARE(toolbar.settingButton()->toolTip(), "Setting");
    if (compact) {
        QCOMPARE(toolbar.height(), 100);
        QCOMPARE(toolbar.settingButton()->size(), QSize(20, 20));
        QVERIFY(!toolbar.forumButton() && !toolbar.storeButton() && !toolbar.tutorialsButton());
        // GetConnectTitle is static, so it reports the label of whichever compact toolbar exists;
        // it must be set in the compact row and null in all other rows.
        QVERIFY(OVToolbarWidget::GetConnectTitle());
        QCOMPARE(OVToolbarWidget::GetConnectTitle()->text(), QString("设备连接状态:"));
        // Buttons the layout lacks are left alone.
        toolbar.setForumButtonHidden(false);
        // The row passes only if these setters tolerate the null buttons of the compact layout.
        toolbar.setStoreButtonHidden(false);
        toolbar.setTutorialsButtonHidden(false);
    } else {
        QCOMPARE(toolbar.height(), 50);
        QCOMPARE(toolbar.forumButton()->toolTip(), "Forum");
        QCOMPARE(toolbar.storeButton()->toolTip(), "Store");
        QCOMPARE(toolbar.tutorialsButton()->toolTip(), "Tutorials");
        for (QPushButton *button : {toolbar.forumButton(), toolbar.storeButton(),
                                    toolbar.tutorialsButton(), toolbar.settingButton()}) {
            // All four buttons are 32x32 and each has an icon in the full layout, whereas the
            // compact setting button is 20x20.
            QCOMPARE(button->size(), QSize(32, 32));
            QVERIFY(!button->icon().isNull());
        }
        QVERIFY(!OVToolbarWidget::GetConnectTitle());
    }
    // The box of the compact panel is painted whatever the layout.
    toolbar.resize(800, toolbar.height());
    // grab() runs the paint code into a pixmap at 800 pixels wide, so the painting of both layouts
    // is exercised.
    QVERIFY(!toolbar.grab().isNull());
}

void TestOVToolbarWidget::compactLabelGoesWithItsToolbar()
{
    // The build id is not overridden, so only the device decides the compact layout here.
    Utilities::saveCurrentDevice("L6202L");
    auto toolbar = std::make_unique<OVToolbarWidget>(nullptr);
    QVERIFY(OVToolbarWidget::GetConnectTitle());
    // Destroying the toolbar must clear the static label pointer, or GetConnectTitle would still
    // return a label that has been deleted.
    toolbar.reset();
    QVERIFY(!OVToolbarWidget::GetConnectTitle());
}

void TestOVToolbarWidget::buttonsOfEdition_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("startHidden");
    QTest::addColumn<bool>("forumHidden");
    QTest::addColumn<bool>("tutorialsHidden");

    // These editions hide both forum and tutorials even when the buttons start visible.
    for (const char *edition : {"Pelquin-VT619", "Pelquin-LM004", "Pelquin-Kindrel",
                                "Pelquin-StreamArdel", "QUORL", "QUORL_zh_CN", "QUORL_ru",
                                "WZR-ONE", "Cadmira"})
        QTest::newRow(edition) << edition << false << true << true;
    // These editions start hidden, keep the forum hidden and show tutorials.
    for (const char *edition : {"KRAVON_DECK", "PLENTOR", "BRUNAX", "DORNIS"})
        QTest::newRow(edition) << edition << true << true << false;
    QTest::newRow("L6202L keeps what it has") << "L6202L" << true << true << true;
    QTest::newRow("other edition shows both") << "Nevric" << true << false << false;
    // "cadmira" behaves like an unknown edition while "Cadmira" hides both buttons, so the edition
    // names are matched case-sensitively.
    QTest::newRow("case counts") << "cadmira" << true << false << false;
}

void TestOVToolbarWidget::buttonsOfEdition()
{
    QFETCH(QString, edition);
    QFETCH(bool, startHidden);
    QFETCH(bool, forumHidden);
    QFETCH(bool, tutorialsHidden);
    OVToolbarWidget toolbar(nullptr);
    // The starting state is set first, so each row shows whether setButtonsForEdition changes a
    // button or leaves it as it was.
    toolbar.setForumButtonHidden(startHidden);
    toolbar.setTutorialsButtonHidden(startHidden);

    toolbar.setButtonsForEdition(edition);
    QCOMPARE(toolbar.forumButton()->isHidden(), forumHidden);
    QCOMPARE(toolbar.tutorialsButton()->isHidden(), tutorialsHidden);
    // Store and setting stay visible for every edition.
    QVERIFY(!toolbar.storeButton()->isHidden());
    QVERIFY(!toolbar.settingButton()->isHidden());
}

void TestOVToolbarWidget::clicksAskForTheirWindow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("storePage");
    QTest::addColumn<int>("settings");

    QTest::newRow("store") << "store" << "discover" << 0;
    QTest::newRow("tutorials") << "tutorials" << "tutorials" << 0;
    // The settings row expects no store emission and one settings emission; the other rows expect
    // a store emission carrying their page name.
    QTest::newRow("settings") << "settings" << "" << 1;
}

void TestOVToolbarWidget::clicksAskForTheirWindow()
{
    QFETCH(QString, button);
    QFETCH(QString, storePage);
    QFETCH(int, settings);
    OVToolbarWidget toolbar(nullptr);
    QSignalSpy store(&toolbar, &OVToolbarWidget::sigShowOrvaneStoreInterface);
    QSignalSpy setting(&toolbar, &OVToolbarWidget::sigShowOrvaneSettingInterface);
    toolbar.show();
    // The click is sent only once the window is exposed, so it reaches a shown widget.
    QVERIFY(QTest::qWaitForWindowExposed(&toolbar));

    // Any name other than "store" or "tutorials" selects the setting button.
    QPushButton *clicked = button == "store"       ? toolbar.storeButton()
                           : button == "tutorials" ? toolbar.tutorialsButton()
                                                   : toolbar.settingButton();
    QTest::mouseClick(clicked, Qt::LeftButton);
    QCOMPARE(TestSupport::firstArguments(store),
             storePage.isEmpty() ? QStringList() : QStringList{storePage});
    QCOMPARE(setting.count(), settings);
}

void TestOVToolbarWidget::forumLanguage_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("lang");

    // Index 0 depends on the edition ("ar", "en", "ko" or "zh" in these rows), while the other
    // indexes appear with fixed codes, e.g. 6 gives "fr".
    QTest::newRow("0, Merivah") << 0 << "Merivah" << "ar";
    QTest::newRow("0, PLENTOR") << 0 << "PLENTOR" << "en";
    QTest::newRow("0, WZR-ONE") << 0 << "WZR-ONE" << "en";
    QTest::newRow("0, KRAVON_DECK") << 0 << "KRAVON_DECK" << "ko";
    QTest::newRow("0, other") << 0 << "Nevric" << "zh";
    QTest::newRow("2") << 2 << "Merivah" << "pt";
    QTest::newRow("3, Merivah") << 3 << "Merivah" << "en";
    QTest::newRow("5") << 5 << "Nevric" << "de";
    QTest::newRow("6") << 6 << "Nevric" << "fr";
    QTest::newRow("7") << 7 << "KRAVON_DECK" << "ja";
    QTest::newRow("1") << 1 << "Nevric" << "en";
}

void TestOVToolbarWidget::forumLanguage()
{
    QFETCH(int, index);
    QFETCH(QString, edition);
    QFETCH(QString, lang);
    const QUrl url(OVToolbarWidget::forumPageUrl(index, edition));
    // The default address must be on a ".invalid" host and carry exactly one "lang" item.
    QVERIFY(url.host().endsWith(".invalid"));
    QCOMPARE(QUrlQuery(url).allQueryItemValues("lang"), QStringList{lang});
}

void TestOVToolbarWidget::forumAddressIsASetting()
{
    {
        // The scope ends the QSettings object so its value is on disk before forumPageUrl reads
        // the file.
        QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
        settings.setValue(OVToolbarWidget::kForumUrlKey, "https://talk.example.test/board?lang=xx&t=1");
    }
    const QUrl url(OVToolbarWidget::forumPageUrl(6, "Nevric"));
    QCOMPARE(url.host(), QString("talk.example.test"));
    QCOMPARE(url.path(), QString("/board"));
    // The saved "lang=xx" is replaced by the index's "fr" and not duplicated, while the other item
    // "t=1" is kept.
    QCOMPARE(QUrlQuery(url).allQueryItemValues("lang"), QStringList{"fr"});
    QCOMPARE(QUrlQuery(url).queryItemValue("t"), QString("1"));
}

void TestOVToolbarWidget::forumClickOpensTheForum()
{
    // This build id with saved language 0 is expected to give "ar", the same result forumLanguage
    // gives for index 0 with "Merivah".
    OVCoreConfiguration::overrideBuildIdForTesting("ORVANE_Merivah");
    Utilities::saveLanguage(0);
    UrlRecorder recorder;
    // The https scheme is routed to the recorder's "open" slot so no browser starts; the handler
    // is removed once the URL has arrived.
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    OVToolbarWidget toolbar(nullptr);
    toolbar.forumButton()->click();
    // The wait of up to 5 seconds allows the URL to be delivered after the click returns.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.urls().size(), 1, 5000);
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(QUrlQuery(recorder.urls().first()).queryItemValue("lang"), QString("ar"));
}

QTEST_MAIN(TestOVToolbarWidget)
#include "tst_ovtoolbarwidget.moc"
