/*
 * Tests the page bar in two forms. In the plain form, chosen by the plain model, the bar reads and
 * writes the page list in the main profile's manifest and offers six numbered page buttons. In the
 * scene form, chosen when the scene model is saved as the current device before the bar is built,
 * scene buttons come from the scene source that init() installs; that source lists the rows of the
 * settings window's profile editor. Every test starts from an emptied data folder, a fresh main
 * profile and a new settings window. Message boxes are answered by a responder that records them
 * instead of showing them.
 */
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "ovlibrary/ui/custommessagebox.h"
#include "devicecanvas/ovpages.h"
#include "profilepanel/ovprofileeditor.h"
#include "profilepanel/ovprofilelistwidget.h"
#include "profiles/ovprofilemanager.h"
#include "settings/ovsetting.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

namespace {

using namespace TestSupport;

// Saved as the current device for the plain page form.
const QString kPlainModel = "ZenloProV2";
// Saved as the current device before any scene-form bar is built.
const QString kSceneModel = "L6202L";
// The current page's button is drawn light grey, the others dark.
bool showsCurrent(QPushButton *button)
{
    // Grabs the rendered button and samples a pixel 4 in from the left and bottom edges; only an
    // exact (200, 200, 200) match counts as current.
    const QImage drawn = button->grab().toImage();
    return drawn.pixelColor(4, drawn.height() - 4) == QColor(200, 200, 200);
}

// One message box caught by the responder, kept so tests can check its icon, title and text.
struct Box
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

} // namespace

class TestOVPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void existingPageList_data();
    void existingPageList();
    void missingPageListIsCreated();
    void navigation();
    void clicks();

    void sceneGroups();
    void noScenes();
    void sceneStepping();
    void addScene();
    void deleteScene();
    void renameScene();
    void rightDoubleClickOpensNoEditor();
    void manyProfiles();
    void destroyedPageBarIsNotHandedOut();

private:
    OVProfileManager *store() { return OVProfileManager::instance(); }
    std::unique_ptr<OVPages> plainPageBar(const QJsonObject &pages);
    void makeScenes(int count);

    // The main profile created in init(); its name is the first entry of every page list.
    ProfileData m_main;
    // Cleared in init() and appended to by the responder, so it holds only the current test's
    // boxes.
    QList<Box> m_boxes;
    OVProfileEditor *m_editor = nullptr; // the settings window's page
    // Owns the settings window. m_editor points into it, so cleanup() clears m_editor before
    // resetting this.
    std::unique_ptr<OVSetting> m_settings;
};

void TestOVPages::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    // Installed once for all tests. It records each box in m_boxes and answers Ok, so no modal
    // dialog blocks a test.
    CustomMessageBox::setResponder([this](QMessageBox::Icon icon, const QString &title,
                                          const QString &text) {
        m_boxes.append({icon, title, text});
        return QMessageBox::Ok;
    });
}

void TestOVPages::init()
{
    // Each test gets an empty data folder, a recreated app-data directory and the plain model as
    // the current device.
    clearDataFolder();
    QVERIFY(QDir().mkpath(Utilities::getAppDataLocation()));
    Utilities::saveCurrentDevice(kPlainModel);
    // Passing an empty second argument must still yield a named profile; the tests below rely on
    // that name.
    m_main = store()->createProfile(kPlainModel, QString());
    QVERIFY(!m_main.profileName.isEmpty());
    m_boxes.clear();
    m_settings = std::make_unique<OVSetting>();
    m_editor = m_settings->profileEditor();
    // The scene tests list their own profiles, not the plain model's.
    m_editor->clearProfileCache();
    // As the main window does: the scene row shows the editor's rows.
    OVPages::setSceneSource([this] {
        // One entry per editor row, in row order: the display name, the list item itself and the
        // editor's information for it. Button order follows, so the 13th row becomes the 13th
        // button.
        QList<OVSceneEntry> scenes;
        for (int row = 0; row < m_editor->profileList()->count(); ++row) {
            QListWidgetItem *item = m_editor->profileList()->item(row);
            scenes.append({item->data(OVProfileListWidget::DisplayNameRole).toString(), item,
                           m_editor->profileInformation(item)});
        }
        return std::optional<QList<OVSceneEntry>>(scenes);
    });
}

