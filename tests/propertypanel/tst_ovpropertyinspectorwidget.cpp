// The property inspector on real key slots: a device view showing a page
// of the profile store, its device a headless virtual keypad (the key
// images it receives), and the real test plugin (tests/ovlibrary/testplugin)
// run by the plugin manager, recording what it is told.
#include <QCheckBox>
#include <QDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include "actioneditors/fontstylewidget.h"
#include "ovlibrary/system/hook.h"
#include "keyslotfixture.h"
#include "OVCommon/src/language/languageutilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "propertypanel/ovactionpropertyinspectorlabel.h"
#include "keyslot/ovactionquestiondialog.h"
#include "core/ovcoreconfiguration.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "testpluginrun.h"
#include "testsupport.h"
#include "viewkeypad.h"

using TestPluginRun::eventsOf;

namespace {

// Tests the property inspector widget against real key slots, one Qt Test slot per behaviour,
// several of them data-driven through a matching _data slot. initTestCase runs once: it sets up a
// private home and English strings, starts the test plugin from pluginManifest() and writes its
// two page files, all of which live for the whole run. init builds a fresh keypad, view, page and
// inspector for each test, and cleanup tears them down again. showKey puts an action on the slot
// at kPosition and shows it in the inspector. It then empties the keypad's image record and the
// plugin's message record, so each check counts only what the step under test caused.
constexpr int kWait = 10000;
const QString kModel = QString::fromLatin1(KeySlotFixture::kModel);
// This one string names the slot in the view (ViewPages::slotAt) and is also the key of that
// slot's entry under "Actions" in the saved page manifest, which is where savedStates and
// mouseKeyGetsEventAndButtonSaved read it.
const QString kPosition = QString::fromLatin1(KeySlotFixture::kPosition);
const QString kTitled = QStringLiteral("com.example.inspector.titled");
const QString kUntitled = QStringLiteral("com.example.inspector.untitled");
const QString kUpperPage = QStringLiteral("com.example.inspector.upper");
// Multi-action uuid: the include panel counts its Actions entries, so the three entries that
// dispatchShowsOnePanel gives every row show up as "3 Items" only in the routine row.
const QString kRoutine = QStringLiteral("com.nevric.orvane.multiactions.routine");
// Action id of the key under test; frameSlotsWithoutAKeyDoNothing gives the second key on the page
// its own id.
const QString kActionId = QStringLiteral("1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809");

// kTitled names no page of its own and so takes the plugin's; kUpperPage
// names one ending in upper-case ".HTML"; kUntitled refuses user titles.
QJsonObject pluginManifest()
{
    // The top-level Category is what the inspector shows as "Inspected:" for these actions, and
    // the top-level PropertyInspectorPath is the page webBranchPicksThePage expects for kTitled.
    return QJsonObject{
        {"Name", "inspector"},
        {"Version", "1.0"},
        {"CodePath", "testplugin"},
        {"Category", "Inspected"},
        {"PropertyInspectorPath", "pi/main.html"},
        {"Actions", QJsonArray{QJsonObject{{"UUID", kTitled}, {"Name", "Titled"}},
                               QJsonObject{{"UUID", kUpperPage}, {"Name", "Upper"},
                                           {"PropertyInspectorPath", "pi/upper.HTML"}},
                               QJsonObject{{"UUID", kUntitled}, {"Name", "Untitled"},
                                           {"UserTitleEnabled", false}}}}};
}

// Builds count equal states, each a copy of extra with Image emptied and Title set;
// statesTitled("Ab", 3) is three {Image: "", Title: "Ab"} objects. Tests use it both to make
// actions and to state the exact JSON expected in the saved page.
QJsonArray statesTitled(const QString &title, int count, const QJsonObject &extra = {})
{
    QJsonArray states;
    for (int i = 0; i < count; ++i) {
        // A fresh copy per state; the Image and Title inserted next override any keys of the same
        // name in extra.
        QJsonObject state = extra;
        state.insert("Image", "");
        state.insert("Title", title);
        states.append(state);
    }
    return states;
}

// Default of three states titled "A" is why most tests expect "A" in the title edit and three
// saved states after an edit.
ActionData actionOf(const QString &uuid, const QJsonArray &states = statesTitled("A", 3))
{
    ActionData action = KeySlotFixture::pluginAction(uuid, kActionId);
    action.States = states;
    return action;
}

} // namespace

