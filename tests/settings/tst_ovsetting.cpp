// The settings window: its pages, the General page and the profile editor
// page as the main window drives it.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>
#include <QDragEnterEvent>
#include <QLabel>
#include <QListWidgetItem>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

#include "core/ovcoreconfiguration.h"
#include "orvanebuildconfig.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "profilepanel/ovprofileeditor.h"
#include "profilepanel/ovprofilelistwidget.h"
#include "profiles/ovprofilemanager.h"
#include "orvanestore/updater.h"
#include "ovlibrary/device/ovdevice.h"
#include "settings/ovgifdisplayupdatewindow.h"
#include "settings/ovscreensaverupdatewindow.h"
#include "settings/ovsetting.h"
#include "settings/ovuploaddialog.h"
#include "testsupport.h"
#include "togglelook.h"
#include "urlrecorder.h"
#include "OVCommon/src/utilities.h"

using namespace TestSupport;

namespace {
// The model that init saves as the current device; profiles created in these tests belong to it.
const QString kModel = QStringLiteral("ZenloProV2");

// The ways BoxAnswerer can leave a real message box.
enum class BoxAnswer { Escape, Enter, CloseButton, ClickOk };

// Reads each row's profile information back from the editor in display order, so tests compare
// names like "A.ovProfile" rather than row widgets.
QStringList listedFolders(const OVSetting &settings)
{
    QStringList folders;
    OVProfileEditor *editor = settings.profileEditor();
    for (int row = 0; row < editor->profileList()->count(); ++row)
        folders << editor->profileInformation(editor->profileList()->item(row)).profileName;
    return folders;
}
} // namespace

// Registering the enum lets QTest use BoxAnswer as a data column.
Q_DECLARE_METATYPE(BoxAnswer)

class TestOVSetting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(initTestHome(), "run through ctest (private home)"); }
    void init();
    void cleanup();
    void editorFollowsTheModelInDisplayOrder();
    void editorAddsSelectsAndRemoves();
    void openingShowsTheWindow();
    void onePageAtATime();
    void languagesOfTheEdition_data();
    void languagesOfTheEdition();
    void switchingLanguageSavesThenAsksThenRestarts();
    void resetNeedsOk_data();
    void resetNeedsOk();
    void resetWarningDefaultsToCancel_data();
    void resetWarningDefaultsToCancel();
    void onlyADoubleClickOnTheVersionOpensTheLog();
    void powerOnListIsBuiltThenHidden();
    void dataFolderOpensOrSaysWhyNot();
    void fixedSizeWindowsOfferNoMaximise();
    void pluginsPageRefusesDrops();
    void checkBoxesShowUnticked_data();
    void checkBoxesShowUnticked();
};

void TestOVSetting::init()
{
    // Every test starts with an empty data folder that exists again, and with kModel saved as the
    // current device, so each OVSetting is built for that model.
    clearDataFolder();
    QVERIFY(QDir().mkpath(Utilities::getAppDataLocation()));
    Utilities::saveCurrentDevice(kModel);
}

void TestOVSetting::cleanup()
{
    // Clearing the responder and build id and releasing the profile manager keeps one test's
    // answers, edition and cached profiles out of the next.
    CustomMessageBox::setResponder({});
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
    OVProfileManager::release();
    clearDataFolder();
}

void TestOVSetting::editorFollowsTheModelInDisplayOrder()
{
    OVProfileManager *store = OVProfileManager::instance();
    // Two profiles of kModel and one of another model that must not appear; the display list saved
    // next puts the second before the first.
    const QString first = store->createProfile(kModel, QString()).profileName;
    const QString second = store->createProfile(kModel, QString()).profileName;
    store->createProfile("Orvane[Q51S]", QString());
    Utilities::updateDisplayProfileList(OVCoreConfiguration::getSoftwareUUID(), kModel,
                                        {second, first});
    OVSetting settings;

    settings.initEditProfileWidget(kModel);
    // The rows follow the saved display order, not creation order, and the other model's profile
    // is left out.
    QCOMPARE(listedFolders(settings), QStringList({second, first}));
    settings.initEditProfileWidget(kModel); // refilled, not appended
    QCOMPARE(listedFolders(settings), QStringList({second, first}));
}

