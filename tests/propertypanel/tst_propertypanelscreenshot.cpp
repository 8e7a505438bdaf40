// The property inspector as a user sees it: the text panel of a key, and
// the title style popup opened over it, each compared with its reference
// picture in the tree (see screenshotcheck.h). Every check box, radio
// button and toggle must look unlike itself once checked.
//
// After an intended change of the inspector, renew the references with
//   ORVANE_RENEW_SCREENSHOT=1 bash scripts/headless-env.sh ctest --test-dir build -R tst_propertypanelscreenshot
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "actioneditors/fontstylewidget.h"
#include "core/ovcoreconfiguration.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslotfixture.h"
#include "profiles/ovprofilemanager.h"
#include "screenshotcheck.h"
#include "testsupport.h"
#include "viewkeypad.h"

namespace {

// The share of its indicator (a toggle's whole face) in which a control
// must differ from itself unchecked: more than a thin mark.
constexpr double kMinStateDifference = 0.25;
// Pixels of an unchecked indicator that must stand out from the background.
constexpr int kMinIndicatorOutline = 30;
const QString kReferenceDir = QStringLiteral(OV_SCREENSHOT_REFERENCE_DIR);
const QString kModel = QString::fromLatin1(KeySlotFixture::kModel);
const QString kPosition = QString::fromLatin1(KeySlotFixture::kPosition);

QImage picture(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The indicator of a check box or radio button; a toggle's whole face.
QRect indicatorOf(QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    if (qobject_cast<QCheckBox *>(button))
        return button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button);
    if (qobject_cast<QRadioButton *>(button))
        return button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    return button->rect();
}

// Pixels of `area` unlike `background`.
int pixelsUnlike(const QImage &image, const QRect &area, QRgb background)
{
    QImage plain(area.size(), QImage::Format_RGB32);
    plain.fill(background);
    return ScreenshotCheck::differingPixels(image.copy(area), plain);
}

} // namespace

class TestPropertyPanelScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void checkedLooksUnlikeUnchecked_data();
    void checkedLooksUnlikeUnchecked();
    void inspectorLooksAsTheReference_data();
    void inspectorLooksAsTheReference();

private:
    FontStyleWidget *openTitlePopup();

    ViewKeypad m_keypad;
    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    std::unique_ptr<OVPropertyInspectorWidget> m_inspector;
    ProfileData m_page;
};

void TestPropertyPanelScreenshot::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
    QVERIFY(ViewPages::stage(m_keypad, m_view, m_page, kModel));
    m_inspector = std::make_unique<OVPropertyInspectorWidget>(nullptr);
    OVActionCanvasLabel *key = ViewPages::slotAt(*m_view, kPosition);
    QVERIFY(key);
    const QJsonObject settings{{"pastedText", "Hello"}, {"isSendingEnter", true}, {"useCopyAndPaste", false}};
    key->setActionData(KeySlotFixture::pluginAction(OVBuiltInActions::kText, QString(), settings));
    m_inspector->showActionPropertyInspectorWidget(key);
    m_inspector->resize(700, 320);
    m_inspector->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_inspector.get()));
    QVERIFY(m_inspector->findChild<QCheckBox *>("TextEnter")->isChecked());
}

void TestPropertyPanelScreenshot::cleanupTestCase()
{
    m_inspector.reset();
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

FontStyleWidget *TestPropertyPanelScreenshot::openTitlePopup()
{
    auto *popup = m_inspector->findChild<FontStyleWidget *>();
    if (!popup->isVisible())
        m_inspector->showTitleStyleDialog();
    return popup;
}

void TestPropertyPanelScreenshot::checkedLooksUnlikeUnchecked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inPopup");
    QTest::newRow("text panel: Enter") << "TextEnter" << false;
    QTest::newRow("text panel: copy and paste") << "UseCopyAndPaste" << false;
    QTest::newRow("radio button") << "sampleRadioButton" << false;
    QTest::newRow("title popup: hide title") << "hideTitleCheckBox" << true;
    QTest::newRow("title popup: bottom") << "bottomPositionButton" << true;
    QTest::newRow("title popup: middle") << "middlePositionButton" << true;
    QTest::newRow("title popup: top") << "topPositionButton" << true;
    QTest::newRow("title popup: bold") << "boldButton" << true;
    QTest::newRow("title popup: italic") << "italicButton" << true;
    QTest::newRow("title popup: underline") << "underlineButton" << true;
}

void TestPropertyPanelScreenshot::checkedLooksUnlikeUnchecked()
{
    QFETCH(QString, name);
    QFETCH(bool, inPopup);
    // No radio button of the inspector is on the text panel: one placed
    // there takes the same style sheet.
    std::unique_ptr<QRadioButton> sample;
    if (name == QLatin1String("sampleRadioButton")) {
        sample = std::make_unique<QRadioButton>("Sample", m_inspector->findChild<QCheckBox *>("TextEnter")->parentWidget());
        sample->setObjectName(name);
        sample->adjustSize();
        sample->show();
    }
    QWidget *owner = inPopup ? static_cast<QWidget *>(openTitlePopup()) : m_inspector.get();
    auto *button = owner->findChild<QAbstractButton *>(name);
    QVERIFY(button);
    // The checked one of an exclusive set cannot be unchecked otherwise.
    QButtonGroup *group = button->group();
    if (group)
        group->setExclusive(false);
    const bool autoExclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    const bool wasChecked = button->isChecked();
    const QSignalBlocker quiet(button);
    button->setChecked(false);
    const QImage unchecked = picture(button);
    button->setChecked(true);
    const QImage checked = picture(button);
    button->setChecked(wasChecked);
    button->setAutoExclusive(autoExclusive);
    if (group)
        group->setExclusive(true);

    const QRect indicator = indicatorOf(button);
    QVERIFY(!indicator.isEmpty());
    const int differing = ScreenshotCheck::differingPixels(unchecked.copy(indicator), checked.copy(indicator));
    const int needed = int(kMinStateDifference * indicator.width() * indicator.height());
    QVERIFY2(differing >= needed, qPrintable(QStringLiteral("checked and unchecked differ in %1 of %2 x %3 pixels")
                                                 .arg(differing).arg(indicator.width()).arg(indicator.height())));
    if (indicator == button->rect())
        return;
    // An unchecked box or circle is drawn too, not left to the background.
    const QRgb background = unchecked.pixel(unchecked.width() - 1, unchecked.height() - 1);
    const int outline = pixelsUnlike(unchecked, indicator, background);
    QVERIFY2(outline >= kMinIndicatorOutline,
             qPrintable(QStringLiteral("the unchecked indicator shows in %1 pixels").arg(outline)));
}

void TestPropertyPanelScreenshot::inspectorLooksAsTheReference_data()
{
    QTest::addColumn<QString>("reference");
    QTest::newRow("text panel") << "propertypanel-textpanel.png";
    QTest::newRow("title style popup") << "propertypanel-titlepopup.png";
}

void TestPropertyPanelScreenshot::inspectorLooksAsTheReference()
{
    QFETCH(QString, reference);
    const bool popup = reference.contains("titlepopup");
    const QImage shown = picture(popup ? static_cast<QWidget *>(openTitlePopup()) : m_inspector.get());
    const QString failure = ScreenshotCheck::compareWithReference(
        shown, QDir(kReferenceDir).filePath(reference), "seen-" + reference);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_MAIN(TestPropertyPanelScreenshot)
#include "tst_propertypanelscreenshot.moc"