// Test class: members hold the per-test view, keypad, page and inspector, which init creates and
// cleanup destroys, plus the plugin folder kept for the whole run.
class TestOVPropertyInspector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void newInspectorShowsOnlyTheSelectHint_data();
    void newInspectorShowsOnlyTheSelectHint();
    void hintsClearTheShownKeysContext_data();
    void hintsClearTheShownKeysContext();
    void frameSlotsWithoutAKeyDoNothing();
    void keySlotDestroyedWhileShown();
    void passwordEyeRevealsWhileHovered();
    void typedTitleReachesEveryStatePluginAndKeypad();
    void typedTitleForAMultiActionItem();
    void fastTypingSendsAtMostEvery50ms();
    void stylePopupShowsStateZero_data();
    void stylePopupShowsStateZero();
    void styleChangesOnAKeyWithDisabledTitle();
    void stylePopupClampsAStoredSize();
    void dispatchShowsOnePanel_data();
    void dispatchShowsOnePanel();
    void mouseKeyGetsEventAndButtonSaved();
    void removedPluginShowsCustom();
    void webBranchPicksThePage_data();
    void webBranchPicksThePage();
    void missingManifestIsLogged();

private:
    // The key at kPosition holding `action`, shown in the inspector.
    OVActionCanvasLabel *showKey(const ActionData &action);
    // Key images the keypad received for `key` since the last call.
    int keyImages(const OVActionCanvasLabel *key);
    // Plugin messages recorded for kTitled since the previous call; init, cleanup and showKey call
    // it only to discard that record, so a later check sees just the step under test.
    QJsonArray received() { return TestPluginRun::received(kTitled, kWait); }
    QJsonArray savedStates() const;
    // The inspector's first QTextEdit is its title field; every title test types into it.
    QTextEdit *titleEdit() const { return m_inspector->findChild<QTextEdit *>(); }
    QWidget *child(const QString &name) const { return m_inspector->findChild<QWidget *>(name); }
    QString visiblePanel() const;

    // Temporary folder under which TestPluginRun::start installs the plugin; it lives as long as
    // the test object.
    QTemporaryDir m_dir;
    // The installed plugin's folder; empty means the start failed. The page files and
    // manifest.json the tests write or rename are in it.
    QString m_pluginFolder;
    // Headless keypad whose received commands keyImages reads through settle().
    ViewKeypad m_keypad;
    // Owned here so keySlotDestroyedWhileShown can delete the view, and with it every key slot,
    // while the inspector still shows one.
    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    std::unique_ptr<OVPropertyInspectorWidget> m_inspector;
    // Page staged by ViewPages::stage; its profilePath is the manifest file the saved-state checks
    // read from disk.
    ProfileData m_page;
};

// Runs once before all tests; the English language string matters because
// newInspectorShowsOnlyTheSelectHint compares the hint's English text.
void TestOVPropertyInspector::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY(m_dir.isValid());
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
    // Starts the test plugin with pluginManifest() under m_dir and returns the installed folder,
    // or an empty string, which the next check rejects.
    m_pluginFolder = TestPluginRun::start(m_dir.path(), "inspector.ovPlugin", OV_TEST_PLUGIN,
                                          pluginManifest(), kWait);
    QVERIFY(!m_pluginFolder.isEmpty());
    // Both pages must exist on disk: main.html is the plugin-level page expected for kTitled, and
    // upper.HTML is kUpperPage's own page, which webBranchPicksThePage expects to yield no URL.
    QVERIFY(TestSupport::writeBytes(m_pluginFolder + "/pi/main.html", "<html></html>"));
    QVERIFY(TestSupport::writeBytes(m_pluginFolder + "/pi/upper.HTML", "<html></html>"));
}