void TestOVPages::cleanup()
{
    // The source is removed before the settings window is destroyed, because the source's callback
    // reads m_editor's list.
    OVPages::setSceneSource({});
    m_editor = nullptr;
    m_settings.reset();
    OVProfileManager::release();
    clearDataFolder();
}

// An empty pages object writes nothing, leaving the profile with no page list. The returned bar is
// configured, but initPageWidget() has not run yet, so callers can take snapshots first.
std::unique_ptr<OVPages> TestOVPages::plainPageBar(const QJsonObject &pages)
{
    if (!pages.isEmpty()) {
        OVProfileManager::saveProfilePages(pages, m_main.profileName, m_main.profilePath);
        // On disk before the test takes its picture of the data folder.
        store()->flushManifestWrites();
    }
    auto bar = std::make_unique<OVPages>();
    bar->setCurrentDeviceUUID(kPlainModel);
    bar->setCurrentMainProfileName(m_main.profileName);
    bar->setCurrentMainProfilePath(m_main.profilePath);
    return bar;
}

// ---- Plain form ----

void TestOVPages::existingPageList_data()
{
    QTest::addColumn<int>("entries");
    QTest::newRow("six, current the fourth") << 6;
    QTest::newRow("eight") << 8;
}

void TestOVPages::existingPageList()
{
    QFETCH(int, entries);
    // The list starts with the main profile, followed by entries-1 page profiles of the same
    // model.
    QJsonArray list{m_main.profileName};
    for (int i = 1; i < entries; ++i)
        list.append(store()->createPageProfile(kPlainModel, m_main.profileName).profileName);
    auto bar = plainPageBar({{"Current", list.at(3)}, {"Pages", list}});
    // Snapshots taken before initPageWidget(). Equal bytes and an equal folder tree afterwards
    // show that an existing list is read without anything being written.
    const QByteArray manifest = readBytes(m_main.manifestPath);
    const QStringList tree = treeOf(Utilities::getAppDataLocation());

    QSignalSpy changed(bar.get(), &OVPages::sigPageChanged);
    bar->initPageWidget();

    QCOMPARE(readBytes(m_main.manifestPath), manifest);
    QCOMPARE(treeOf(Utilities::getAppDataLocation()), tree);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), list.at(3).toString());
    const QList<QPushButton *> buttons = bar->pageButtons();
    // Six buttons in both rows, even with eight entries, so only the first six entries get
    // buttons. They are numbered 1 to 6, and index 3 is drawn as current.
    QCOMPARE(buttons.size(), 6);
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons.at(i)->text(), QString::number(i + 1));
        QCOMPARE(buttons.at(i)->property("PageID").toString(), list.at(i).toString());
        QCOMPARE(showsCurrent(buttons.at(i)), i == 3);
    }
}

void TestOVPages::missingPageListIsCreated()
{
    auto bar = plainPageBar({});
    QSignalSpy changed(bar.get(), &OVPages::sigPageChanged);
    bar->initPageWidget();

    // With no list on disk, initPageWidget() writes one. Current is the main profile, and there
    // are six entries: the main profile first, then five new profiles, each with its own folder
    // under profiles/.
    const QJsonObject pages = OVProfileManager::getProfilePages(m_main.profileName,
                                                                m_main.profilePath);
    QCOMPARE(pages.value("Current").toString(), m_main.profileName);
    const QJsonArray list = pages.value("Pages").toArray();
    QCOMPARE(list.size(), 6);
    QCOMPARE(list.at(0).toString(), m_main.profileName);
    for (int i = 1; i < 6; ++i)
        QVERIFY(QDir(m_main.profilePath + "/profiles/" + list.at(i).toString()).exists());
    QCOMPARE(changed.at(0).at(0).toString(), m_main.profileName);
    QVERIFY(showsCurrent(bar->pageButtons().at(0)));
}