void TestOVSetting::editorAddsSelectsAndRemoves()
{
    OVSetting settings;
    const ProfileInformation a{"A.ovProfile", "/p/A.ovProfile", kModel, "A", "", ""};
    const ProfileInformation b{"B.ovProfile", "/p/B.ovProfile", kModel, "B", "", ""};

    // false adds a row; each added row becomes current, so after adding B the current row is 1.
    settings.updateProfileEditWidgetDisplay(a, false);
    settings.updateProfileEditWidgetDisplay(b, false);
    QCOMPARE(listedFolders(settings), QStringList({"A.ovProfile", "B.ovProfile"}));
    QCOMPARE(settings.profileEditor()->profileList()->currentRow(), 1);

    // The editor asks before it removes a row.
    CustomMessageBox::setResponder([](QMessageBox::Icon, const QString &, const QString &) {
        // Answering Yes lets the removal go ahead.
        return QMessageBox::Yes;
    });
    QSignalSpy removed(&settings, &OVSetting::sigRemoveProfile);
    settings.updateProfileEditWidgetDisplay(a, true);
    CustomMessageBox::setResponder({});
    // A is gone from the list and one removal signal was emitted.
    QCOMPARE(listedFolders(settings), QStringList({"B.ovProfile"}));
    QCOMPARE(removed.size(), 1);
    settings.updateProfileEditWidgetDisplay(a, true); // not listed: nothing
    QCOMPARE(listedFolders(settings), QStringList({"B.ovProfile"}));
}

namespace {
// The windows that came on the screen, however briefly.
class ShownWindows : public QObject
{
public:
    // The filter is installed on the whole application, so it sees Show events for every widget;
    // Qt removes it when this object is destroyed.
    ShownWindows() { qApp->installEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Only top-level widgets are counted, by class name, so child widgets shown inside a
        // window do not appear.
        if (event->type() == QEvent::Show && object->isWidgetType()
            && static_cast<QWidget *>(object)->isWindow())
            names << QString::fromLatin1(object->metaObject()->className());
        // Returning false lets every event reach its widget as usual.
        return false;
    }
};
} // namespace

// Only opening shows a window: no part of it flashes up on its own while
// the settings are built.
void TestOVSetting::openingShowsTheWindow()
{
    // No instance is registered before construction, and the one just built is registered after.
    QVERIFY(!OVSetting::GetInstance());
    ShownWindows shown;
    OVSetting settings;
    QCOMPARE(OVSetting::GetInstance(), &settings);
    // Building the settings showed no window at all.
    QCOMPARE(shown.names, QStringList());
    settings.openEditProfileWidget();
    // Opening showed exactly one window, the settings window itself.
    QCOMPARE(shown.names, QStringList({"OVSetting"}));
    QVERIFY(settings.isVisible());
    QVERIFY(settings.profileEditor()->isVisible());
    QVERIFY(settings.pageButton(OVSetting::ScenePage)->isChecked());
}

namespace {
// Lists the checked pages; PageCount is added as a marker whenever a button and its page disagree,
// so a consistent state yields exactly one entry, e.g. {ScenePage}.
QList<OVSetting::Page> checkedPages(const OVSetting &settings)
{
    QList<OVSetting::Page> checked;
    for (int page = 0; page < OVSetting::PageCount; ++page) {
        const auto which = OVSetting::Page(page);
        if (settings.pageButton(which)->isChecked()) {
            checked << which;
            if (settings.page(which)->isHidden())
                checked << OVSetting::PageCount; // checked but not shown
        } else if (!settings.page(which)->isHidden()) {
            checked << OVSetting::PageCount; // shown but not checked
        }
    }
    return checked;
}
} // namespace

void TestOVSetting::onePageAtATime()
{
    Utilities::saveCurrentDevice("Orvane[Q54]"); // shows the address page's button
    OVSetting settings;
    // Before being shown, the window starts on the General page alone.
    QCOMPARE(checkedPages(settings), {OVSetting::GeneralPage});
    settings.show();
    for (OVSetting::Page page : {OVSetting::DevicePage, OVSetting::ScenePage,
                                 OVSetting::DeviceAddressPage, OVSetting::GeneralPage}) {
        // Each page button switches to its page, and a second click on the checked button keeps
        // that page.
        settings.pageButton(page)->click();
        QCOMPARE(checkedPages(settings), {page});
        settings.pageButton(page)->click(); // already checked: stays
        QCOMPARE(checkedPages(settings), {page});
    }
    settings.hide();
    settings.openEditProfileWidget(); // from hidden, straight onto Scene
    QVERIFY(settings.isVisible());
    QCOMPARE(checkedPages(settings), {OVSetting::ScenePage});
}