// Releases the two plugin singletons once all tests have run.
void TestOVPropertyInspector::cleanupTestCase()
{
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestOVPropertyInspector::init()
{
    // newInspectorShowsOnlyTheSelectHint sets a build id per row, so init and cleanup both call
    // this override again before the next inspector is built.
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
    // Stages a page of the kModel device: it fills the keypad, the view and m_page, and fails the
    // test if staging fails.
    QVERIFY(ViewPages::stage(m_keypad, m_view, m_page, kModel));
    m_inspector = std::make_unique<OVPropertyInspectorWidget>(nullptr);
    // Discards plugin messages left over from staging or from the previous test.
    received();
}

// Tears down in the reverse order of init: the inspector before the view whose slot it may show,
// then the keypad, then the profile store and data folder, so the next init stages an empty page.
void TestOVPropertyInspector::cleanup()
{
    m_inspector.reset();
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
    received();
}

// Returns nullptr when the view has no slot at kPosition. Otherwise it sets the action, shows the
// key and discards the key images and plugin messages that showing caused, so a later
// keyImages(key) of 1 means one new send.
OVActionCanvasLabel *TestOVPropertyInspector::showKey(const ActionData &action)
{
    OVActionCanvasLabel *key = ViewPages::slotAt(*m_view, kPosition);
    if (!key)
        return nullptr;
    key->setActionData(action);
    m_inspector->showActionPropertyInspectorWidget(key);
    keyImages(key);
    received();
    return key;
}

// The trailing space in the prefix keeps location 1 from also matching commands for location 10 or
// 12.
int TestOVPropertyInspector::keyImages(const OVActionCanvasLabel *key)
{
    const QString prefix = "KEY_IMAGE " + QString::number(key->getLocation()) + " ";
    int count = 0;
    // settle() returns the keypad's commands received since the last call, so each call counts
    // only new images.
    for (const QString &command : m_keypad.settle(m_view->getCurrentDevice()))
        count += command.startsWith(prefix) ? 1 : 0;
    return count;
}

// Reads the page manifest from disk, not the in-memory key, so a passing check proves the edit was
// saved; any missing level yields an empty array.
QJsonArray TestOVPropertyInspector::savedStates() const
{
    return TestSupport::readManifest(m_page.profilePath)
        .value("Actions").toObject().value(kPosition).toObject().value("States").toArray();
}

// Names of the listed panels visible within the inspector, joined by commas in list order, or an
// empty string when none is. isVisibleTo makes the result independent of whether the inspector
// window itself is shown.
QString TestOVPropertyInspector::visiblePanel() const
{
    QStringList shown;
    const QStringList panels{"includePanel",  "scenePanel",      "pagePanel",
                             "brightnessPanel", "webSitePanel",  "hotkeyPanel",
                             "openPanel",     "textPanel",       "passwordPanel",
                             "mouseEventPanel", "soundboardPanel", "touchBarPanel",
                             "multiActionDelayPanel", "networkPanel"};
    for (const QString &name : panels) {
        if (child(name)->isVisibleTo(m_inspector.get()))
            shown.append(name);
    }
    return shown.join(',');
}

// One row per build id: the stylesheet resource expected for it and three colours read back from
// the rendered widgets.
void TestOVPropertyInspector::newInspectorShowsOnlyTheSelectHint_data()
{
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("separator");
    QTest::newRow("Cadmira") << "Cadmira_Zizi" << ":/qss/PropertyInspectorWidget_Cadmira.qss"
                             << QColor("#000000") << QColor(255, 255, 255) << QColor("#883792");
    QTest::newRow("KRAVON_DECK") << "KRAVON_DECK" << ":/qss/PropertyInspectorWidget_KRAVON_DECK.qss"
                                 << QColor("#2C2D31") << QColor(230, 230, 230)
                                 << QColor(71, 71, 71);
    // Any build id other than the two above is expected to get the default sheet.
    QTest::newRow("other") << "ORVANE" << ":/qss/PropertyInspectorWidget.qss" << QColor("#2D2D2D")
                           << QColor(230, 230, 230) << QColor(71, 71, 71);
}

void TestOVPropertyInspector::newInspectorShowsOnlyTheSelectHint()
{
    QFETCH(QString, buildId);
    QFETCH(QString, resource);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QFETCH(QColor, separator);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    // Built after the override so the build id is in effect while the inspector is constructed.
    OVPropertyInspectorWidget inspector(nullptr);
    inspector.resize(600, 288);
    // Shown and exposed so grab() renders real pixels for the colour checks.
    inspector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inspector));

    QFile sheet(resource);
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    QFile checkBoxes(QStringLiteral(":/qss/QCheckBox.qss"));
    QVERIFY(checkBoxes.open(QIODevice::ReadOnly));
    // The expected sheet is the build's sheet with the shared check-box sheet appended, byte for
    // byte.
    QCOMPARE(inspector.styleSheet(), QString::fromUtf8(sheet.readAll() + checkBoxes.readAll()));
    QList<QLabel *> shown;
    // Direct children only, so labels inside the hidden panels and frames are not counted.
    for (QLabel *label : inspector.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->isVisible())
            shown.append(label);
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first()->text(), QString("Select The Key Whose Action You Want To Configure."));
    QCOMPARE(inspector.getActionPropertyInspectorLabel()->getActionCanvasLabel(), nullptr);
    QVERIFY(!inspector.getActionPropertyInspectorLabel()->isVisible());

    const QImage hint = shown.first()->grab().toImage();
    // Pixel (1,1) lies just inside the hint label and samples the background the sheet paints.
    QCOMPARE(hint.pixelColor(1, 1), background);
    QCOMPARE(shown.first()->palette().color(QPalette::WindowText), text);
    QLabel *line = inspector.findChild<QLabel *>("lineLabel");
    QCOMPARE(line->grab().toImage().pixelColor(0, 0), separator);
}