void TestOVPages::navigation()
{
    auto bar = plainPageBar({});
    bar->initPageWidget();
    const auto idOf = [&](int button) {
        return bar->pageButtons().at(button)->property("PageID").toString();
    };
    QSignalSpy changed(bar.get(), &OVPages::sigPageChanged);

    // On the first page, moving left does nothing. gotoPage() is 1-based (gotoPage(3) selects
    // index 2), so 0 and 7 lie outside 1..6 and are ignored; no signal results.
    bar->moveleftevent();
    bar->gotoPage(0);
    bar->gotoPage(7);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(bar->getCurrentPageID(), idOf(0));

    // previousPage() wraps from the first page to the last and nextPage() wraps back, while
    // moverightevent() on the last page does not wrap. This makes three changes: previous, next
    // and gotoPage(3).
    bar->previousPage();
    QCOMPARE(bar->getCurrentPageID(), idOf(5));
    bar->moverightevent(); // at the last page: no wrap
    QCOMPARE(bar->getCurrentPageID(), idOf(5));
    bar->nextPage();
    QCOMPARE(bar->getCurrentPageID(), idOf(0));
    bar->gotoPage(3);
    QCOMPARE(bar->getCurrentPageID(), idOf(2));
    QCOMPARE(changed.size(), 3);
}

void TestOVPages::clicks()
{
    auto bar = plainPageBar({});
    bar->initPageWidget();
    const QByteArray manifest = readBytes(m_main.manifestPath);
    QSignalSpy changed(bar.get(), &OVPages::sigPageChanged);

    // Clicking the page that is already current emits nothing and leaves the manifest
    // byte-for-byte unchanged.
    bar->pageButtons().at(0)->click();
    QCOMPARE(changed.size(), 0);
    QCOMPARE(readBytes(m_main.manifestPath), manifest);

    QPushButton *second = bar->pageButtons().at(1);
    // Clicking another page emits its id, stores it as Current in the manifest and moves the
    // highlight to it.
    second->click();
    const QString id = second->property("PageID").toString();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), id);
    QCOMPARE(OVProfileManager::getProfilePages(m_main.profileName, m_main.profilePath)
                 .value("Current")
                 .toString(),
             id);
    QVERIFY(showsCurrent(second));
    QVERIFY(!showsCurrent(bar->pageButtons().at(0)));
}

// ---- Scene form ----

void TestOVPages::makeScenes(int count)
{
    // Each profile is created on disk and added to the editor as "Scene i", so the scene source
    // sees them as rows 1..count.
    Utilities::saveCurrentDevice(kSceneModel);
    for (int i = 1; i <= count; ++i) {
        const ProfileData profile = store()->createProfile(kSceneModel, QString());
        QVERIFY(!profile.profileName.isEmpty());
        ProfileInformation information;
        information.profileName = profile.profileName;
        information.profilePath = profile.profilePath;
        information.deviceUUID = kSceneModel;
        information.name = QString("Scene %1").arg(i);
        m_editor->addProfile(information);
    }
}

// Returns the 1-based numbers of the scene buttons that are not hidden.
static QList<int> shownScenes()
{
    QList<int> shown;
    const QList<CustomButton *> buttons = OVPages::sceneButtons();
    for (int i = 0; i < buttons.size(); ++i) {
        if (!buttons.at(i)->isHidden())
            shown.append(i + 1);
    }
    return shown;
}

// Returns every number from first to last inclusive, e.g. range(13, 13) gives {13}.
static QList<int> range(int first, int last)
{
    QList<int> numbers;
    for (int i = first; i <= last; ++i)
        numbers.append(i);
    return numbers;
}

void TestOVPages::sceneGroups()
{
    // Thirteen scenes are shown in groups of six: 1-6, 7-12, then 13 alone. next() wraps from the
    // last group to the first, and backWards() from the first to the last.
    makeScenes(13);
    OVPages bar;
    QCOMPARE(OVPages::sceneButtons().size(), 13);
    QCOMPARE(OVPages::sceneButtons().at(12)->text(), QString("Scene 13"));
    QCOMPARE(shownScenes(), range(1, 6));
    bar.next();
    QCOMPARE(shownScenes(), range(7, 12));
    bar.next();
    QCOMPARE(shownScenes(), range(13, 13));
    bar.next();
    QCOMPARE(shownScenes(), range(1, 6));
    bar.backWards();
    QCOMPARE(shownScenes(), range(13, 13));
}

