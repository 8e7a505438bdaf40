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
#include "togglelook.h"
#include "viewkeypad.h"

namespace {

const QString kReferenceDir = QStringLiteral(OV_SCREENSHOT_REFERENCE_DIR);
const QString kModel = QString::fromLatin1(KeySlotFixture::kModel);
const QString kPosition = QString::fromLatin1(KeySlotFixture::kPosition);

// Grabs the widget as it is drawn now and converts the result to RGB32, so every compared image
// has one pixel format whatever format the grab produced.
QImage picture(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// All slots share the one inspector built in initTestCase, and Qt runs the slots in declaration
// order, so the toggle rows run before the reference rows and see the same widgets.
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

// The private home must exist before the language and the keypad page are set up. English is
// forced so the drawn text matches the references. The key gets a text action with Enter on and
// copy-and-paste off, so the panel holds one checked and one unchecked box, and the last check
// confirms the panel was filled from those settings. The fixed 700 x 320 size keeps the grab the
// same size as the reference picture.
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

// Teardown runs in the reverse order of setup: the widgets go first, then the keypad is stopped
// and the profile manager released, and only then is the data folder cleared.
void TestPropertyPanelScreenshot::cleanupTestCase()
{
    m_inspector.reset();
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

// Expects the inspector to already own a FontStyleWidget child. The dialog is asked for only while
// that popup is hidden, so later rows reuse the open popup instead of opening it again.
FontStyleWidget *TestPropertyPanelScreenshot::openTitlePopup()
{
    auto *popup = m_inspector->findChild<FontStyleWidget *>();
    if (!popup->isVisible())
        m_inspector->showTitleStyleDialog();
    return popup;
}

// inPopup chooses the widget the button is looked up under: the title style popup or the inspector
// itself.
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
    // The sample is parented to the widget that holds TextEnter, so it picks up that panel's style
    // sheet. The unique_ptr deletes it when the row ends, so it is gone before the reference
    // pictures are taken.
    if (name == QLatin1String("sampleRadioButton")) {
        sample = std::make_unique<QRadioButton>("Sample", m_inspector->findChild<QCheckBox *>("TextEnter")->parentWidget());
        sample->setObjectName(name);
        sample->adjustSize();
        sample->show();
    }
    // The static_cast gives both branches of the conditional one pointer type.
    QWidget *owner = inPopup ? static_cast<QWidget *>(openTitlePopup()) : m_inspector.get();
    auto *button = owner->findChild<QAbstractButton *>(name);
    QVERIFY(button);
    // An empty answer means the checked and unchecked looks differ; any other text becomes the
    // failure message.
    const QString problem = ToggleLook::problem(button);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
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
    // The reference file name alone decides which widget is grabbed: the popup for a name
    // containing "titlepopup", otherwise the whole inspector.
    const bool popup = reference.contains("titlepopup");
    const QImage shown = picture(popup ? static_cast<QWidget *>(openTitlePopup()) : m_inspector.get());
    // An empty answer means the grab matched the reference file; otherwise its text is the failure
    // message.
    const QString failure = ScreenshotCheck::compareWithReference(
        shown, QDir(kReferenceDir).filePath(reference), "seen-" + reference);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_MAIN(TestPropertyPanelScreenshot)
#include "tst_propertypanelscreenshot.moc"