// addHint picks the "add" hint over the "select" hint. The select hint clears the key's context
// only when the key had click styles, while the add hint always clears it and keeps the click
// style.
void TestOVPropertyInspector::hintsClearTheShownKeysContext_data()
{
    QTest::addColumn<bool>("addHint");
    QTest::addColumn<bool>("clickedStyle");
    QTest::addColumn<bool>("contextCleared");
    QTest::addColumn<bool>("clickedAfter");
    QTest::newRow("select, normal style") << false << false << false << false;
    QTest::newRow("select, clicked style") << false << true << true << false;
    QTest::newRow("add, normal style") << true << false << true << false;
    QTest::newRow("add, clicked style") << true << true << true << true;
}

void TestOVPropertyInspector::hintsClearTheShownKeysContext()
{
    QFETCH(bool, addHint);
    QFETCH(bool, clickedStyle);
    QFETCH(bool, contextCleared);
    QFETCH(bool, clickedAfter);
    OVActionCanvasLabel *key = showKey(actionOf(kTitled));
    QVERIFY(key);
    // Gives the key a context, so clearing it can be observed below.
    key->setPropertyInspectorContext("page-context");
    if (clickedStyle)
        key->changeToClickStyles();

    if (addHint)
        m_inspector->showAddActionTipsWidget();
    else
        m_inspector->showSelectActionTipsWidget();

    QCOMPARE(key->getPropertyInspectorContext().isEmpty(), contextCleared);
    QCOMPARE(key->isOnClickStyles(), clickedAfter);
    // Either hint leaves the inspector without a key and without a page URL.
    QCOMPARE(m_inspector->getActionPropertyInspectorLabel()->getActionCanvasLabel(), nullptr);
    QVERIFY(m_inspector->currentPropertyInspectorUrl().isEmpty());
}

void TestOVPropertyInspector::frameSlotsWithoutAKeyDoNothing()
{
    OVActionCanvasLabel *key = showKey(actionOf(kTitled));
    QVERIFY(key);
    const QPixmap shown = m_inspector->getActionPropertyInspectorLabel()->pixmap();
    QSignalSpy deletes(key, &OVActionCanvasLabel::sigDeleteThisAction);
    // The responder counts the question dialog without answering it; the scope guard restores the
    // default responder even if a check fails.
    int asked = 0; // the key asks before it deletes; closing the question keeps the action
    OVActionQuestionDialog::setResponder([&asked](QDialog &) { ++asked; });
    const auto answerAgain = qScopeGuard([] { OVActionQuestionDialog::setResponder({}); });
    // Another key's image notice leaves the icon alone; the shown key's is taken.
    OVActionCanvasLabel *other = ViewPages::slotAt(*m_view, "0,0");
    QVERIFY(other && other != key);
    ActionData otherAction = actionOf(kTitled, statesTitled("other", 1));
    otherAction.ActionID = "2b3c4d5e-6f70-8192-a3b4-c5d6e7f8091a";
    other->setActionData(otherAction);
    other->updateThisPixmap();
    received();
    // Only the other key's notice is connected, so an unchanged icon shows that the inspector
    // ignores updates from keys it does not show.
    connect(other, &OVActionCanvasLabel::tryToUpdateChoosingLabelPixmap, m_inspector.get(),
            &OVPropertyInspectorWidget::updatePropertyInspectorActionCanvasLabelPixmap);
    emit other->tryToUpdateChoosingLabelPixmap();
    QCOMPARE(m_inspector->getActionPropertyInspectorLabel()->pixmap().toImage(), shown.toImage());

    // With the key shown, delete asks the question once and the key emits its delete signal once.
    qobject_cast<QPushButton *>(child("deleteActionButton"))->click();
    QCOMPARE(deletes.size(), 1);
    QCOMPARE(asked, 1);

    // From here on the inspector has no key, and none of the actions below may reach the earlier
    // key, the keypad or the plugin.
    m_inspector->showSelectActionTipsWidget();
    m_inspector->getActionPropertyInspectorLabel()->changeToClickStyles();
    qobject_cast<QPushButton *>(child("deleteActionButton"))->click();
    m_inspector->closePluginInstallerWindows();
    // Typed title text has no key to go to, so the key keeps its title "A" and no image is sent.
    titleEdit()->setPlainText("ignored");
    QTest::mouseClick(m_inspector.get(), Qt::LeftButton);
    QCOMPARE(deletes.size(), 1);
    QCOMPARE(key->getActionUUID(), kTitled);
    QVERIFY(!m_inspector->getActionPropertyInspectorLabel()->isOnClickStyles());
    QCOMPARE(key->getTitle(0), QString("A"));
    QCOMPARE(keyImages(key), 0);
    QCOMPARE(received(), QJsonArray());
}