void TestOVPages::noScenes()
{
    // With no scene profiles at all, stepping through groups must not create any buttons.
    Utilities::saveCurrentDevice(kSceneModel);
    OVPages bar;
    QVERIFY(OVPages::sceneButtons().isEmpty());
    bar.next();
    bar.backWards();
    QVERIFY(OVPages::sceneButtons().isEmpty());
}

void TestOVPages::sceneStepping()
{
    makeScenes(3);
    const ProfileInformation first = m_editor->profileInformation(m_editor->profileList()->item(0));
    // Saving the first profile as the device's config makes scene 1 current when the bar is built.
    Utilities::saveDeviceConfig(kSceneModel, first.profileName, first.profilePath);
    OVPages bar;
    QCOMPARE(OVPages::currentSceneButton(), OVPages::sceneButtons().at(0));
    QSignalSpy selected(&bar, &OVPages::sigSelectScene);

    // Trace: on scene 1, up does nothing. Three downs go to 2, then 3, then stop at the last,
    // giving two selections, the second being Scene 3.
    bar.moveupevent(); // at the first scene: no wrap
    QCOMPARE(selected.size(), 0);
    bar.movedownevent();
    bar.movedownevent();
    bar.movedownevent();
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(1).at(0).value<ProfileInformation>().name, QString("Scene 3"));
    QCOMPARE(OVPages::currentSceneButton(), OVPages::sceneButtons().at(2));
}

void TestOVPages::addScene()
{
    makeScenes(1);
    OVPages bar;
    // Stands in for the window's response to a create request by adding a row, which the scene row
    // then shows.
    connect(&bar, &OVPages::sigCreateScene, this, [this] {
        ProfileInformation information;
        information.profileName = "added.ovProfile";
        information.name = "Added";
        m_editor->addProfile(information);
    });
    // The row starts open, so this first toggle closes it and addProfile() does nothing; the
    // second toggle reopens it.
    bar.showandhideclick();
    bar.addProfile(); // closed row: nothing
    QCOMPARE(OVPages::sceneButtons().size(), 1);
    bar.showandhideclick();
    bar.addProfile();
    QCOMPARE(OVPages::sceneButtons().size(), 2);
    QCOMPARE(OVPages::sceneButtons().at(1)->text(), QString("Added"));
}

void TestOVPages::deleteScene()
{
    makeScenes(3);
    OVPages bar;
    QSignalSpy removed(&bar, &OVPages::sigRemoveScene);
    // No current scene, because no device config was saved.
    QVERIFY(!OVPages::currentSceneButton());

    bar.showandhideclick();
    QVERIFY(!bar.isSceneRowOpen());
    // With the row closed, deleting shows no box.
    bar.delProfile();
    QVERIFY(m_boxes.isEmpty());

    bar.showandhideclick();
    // With the row open but no scene chosen, deleting shows exactly one box with the expected
    // title and text, and nothing is removed.
    bar.delProfile();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.at(0).title, QString("提示对话框"));
    QCOMPARE(m_boxes.at(0).text, QString("请先选择一个场景"));
    QCOMPARE(removed.size(), 0);

    // A chosen scene is asked to be removed.
    QSignalSpy selected(&bar, &OVPages::sigSelectScene);
    // Clicking the second scene selects it. Deleting then asks for its removal without showing
    // another box, so m_boxes stays at one.
    OVPages::sceneButtons().at(1)->click();
    QCOMPARE(selected.size(), 1);
    bar.delProfile();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(0).value<ProfileInformation>().name, QString("Scene 2"));
    QCOMPARE(m_boxes.size(), 1);
}