void TestOVSetting::languagesOfTheEdition_data()
{
    // Columns: the edition's build id, the language index saved beforehand, the names the box must
    // list, and the index it must show.
    QTest::addColumn<QString>("buildId");
    QTest::addColumn<int>("saved");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("shown");
    const QStringList base{"中文", "English", "Portugués", "Español", "Italiano", "Deutsch",
                           "Français", "日本語"};
    const QStringList wzr{"English", "Portugués", "Español", "Italiano", "Français"};
    QTest::newRow("WZR-ONE, saved index kept") << "WZR_ONE" << 3 << wzr << 3;
    // Index 5 is past the five WZR-ONE names (0 to 4), so the box falls back to 0.
    QTest::newRow("WZR-ONE, saved index past the list") << "WZR_ONE" << 5 << wzr << 0;
    QTest::newRow("shipped edition") << "Cadmira_Zizi" << 7 << base << 7;
    // Index 8 is past the eight base names, and this edition falls back to 1, English.
    QTest::newRow("shipped edition, past the list") << "Cadmira_Zizi" << 8 << base << 1;
    // Saved 12 is past the nine names, so the box shows 8, the Korean entry added at the end.
    QTest::newRow("DORNIS falls back to Korean") << "ORVANE_DORNIS" << 12 << base + QStringList{"한국어"} << 8;
    // Single-language editions always show index 0, whatever was saved.
    QTest::newRow("QUORL_ru always 0") << "ORVANE_QUORL_ru" << 0 << QStringList{"Русский"} << 0;
    QTest::newRow("QUORL_zh_CN always 0") << "ORVANE_QUORL_zh_CN" << 3 << QStringList{"中文"} << 0;
    QTest::newRow("KRAVON_DECK") << "KRAVON_DECK" << 1 << QStringList{"한국어", "English"} << 1;
    // The Fellmark list has ten names, so the saved 9 is kept.
    QTest::newRow("Fellmark") << "Fellmark_Stream_Hollin" << 9
                              << base + QStringList{"Русский", "العربية"} << 9;
}

void TestOVSetting::languagesOfTheEdition()
{
    QFETCH(QString, buildId);
    QFETCH(int, saved);
    QFETCH(QStringList, names);
    QFETCH(int, shown);
    OVCoreConfiguration::overrideBuildIdForTesting(buildId);
    // The saved index must be in place before the window reads it.
    Utilities::saveLanguage(saved);
    OVSetting settings;
    auto *box = settings.findChild<QComboBox *>("LanguageBox");
    QVERIFY(box);
    QStringList listed;
    for (int index = 0; index < box->count(); ++index)
        listed << box->itemText(index);
    QCOMPARE(listed, names);
    QCOMPARE(box->currentIndex(), shown);
    // The index shown is also saved, so a fallback replaces an out-of-range saved value.
    QCOMPARE(Utilities::getLanguage(OVCoreConfiguration::getSoftwareUUID()), shown);
}

void TestOVSetting::switchingLanguageSavesThenAsksThenRestarts()
{
    OVCoreConfiguration::overrideBuildIdForTesting("WZR_ONE");
    // Index 0 is English in the WZR-ONE list.
    Utilities::saveLanguage(0);
    OVSetting settings;
    QSignalSpy restart(&settings, &OVSetting::sigRestartApplication);
    QStringList seen;
    // At the moment the message appears, the responder records its title and text, the saved
    // language and how many restarts were already signalled.
    CustomMessageBox::setResponder([&](QMessageBox::Icon, const QString &title, const QString &text) {
        seen << title << text
             << QString::number(Utilities::getLanguage(OVCoreConfiguration::getSoftwareUUID()))
             << QString::number(restart.size());
        return QMessageBox::NoButton; // closed: the restart comes all the same
    });
    // Index 4 is "Français" in the WZR-ONE list.
    settings.findChild<QComboBox *>("LanguageBox")->setCurrentIndex(4);
    // Four entries mean exactly one message was shown.
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen[0], Utilities::getCurrentLanguageSceneName("Tips", "提示"));
    // It says what happens: the restart comes as soon as the message goes.
    QCOMPARE(seen[1], Utilities::getCurrentLanguageSceneName(
                          "SwitchLanguageToolTips", "应用语言已经切换到%1，关闭此提示后程序将立即重启。")
                          .arg("Français"));
    // The text must not speak of closing a window, only of the restart.
    QVERIFY2(!seen[1].contains("当前窗口关闭后") && !seen[1].contains("after this window"),
             qPrintable(seen[1]));
    QCOMPARE(seen[2], "4"); // saved before the message
    QCOMPARE(seen[3], "0"); // restart only after it
    // Exactly one restart, even though the message was closed rather than confirmed.
    QCOMPARE(restart.size(), 1);
}