// A page change or a device going away deletes the key slots; the
// inspector must not reach the shown one afterwards.
void TestOVPropertyInspector::keySlotDestroyedWhileShown()
{
    QVERIFY(showKey(actionOf(kTitled)));
    // Deleting the view deletes every key slot, and the icon must drop its pointer to the shown
    // one at once.
    m_view.reset();
    OVActionPropertyInspectorLabel *icon = m_inspector->getActionPropertyInspectorLabel();
    QVERIFY(!icon->getActionCanvasLabel());

    // Each of these calls would reach the deleted key if the pointer lingered; the test passes
    // when none of them crashes and the pointer stays null.
    QTest::keyClick(titleEdit(), Qt::Key_X);
    m_inspector->clickedBoldButton(true);
    m_inspector->showTitleStyleDialog();
    qobject_cast<QPushButton *>(child("deleteActionButton"))->click();
    m_inspector->showAddActionTipsWidget();
    m_inspector->showSelectActionTipsWidget();
    // A null key is accepted as well.
    m_inspector->showActionPropertyInspectorWidget(nullptr);
    QVERIFY(!icon->getActionCanvasLabel());
}

void TestOVPropertyInspector::passwordEyeRevealsWhileHovered()
{
    QLineEdit *password = child("passwordframe")->findChild<QLineEdit *>();
    auto *eye = qobject_cast<QLabel *>(child("passwordEye"));
    QVERIFY(eye);
    // Both the label and its pixmap are 24 by 24, the same size as the eye image in the resource
    // checked next.
    QCOMPARE(eye->size(), QSize(24, 24));
    QCOMPARE(eye->pixmap().size(), QSize(24, 24));
    const QImage shown = eye->pixmap().toImage();
    QCOMPARE(shown, QPixmap(":/images/password_show.png").toImage());
    QVERIFY(shown.pixelColor(12, 12).alpha() > 200); // the pupil
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    // Hovering reveals the password as plain text and leaving hides it again; no click is
    // involved.
    QCoreApplication::sendEvent(eye, &enter);
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QCoreApplication::sendEvent(eye, &leave);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
}

void TestOVPropertyInspector::typedTitleReachesEveryStatePluginAndKeypad()
{
    OVActionCanvasLabel *key = showKey(actionOf(kTitled));
    QVERIFY(key);
    QCOMPARE(titleEdit()->toPlainText(), QString("A"));
    // Moves the cursor to the end so the typed "b" appends and gives "Ab".
    titleEdit()->moveCursor(QTextCursor::End);

    QTest::keyClicks(titleEdit(), "b");
    // One keystroke updates all three states, not just the current one.
    QCOMPARE(savedStates(), statesTitled("Ab", 3));
    const QJsonArray told = received();
    QCOMPARE(eventsOf(told), QStringList{"titleParametersDidChange"});
    // The plugin is told once, and its payload carries the whole new title.
    QCOMPARE(told.first().toObject().value("payload").toObject().value("title").toString(),
             QString("Ab"));
    QCOMPARE(keyImages(key), 1);
    // The inspector icon mirrors the key's new image.
    QCOMPARE(m_inspector->getActionPropertyInspectorLabel()->pixmap().toImage(),
             key->pixmap().toImage());

    // The same text again is no change; a change of case is one.
    titleEdit()->setPlainText("Ab");
    QCOMPARE(received(), QJsonArray());
    QCOMPARE(keyImages(key), 0);
    titleEdit()->setPlainText("AB");
    QCOMPARE(eventsOf(received()), QStringList{"titleParametersDidChange"});
    QCOMPARE(keyImages(key), 1);
    // A newline is stored as is in every state.
    titleEdit()->setPlainText("two\nlines");
    QCOMPARE(savedStates(), statesTitled("two\nlines", 3));
}

void TestOVPropertyInspector::fastTypingSendsAtMostEvery50ms()
{
    OVActionCanvasLabel *key = showKey(actionOf(kTitled));
    QVERIFY(key);
    titleEdit()->moveCursor(QTextCursor::End);
    // Twenty keystrokes, enough to go over the 50 ms send gap on ordinary timing.
    const QString typed = "bcdefghijklmnopqrstu";
    QElapsedTimer clock;
    clock.start();

    QTest::keyClicks(titleEdit(), typed);

    const qint64 typingMs = clock.elapsed();
    // The canvas follows every keystroke.
    QCOMPARE(key->getTitle(0), "A" + typed);
    QCOMPARE(m_inspector->getActionPropertyInspectorLabel()->pixmap().toImage(),
             key->pixmap().toImage());
    // The keypad: the first keystroke at once, then one send per 50 ms gap
    // at most, and the last text.
    const int sends = keyImages(key);
    // Upper bound: the first and the last send plus one per 50 ms of typing; for example, 300 ms
    // of typing allows at most 2 + 6 = 8 sends. The lower bound of 2 requires both the first and
    // the final text to be sent.
    QVERIFY2(sends >= 2 && sends <= 2 + typingMs / 50,
             qPrintable(QStringLiteral("%1 sends in %2 ms").arg(sends).arg(typingMs)));
    // The keypad's last image for the key equals the key's current image data, so the final text
    // reached the keypad.
    QCOMPARE(m_keypad.image(key->getLocation()), key->getThisImageDataStruct().data);
}