void TestOVPages::renameScene()
{
    makeScenes(2);
    OVPages bar;
    // The main window hands the new name to the settings window.
    connect(&bar, &OVPages::sigRenameScene, m_settings.get(), &OVSetting::renameScene);
    CustomButton *button = OVPages::sceneButtons().at(0);
    QSignalSpy renamed(OVProfileListWidget::GetInstance(),
                       &OVProfileListWidget::sigProfileNameChanged);
    // A left double-click opens a line edit on the button, filled with the scene's name.
    QTest::mouseDClick(button, Qt::LeftButton);
    auto *edit = button->findChild<QLineEdit *>();
    QVERIFY(edit);
    QCOMPARE(edit->text(), QString("Scene 1"));
    edit->setText("Studio");
    emit edit->editingFinished();
    emit edit->editingFinished(); // the focus loss after Return

    // The second editingFinished adds nothing; one rename reaches the list widget, with the new
    // name as its second argument.
    QCOMPARE(renamed.size(), 1);
    QCOMPARE(renamed.at(0).at(1).toString(), QString("Studio"));
    QListWidgetItem *item = m_editor->profileList()->item(0);
    QCOMPARE(item->data(OVProfileListWidget::DisplayNameRole).toString(), QString("Studio"));
    QCOMPARE(m_editor->profileInformation(item).name, QString("Studio"));
    // The row is rebuilt on the next turn of the event loop.
    QPointer<CustomButton> old = button;
    // Polls the event loop until the old button is deleted, then checks that its replacement
    // carries the new name.
    QTRY_VERIFY(old.isNull());
    QCOMPARE(OVPages::sceneButtons().at(0)->text(), QString("Studio"));

    QSignalSpy editorRenamed(m_editor, &OVProfileEditor::sigRenameProfile);
    // A name change that comes with a null item is ignored, so the editor emits no rename.
    emit OVProfileListWidget::GetInstance()->sigProfileNameChanged(nullptr, "lost");
    QCOMPARE(editorRenamed.size(), 0);
}

void TestOVPages::rightDoubleClickOpensNoEditor()
{
    makeScenes(1);
    OVPages bar;
    CustomButton *button = OVPages::sceneButtons().at(0);
    QTest::mouseDClick(button, Qt::RightButton);
    QVERIFY(!button->findChild<QLineEdit *>());
}

void TestOVPages::manyProfiles()
{
    Utilities::saveCurrentDevice(kSceneModel);
    // 1200 rows are added to the editor without creating profiles on disk. traverseItems()
    // collects their display names in row order.
    for (int i = 0; i < 1200; ++i) {
        ProfileInformation information;
        information.profileName = QString("p%1.ovProfile").arg(i);
        information.name = QString("Scene %1").arg(i + 1);
        m_editor->addProfile(information);
    }
    QStringList names;
    OVProfileListWidget::GetInstance()->traverseItems(names);
    QCOMPARE(names.size(), 1200);
    QCOMPARE(names.last(), QString("Scene 1200"));

    OVPages bar;
    // Every row gets a button, the last one included.
    QCOMPARE(OVPages::sceneButtons().size(), 1200);
    QCOMPARE(OVPages::sceneButtons().last()->text(), QString("Scene 1200"));
}

void TestOVPages::destroyedPageBarIsNotHandedOut()
{
    makeScenes(2);
    auto first = std::make_unique<OVPages>();
    auto last = std::make_unique<OVPages>();
    // GetInstance() hands out the most recently built bar. Once that bar is destroyed it returns
    // null, not the older bar, and the scene buttons and current scene are cleared with it.
    QCOMPARE(OVPages::GetInstance(), last.get());
    last.reset();
    QCOMPARE(OVPages::GetInstance(), nullptr);
    QVERIFY(OVPages::sceneButtons().isEmpty());
    QVERIFY(!OVPages::currentSceneButton());

    // The first page bar's rebuild finds no scene row and leaves it alone.
    first->UpdateChangJing();
    // Stepping on the surviving bar still finds no scene row, so no buttons reappear.
    first->next();
    first->moveupevent();
    QVERIFY(OVPages::sceneButtons().isEmpty());
}

QTEST_MAIN(TestOVPages)
#include "tst_ovpages.moc"