void TestOVSetting::resetNeedsOk_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("resets");
    // Only OK leads to a reset; a closed box leads to none.
    QTest::newRow("OK") << int(QMessageBox::Ok) << 1;
    QTest::newRow("closed") << int(QMessageBox::NoButton) << 0;
}

void TestOVSetting::resetNeedsOk()
{
    QFETCH(int, answer);
    QFETCH(int, resets);
    OVSetting settings;
    QSignalSpy reset(&settings, &OVSetting::sigResetApplicationData);
    QList<QMessageBox::Icon> icons;
    CustomMessageBox::setResponder([&](QMessageBox::Icon icon, const QString &, const QString &) {
        icons << icon;
        return QMessageBox::StandardButton(answer);
    });
    settings.findChild<QPushButton *>("ResetDataButton")->click();
    // Exactly one message, a warning.
    QCOMPARE(icons, {QMessageBox::Warning});
    QCOMPARE(reset.size(), resets);
}

namespace {
// Answers the next real message box from inside its modal loop and notes
// which buttons it offered and which was the default.
struct BoxAnswerer
{
    // Button texts with their mnemonic ampersands removed, so "&OK" reads "OK".
    QStringList offered;
    QString defaultButton;
    // Used as the timers' context, so a pending retry is dropped once the answerer is destroyed.
    QObject alive; // stops the polling once the answerer is gone

    void answerNext(BoxAnswer answer)
    {
        // The zero-delay timer fires only once the event loop runs, which is inside the modal loop
        // that the button click starts.
        QTimer::singleShot(0, &alive, [this, answer] { answerOpenBox(answer); });
    }

    void answerOpenBox(BoxAnswer answer)
    {
        // The box may not be active yet, so this polls every 10 ms until a QMessageBox is the
        // active modal widget.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, &alive, [this, answer] { answerOpenBox(answer); });
            return;
        }
        // The offered buttons and the default are noted before answering, while the box still
        // exists.
        for (QAbstractButton *button : box->buttons())
            offered << button->text().remove('&');
        if (box->defaultButton())
            defaultButton = box->defaultButton()->text().remove('&');
        switch (answer) {
        case BoxAnswer::Escape: QTest::keyClick(box, Qt::Key_Escape); break;
        case BoxAnswer::Enter: QTest::keyClick(box, Qt::Key_Return); break;
        case BoxAnswer::CloseButton: box->close(); break;
        // Clicks the OK button itself; a box without one would crash here.
        case BoxAnswer::ClickOk: box->button(QMessageBox::Ok)->click(); break;
        }
    }
};
} // namespace

// Only a deliberate OK asks for the wipe; every other way out of the
// warning leaves the data and the reset flag alone.
void TestOVSetting::resetWarningDefaultsToCancel_data()
{
    QTest::addColumn<BoxAnswer>("answer");
    QTest::addColumn<int>("resets");
    QTest::newRow("Escape") << BoxAnswer::Escape << 0;
    QTest::newRow("Enter on the default") << BoxAnswer::Enter << 0;
    QTest::newRow("window's close button") << BoxAnswer::CloseButton << 0;
    QTest::newRow("OK") << BoxAnswer::ClickOk << 1;
}