void TestOVPropertyInspector::typedTitleForAMultiActionItem()
{
    ActionData routine = actionOf(kRoutine, statesTitled("", 1));
    QJsonObject item{{"UUID", kTitled}, {"ActionID", kActionId},
                     {"States", statesTitled("item", 2)}, {"Settings", QJsonObject()}};
    // Two identical items, so a change reaching the wrong item is visible in the item-0 check.
    routine.Actions = QJsonArray{item, item};
    OVActionCanvasLabel *key = showKey(routine);
    QVERIFY(key);
    const QImage icon = m_inspector->getActionPropertyInspectorLabel()->pixmap().toImage();
    // Sets internal state directly: the multi-action config is open with item 1 chosen, both in
    // the inspector and on the key.
    m_inspector->m_multiActionConfigShown = true;
    m_inspector->m_currentMultiActionItemIndex = 1;
    key->m_currentMultiActionItemIndex = 1;
    QSignalSpy titled(m_inspector.get(), &OVPropertyInspectorWidget::sigMultiActionItemTitleChanged);

    titleEdit()->setPlainText("next");

    QCOMPARE(titled.size(), 1);
    // The signal carries the new text and the item index.
    QCOMPARE(titled.first(), (QVariantList{QString("next"), 1}));
    QCOMPARE(key->getMultiActionItemData(1).value("States").toArray(), statesTitled("next", 2));
    // Item 0 keeps its states.
    QCOMPARE(key->getMultiActionItemData(0).value("States").toArray(), statesTitled("item", 2));
    QCOMPARE(keyImages(key), 0);
    QCOMPARE(m_inspector->getActionPropertyInspectorLabel()->pixmap().toImage(), icon);
    // Editing an item's title sends no key image, leaves the icon unchanged and tells the plugin
    // nothing.
    QCOMPARE(received(), QJsonArray());
}

// ShowTitle false checks the hide box, and a missing ShowTitle leaves it unchecked; an alignment
// other than top, middle or bottom falls back to the middle button.
void TestOVPropertyInspector::stylePopupShowsStateZero_data()
{
    QTest::addColumn<QJsonObject>("state");
    QTest::addColumn<bool>("hideChecked");
    QTest::addColumn<QString>("position");
    QTest::newRow("title hidden, top")
        << QJsonObject{{"ShowTitle", false}, {"TitleAlignment", "top"}} << true << "top";
    QTest::newRow("shown, bottom")
        << QJsonObject{{"ShowTitle", true}, {"TitleAlignment", "bottom"}} << false << "bottom";
    QTest::newRow("middle") << QJsonObject{{"TitleAlignment", "middle"}} << false << "middle";
    QTest::newRow("unknown alignment") << QJsonObject{{"TitleAlignment", "left"}} << false
                                       << "middle";
}

void TestOVPropertyInspector::stylePopupShowsStateZero()
{
    QFETCH(QJsonObject, state);
    QFETCH(bool, hideChecked);
    QFETCH(QString, position);
    QJsonArray states = statesTitled("A", 2, state);
    QJsonObject second = states.at(1).toObject();
    // State 1 gets opposite values, so a popup that read state 1 would fail each row.
    second.insert("TitleAlignment", "top");
    second.insert("ShowTitle", true);
    states.replace(1, second); // only state 0 counts
    QVERIFY(showKey(actionOf(kTitled, states)));

    m_inspector->showTitleStyleDialog();

    auto *popup = m_inspector->findChild<FontStyleWidget *>();
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->findChild<QCheckBox *>("hideTitleCheckBox")->isChecked(), hideChecked);
    QVERIFY(popup->findChild<QPushButton *>(position + "PositionButton")->isChecked());
    // The popup opens at a fixed 300 by 150.
    QCOMPARE(popup->size(), QSize(300, 150));
}

void TestOVPropertyInspector::styleChangesOnAKeyWithDisabledTitle()
{
    // UserTitleEnabled is set on the action itself, apart from the plugin manifest's flag for
    // kUntitled.
    ActionData action = actionOf(kUntitled);
    action.UserTitleEnabled = false;
    OVActionCanvasLabel *key = showKey(action);
    QVERIFY(key);
    // With user titles off, the edit is disabled and shows "Disabled" in place of the stored
    // title.
    QVERIFY(!titleEdit()->isEnabled());
    QCOMPARE(titleEdit()->toPlainText(), QString("Disabled"));
    auto *popup = m_inspector->findChild<FontStyleWidget *>();

    // Style changes still apply: each of the three clicks saves to every state, tells the plugin
    // once and sends one key image.
    popup->findChild<QPushButton *>("boldButton")->click();
    popup->findChild<QPushButton *>("topPositionButton")->click();
    popup->findChild<QCheckBox *>("hideTitleCheckBox")->click();

    const QJsonObject expected{{"FontStyle", "Bold"}, {"TitleAlignment", "top"},
                               {"ShowTitle", false}};
    // Titles stay "A"; only the three style keys are added to each state.
    QCOMPARE(savedStates(), statesTitled("A", 3, expected));
    QCOMPARE(eventsOf(received()), QStringList(3, "titleParametersDidChange"));
    QCOMPARE(keyImages(key), 3);
}

// A size the popup cannot show becomes the key's size: stored in every
// state, drawn and sent to the keypad.
void TestOVPropertyInspector::stylePopupClampsAStoredSize()
{
    // A stored size of 50 becomes 42 once the popup opens, in the spin box, on the key and in all
    // three saved states, with one image sent.
    OVActionCanvasLabel *key =
        showKey(actionOf(kTitled, statesTitled("Big", 3, {{"FontSize", 50}})));
    QVERIFY(key);

    m_inspector->showTitleStyleDialog();

    auto *popup = m_inspector->findChild<FontStyleWidget *>();
    QCOMPARE(popup->findChild<QSpinBox *>()->value(), 42);
    QCOMPARE(key->getTitleFontSize(0), 42);
    QCOMPARE(savedStates(), statesTitled("Big", 3, {{"FontSize", 42}}));
    QCOMPARE(keyImages(key), 1);
    const QImage drawn = key->pixmap().toImage();
    // Redrawing from data that already holds 42 gives the same pixels, so the image drawn after
    // clamping used 42.
    key->setActionData(actionOf(kTitled, statesTitled("Big", 3, {{"FontSize", 42}})));
    key->updateThisPixmap();
    QCOMPARE(drawn, key->pixmap().toImage());
}

// kind sets the slot's controller, category is a label text that must appear (empty skips the
// check), and panel with panelText is the one visible panel and its first label (empty means
// none).
void TestOVPropertyInspector::dispatchShowsOnePanel_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("deleteShown");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("panelText");
    const QString prefix = "com.nevric.orvane.";
    // Back-to-parent hides the delete button and shows no panel.
    QTest::newRow("back to parent") << prefix + "profile.backtoparent" << "Keypad" << QString()
                                    << false << "" << "";
    QTest::newRow("brightness on a knob") << prefix + "device.brightness" << "Knob" << QString()
                                          << true << "" << "";
    QTest::newRow("brightness on a key") << prefix + "device.brightness" << "Keypad" << QString()
                                         << true << "brightnessPanel" << "";
    QTest::newRow("siri") << prefix + "touchbar.siri" << "Keypad" << "Touchbar:" << true << ""
                          << "";
    QTest::newRow("screen lock") << prefix + "touchbar.screenlock" << "Keypad" << "Touchbar:"
                                 << true << "touchBarPanel" << "Ctrl+Super+Q";
    // Shows "0 Items" although this action also carries three Actions entries, so its count does
    // not come from that array.
    QTest::newRow("folder without its page") << prefix + "profile.openchild" << "Keypad"
                                             << QString() << true << "includePanel" << "0 Items";
    QTest::newRow("routine of three") << kRoutine << "Keypad" << QString() << true
                                      << "includePanel" << "3 Items";
    QTest::newRow("mouse event") << prefix + "mouse.event" << "Keypad" << QString() << true
                                 << "mouseEventPanel" << "";
    QTest::newRow("plugin action") << kTitled << "Keypad" << "Inspected:" << true << "" << "";
}

void TestOVPropertyInspector::dispatchShowsOnePanel()
{
    QFETCH(QString, uuid);
    QFETCH(QString, kind);
    QFETCH(QString, category);
    QFETCH(bool, deleteShown);
    QFETCH(QString, panel);
    QFETCH(QString, panelText);
    // The controller is set before showing, because brightness chooses its panel by controller
    // kind.
    ViewPages::slotAt(*m_view, kPosition)->setController(kind);
    ActionData action = actionOf(uuid);
    // Every row gets three empty Actions entries; only the routine row expects them counted.
    action.Actions = QJsonArray{QJsonObject(), QJsonObject(), QJsonObject()};
    QVERIFY(showKey(action));

    const QList<QLabel *> labels = m_inspector->findChildren<QLabel *>();
    QStringList texts;
    for (const QLabel *label : labels)
        texts.append(label->text());
    if (!category.isEmpty())
        QVERIFY2(texts.contains(category), qPrintable(texts.join('|')));
    QCOMPARE(child("deleteActionButton")->isVisibleTo(m_inspector.get()), deleteShown);
    QCOMPARE(visiblePanel(), panel);
    if (!panelText.isEmpty())
        QCOMPARE(child(panel)->findChild<QLabel *>()->text(), panelText);
    // The title edit shows the state title "A" whatever panel is chosen.
    QCOMPARE(titleEdit()->toPlainText(), QString("A"));
}