void TestOVSetting::resetWarningDefaultsToCancel()
{
    QFETCH(BoxAnswer, answer);
    QFETCH(int, resets);
    // A marker file in the config folder that no way of answering, OK included, may delete.
    const QString kept = Utilities::getAppDataLocation() + "/config/kept.json";
    QVERIFY(QDir().mkpath(QFileInfo(kept).path()));
    // The temporary QFile creates the empty file and closes it when it is destroyed.
    QVERIFY(QFile(kept).open(QIODevice::WriteOnly));
    OVSetting settings;
    QSignalSpy reset(&settings, &OVSetting::sigResetApplicationData);
    BoxAnswerer answerer;
    // The answer must be scheduled before the click, because the click does not return until the
    // box has gone.
    answerer.answerNext(answer);
    settings.findChild<QPushButton *>("ResetDataButton")->click();
    // Two buttons are offered, one of them OK, and Cancel is the default, so Enter cancels.
    QCOMPARE(answerer.offered.size(), 2);
    QVERIFY(answerer.offered.contains("OK"));
    QCOMPARE(answerer.defaultButton, "Cancel");
    QCOMPARE(reset.size(), resets);
    // The reset flag stays unset in every row; OK only emits the signal.
    QCOMPARE(Utilities::isResetData(), false);
    QVERIFY(QFile::exists(kept));
}

void TestOVSetting::onlyADoubleClickOnTheVersionOpensTheLog()
{
    OVSetting settings;
    settings.show();
    auto *version = settings.findChild<QLabel *>("VersionLabel");
    QVERIFY(version);
    // The label shows the build's version constant.
    QCOMPARE(version->text(), QStringLiteral(ORVANE_APPLICATION_VERSION));
    QSignalSpy debugger(&settings, &OVSetting::sigShowDebuggerWindow);
    // A single click emits nothing; only the double click emits the debugger signal, once.
    QTest::mouseClick(version, Qt::LeftButton);
    QCOMPARE(debugger.size(), 0);
    QTest::mouseDClick(version, Qt::LeftButton);
    QCOMPARE(debugger.size(), 1);
}

// The list gates Minimize on PowerOn, and every show hides it again.
void TestOVSetting::powerOnListIsBuiltThenHidden()
{
    OVSetting settings;
    auto *list = settings.findChild<QTreeWidget *>("BootUpList");
    QVERIFY(list);
    QVERIFY(!list->isHidden());
    // One top-level item, PowerOn, with one child, Minimize, expanded and starting disabled.
    QCOMPARE(list->topLevelItemCount(), 1);
    QTreeWidgetItem *powerOn = list->topLevelItem(0);
    QCOMPARE(powerOn->text(0), Utilities::getCurrentLanguageSceneName("PowerOn", "开机启动"));
    QCOMPARE(powerOn->childCount(), 1);
    QTreeWidgetItem *minimize = powerOn->child(0);
    QCOMPARE(minimize->text(0), Utilities::getCurrentLanguageSceneName("Minimize", "最小化"));
    QVERIFY(powerOn->isExpanded());
    QVERIFY(!minimize->flags().testFlag(Qt::ItemIsEnabled));

    // The list reacts to clicks, so each check change is followed by an emitted itemClicked to
    // make the page update.
    powerOn->setCheckState(0, Qt::Checked);
    emit list->itemClicked(powerOn, 0);
    QVERIFY(minimize->flags().testFlag(Qt::ItemIsEnabled));
    minimize->setCheckState(0, Qt::Checked);
    emit list->itemClicked(minimize, 0); // only PowerOn decides
    QVERIFY(minimize->flags().testFlag(Qt::ItemIsEnabled));
    powerOn->setCheckState(0, Qt::Unchecked);
    emit list->itemClicked(powerOn, 0);
    QVERIFY(!minimize->flags().testFlag(Qt::ItemIsEnabled));
    // Unticking PowerOn disables Minimize and also unticks it.
    QCOMPARE(minimize->checkState(0), Qt::Unchecked);

    settings.show();
    // Showing the window hides the list it built.
    QVERIFY(list->isHidden());
}

// The folder goes to the desktop as a proper file address; when nothing
// takes it the user is told instead of left with a dead button.
void TestOVSetting::dataFolderOpensOrSaysWhyNot()
{
    const QString folder = Utilities::getAppDataLocation();
    OVSetting settings;
    QStringList told;
    CustomMessageBox::setResponder([&](QMessageBox::Icon, const QString &, const QString &text) {
        told << text;
        return QMessageBox::Ok;
    });
    auto *button = settings.findChild<QPushButton *>("OpenApplicationFolderButton");
    QVERIFY(button);

    // The recorder receives every file URL through its "open" slot, and the scope guard
    // unregisters it even if a comparison fails first.
    UrlRecorder desktop;
    QDesktopServices::setUrlHandler("file", &desktop, "open");
    auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
    button->click();
    // QTRY waits, since the request to open may be delivered later.
    QTRY_COMPARE(desktop.urls().size(), 1);
    QCOMPARE(desktop.urls().first().toString(), "file://" + folder); // three slashes
    QCOMPARE(desktop.urls().first().toLocalFile(), folder);

    QDesktopServices::unsetUrlHandler("file"); // offscreen: nothing opens files
    button->click();
    // With no handler, the second click leads to a message whose text names the folder, and
    // nothing more reaches the recorder.
    QTRY_COMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(folder), qPrintable(told.first()));
    QCOMPARE(desktop.urls().size(), 1);
}

// Without the customize hint Qt asks the window manager for minimise and
// maximise buttons, which a fixed-size window cannot honour.
void TestOVSetting::fixedSizeWindowsOfferNoMaximise()
{
    OVSetting settings;
    OVUploadDialog upload(nullptr);
    OVScreensaverUpdateWindow screensaver;
    OVGifDisplayUpdateWindow animation;
    // The updater is the one the settings window owns; the other three windows are built on their
    // own.
    const QList<QWidget *> windows = {&settings, settings.updater(), &upload, &screensaver, &animation};
    for (QWidget *window : windows) {
        const Qt::WindowFlags flags = window->windowFlags();
        const char *name = window->metaObject()->className();
        QVERIFY2(window->isWindow(), name);
        // Each window must ask for a customized title bar with a title and a close button and no
        // maximise button.
        QVERIFY2(flags.testFlag(Qt::CustomizeWindowHint), name);
        QVERIFY2(!flags.testFlag(Qt::WindowMaximizeButtonHint), name);
        QVERIFY2(flags.testFlag(Qt::WindowCloseButtonHint), name);
        QVERIFY2(flags.testFlag(Qt::WindowTitleHint), name);
    }
}

void TestOVSetting::pluginsPageRefusesDrops()
{
    // A temporary folder named like a plugin bundle, removed when the test ends.
    QTemporaryDir folder;
    const QString plugin = folder.filePath("com.example.drop.ovPlugin");
    QVERIFY(QDir().mkpath(plugin));
    Utilities::saveCurrentDevice("Orvane[Q09K]");
    OVSetting settings;
    settings.show();
    settings.pageButton(OVSetting::PluginsPage)->click();
    QWidget *page = settings.page(OVSetting::PluginsPage);
    QMimeData data;
    data.setText("file://" + plugin);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.accept(); // the page must refuse it, not merely leave it alone
    QApplication::sendEvent(page, &enter);
    // The page must have set the event back to ignored.
    QVERIFY(!enter.isAccepted());
}

void TestOVSetting::checkBoxesShowUnticked_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    // Each row names a page and the object name of a check box shown on it.
    QTest::newRow("Scene: set as default") << int(OVSetting::ScenePage) << "defaultSceneCheckBox";
    QTest::newRow("Device: large icons") << int(OVSetting::DevicePage) << "LargeIconBox";
    QTest::newRow("Plugins: OBS") << int(OVSetting::PluginsPage) << "OBSPluginBox";
}

void TestOVSetting::checkBoxesShowUnticked()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    // One profile, so row 0 exists to be selected.
    OVProfileManager::instance()->createProfile(kModel, QString());
    OVSetting settings;
    settings.initEditProfileWidget(kModel);
    settings.show();
    settings.pageButton(OVSetting::Page(page))->click();
    // Selecting row 0 gives the editor's pages a profile to show.
    settings.profileEditor()->profileList()->setCurrentRow(0);
    auto *box = settings.findChild<QCheckBox *>(name);
    QVERIFY(box);
    // Only the Scene page's box must be visible here.
    QVERIFY(box->isVisible() || page != OVSetting::ScenePage);
    // An empty text means the box draws correctly when unticked; anything else describes what is
    // wrong and is printed with the failure.
    const QString problem = ToggleLook::problem(box);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_MAIN(TestOVSetting)
#include "tst_ovsetting.moc"