void TestOVPropertyInspector::mouseKeyGetsEventAndButtonSaved()
{
    // The hook starts off, so its being on afterwards comes from showing the mouse key.
    Hook::instance()->disableMouseHook();
    OVActionCanvasLabel *key = showKey(actionOf("com.nevric.orvane.mouse.event"));
    QVERIFY(key);
    const QJsonObject saved = TestSupport::readManifest(m_page.profilePath)
                                  .value("Actions").toObject().value(kPosition).toObject();
    // Showing the key saves default settings at once: both indexes 0.
    QCOMPARE(saved.value("Settings").toObject(),
             (QJsonObject{{"mouseEventIndex", 0}, {"mouseButtonIndex", 0}}));
    QVERIFY(Hook::instance()->isMouseHookEnabled());

    // The next key switches the mouse hook off again.
    showKey(actionOf(kTitled));
    QVERIFY(!Hook::instance()->isMouseHookEnabled());
}

void TestOVPropertyInspector::removedPluginShowsCustom()
{
    QVERIFY(showKey(actionOf(kTitled, statesTitled("before", 1))));
    const QString manifest = m_pluginFolder + "/manifest.json";
    // The scope guard renames the manifest back even if a check fails, so later tests still find
    // the plugin.
    QVERIFY(QFile::rename(manifest, manifest + ".away"));
    const auto restore = qScopeGuard([&] { QFile::rename(manifest + ".away", manifest); });

    OVActionCanvasLabel *key = showKey(actionOf(kTitled, statesTitled("after", 1)));

    QVERIFY(key);
    QStringList texts;
    for (const QLabel *label : m_inspector->findChildren<QLabel *>())
        texts.append(label->text());
    // Without a manifest the action is labelled "Custom:", and the title edit and panels are not
    // refilled for the new key: it still shows "before", and there is neither a panel nor a page
    // URL.
    QVERIFY2(texts.contains("Custom:"), qPrintable(texts.join('|')));
    QCOMPARE(titleEdit()->toPlainText(), QString("before"));
    QCOMPARE(visiblePanel(), QString());
    QVERIFY(m_inspector->currentPropertyInspectorUrl().isEmpty());
}

void TestOVPropertyInspector::webBranchPicksThePage_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("page");
    // Only the plugin's own lower-case page gives a URL; the upper-case ending and the preset
    // hotkey both give none.
    QTest::newRow("the plugin's page") << kTitled << "pi/main.html";
    QTest::newRow("upper-case ending") << kUpperPage << QString();
    QTest::newRow("preset hotkey") << "com.nevric.orvane.hotkey.copy" << QString();
}

void TestOVPropertyInspector::webBranchPicksThePage()
{
    QFETCH(QString, uuid);
    QFETCH(QString, page);
    // Preset uuids have no plugin folder, and the critical log they produce is expected here.
    if (uuid.startsWith("com.nevric"))
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("The plugin does not exist: "));
    OVActionCanvasLabel *key = showKey(actionOf(uuid));
    QVERIFY(key);
    const QString expected =
        page.isEmpty() ? QString() : "file:///" + QDir(m_pluginFolder).absoluteFilePath(page);
    QCOMPARE(m_inspector->currentPropertyInspectorUrl(), expected);
    QCOMPARE(visiblePanel(), QString());
    QCOMPARE(titleEdit()->toPlainText(), QString("A"));

    // Showing the same key again clears its context and opens the page again.
    key->setPropertyInspectorContext("open");
    m_inspector->showActionPropertyInspectorWidget(key);
    QCOMPARE(key->getPropertyInspectorContext(), QString());
    QCOMPARE(m_inspector->currentPropertyInspectorUrl(), expected);
}

void TestOVPropertyInspector::missingManifestIsLogged()
{
    // The log line must end with the manifest file name in native separators; the $ anchors it at
    // the end.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("The plugin does not exist: " + QRegularExpression::escape(
                                                QDir::toNativeSeparators("/manifest.json"))
                                            + "$"));
    QVERIFY(showKey(actionOf("com.example.nowhere.action")));
    QVERIFY(m_inspector->currentPropertyInspectorUrl().isEmpty());
}

// QTEST_MAIN creates the application and runs each private slot in declaration order, with init
// and cleanup around every test.
QTEST_MAIN(TestOVPropertyInspector)
#include "tst_ovpropertyinspectorwidget.moc"
