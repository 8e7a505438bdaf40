// The scene list of the settings window on real parts: profiles made by the
// profile store in a private data folder, their manifests and display order
// read back from disk, real export archives imported again, file dialogs
// and question boxes answered through their seams. Rows are moved by real
// drags on a private X server.
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "devicecanvas/custombutton.h"
#include "menuanswer.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "ovlibrary/ui/ovfiledialog.h"
#include "profilepanel/ovprofileeditor.h"
#include "profilepanel/ovprofilelistwidget.h"
#include "profiles/ovprofilemanager.h"
#include "testmain.h"
#include "testsupport.h"
#include "xtestdrag.h"
#include "xvfbserver.h"

namespace {

// Default device model for the profiles made and for the editor; every test uses it except
// modelWithoutProfiles and removalOnTheSceneModel.
const QString kModel = QStringLiteral("ZenloProV2");
// Model used by removalOnTheSceneModel, where a removal made in the editor is expected to emit
// sigRowsChanged.
const QString kSceneModel = QStringLiteral("L6202L");
// An executable path used as an application binding, so two rows can hold the same non-default
// identifier.
const QString kApp = QStringLiteral("/usr/bin/env");
// Row sentinel for the drag table: point() turns it into a spot 5 px above the viewport's bottom,
// below every row.
constexpr int kBelow = -1;

// Profiles A, B, C, D of kModel (or `model`) with these bindings, listed.
QList<ProfileInformation> makeProfiles(const QStringList &bindings, const QString &model = kModel)
{
    // The model is recorded as the current device before any profile of it is created.
    Utilities::saveCurrentDevice(model);
    QList<ProfileInformation> made;
    for (int i = 0; i < bindings.size(); ++i) {
        // The store picks profileName and profilePath. The display name then becomes a letter from
        // the loop index (three bindings give A, B, C), which is how the tests later identify
        // rows.
        const ProfileData data = OVProfileManager::instance()->createProfile(model, QString());
        ProfileInformation information{data.profileName, data.profilePath, model,
                                       QString(QChar('A' + i)), QString(), QString()};
        OVProfileManager::instance()->renameManifestProfileName(information);
        information.appIdentifier = bindings.at(i);
        // An empty binding is never saved, so such a manifest has no AppIdentifier key at all.
        if (!information.appIdentifier.isEmpty())
            OVProfileManager::instance()->saveProfileAppIdentifier(information);
        made.append(information);
    }
    return made;
}

// Reads the binding back from the manifest on disk, not from the editor. A missing key reads as an
// empty string, so it compares equal to an unbound row.
QString savedBinding(const ProfileInformation &profile)
{
    return TestSupport::readManifest(profile.profilePath).value("AppIdentifier").toString();
}

// Display names in row order, as traverseItems collects them.
QStringList rowNames(const OVProfileListWidget &list)
{
    QStringList names;
    list.traverseItems(names);
    return names;
}

// Every question box answered with `answer`; the texts asked are kept.
struct Answers
{
    // The responder lambda captures this, so an Answers object must stay where it was built while
    // boxes can appear. Each box records its icon and text, ignores its title and returns the
    // fixed answer.
    explicit Answers(QMessageBox::StandardButton answer)
    {
        CustomMessageBox::setResponder(
            [this, answer](QMessageBox::Icon icon, const QString &, const QString &text) {
                asked.append({icon, text});
                return answer;
            });
    }
    // Clearing the responder stops later boxes from writing into the list of a destroyed object.
    ~Answers() { CustomMessageBox::setResponder({}); }
    QList<QPair<QMessageBox::Icon, QString>> asked;
};

} // namespace

// QtTest runs init before and cleanup after each slot, so every test starts from an empty data
// folder with no responders left set.
class TestOVProfileEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listFollowsTheStoredDisplayOrder();
    void modelWithoutProfiles();
    void selectionEnablesTheRowButtons();
    void binding_data();
    void binding();
    void removal_data();
    void removal();
    void removalOnTheSceneModel();
    void renameInPlace_data();
    void renameInPlace();
    void exportAndImportAgain();
    void refusedImports_data();
    void refusedImports();
    void menuOnEmptySpace();
    void rowsMoveByRealDrags();

private:
    void show(OVProfileEditor &editor, const QString &model = kModel);
};

void TestOVProfileEditor::initTestCase()
{
    // Fails with this message unless the run has a private home, so the real user data folder is
    // never touched.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestOVProfileEditor::init()
{
    TestSupport::clearDataFolder();
    // Wipes the folder and then recreates it, so the profiles made by makeProfiles are the only
    // ones present.
    QVERIFY(TestSupport::makeDataFolders());
}

void TestOVProfileEditor::cleanup()
{
    OVFileDialog::setResponder({});
    // The profile store is released before its folder is cleared.
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

void TestOVProfileEditor::show(OVProfileEditor &editor, const QString &model)
{
    // The list is filled before the window is shown. Waiting for exposure gives real viewport
    // sizes and item rectangles for the clicks that follow.
    editor.initProfileListWidget(model);
    editor.resize(400, 400);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
}

void TestOVProfileEditor::listFollowsTheStoredDisplayOrder()
{
    // Three profiles, A to C; the stored order names only B and A.
    const QList<ProfileInformation> made = makeProfiles({"", "", ""});
    const QString edition = OVCoreConfiguration::getSoftwareUUID();
    // A deleted profile, a name twice; the third profile is not in the order.
    Utilities::updateDisplayProfileList(edition, kModel,
                                        {made[1].profileName, "gone.ovProfile",
                                         made[0].profileName, made[1].profileName});
    OVProfileEditor editor;
    QSignalSpy selected(&editor, &OVProfileEditor::sigSelectItem);
    show(editor);
    // Only existing, unrepeated names are shown, in stored order. The stored list [B, gone, A, B]
    // gives rows B, A, and C is left out. The cleaned order is then written back.
    QCOMPARE(rowNames(*editor.profileList()), (QStringList{"B", "A"}));
    QCOMPARE(Utilities::getDisplayProfileList(edition, kModel, {}),
             (QStringList{made[1].profileName, made[0].profileName}));
    // Filling the list selects nothing and emits no sigSelectItem.
    QVERIFY(!editor.getSelectedProfileItem());
    QCOMPARE(selected.size(), 0);
    // The row maps back to the full ProfileInformation of the profile it shows.
    QCOMPARE(editor.profileInformation(editor.profileList()->item(1)), made[0]);
}

void TestOVProfileEditor::modelWithoutProfiles()
{
    // The only profile belongs to another model, so a kModel editor gets no rows and no stored
    // order.
    makeProfiles({""}, "Orvane[Q51S]");
    OVProfileEditor editor;
    show(editor, kModel);
    QCOMPARE(editor.profileList()->count(), 0);
    QVERIFY(Utilities::getDisplayProfileList(OVCoreConfiguration::getSoftwareUUID(), kModel, {})
                .isEmpty());
}

void TestOVProfileEditor::selectionEnablesTheRowButtons()
{
    // Row 1 (B) is bound to "*", which is what sigSelectItem has to carry when that row is
    // selected.
    makeProfiles({"", "*"});
    OVProfileEditor editor;
    show(editor);
    QSignalSpy selected(&editor, &OVProfileEditor::sigSelectItem);
    QSignalSpy deselected(&editor, &OVProfileEditor::sigDeselectItem);
    const auto enabled = [&editor](const char *name) {
        return editor.findChild<QPushButton *>(QLatin1String(name))->isEnabled();
    };
    // With nothing selected, only the buttons that need no row are enabled.
    QVERIFY(!enabled("RemoveSelectedScene") && enabled("CreateScene") && enabled("ImportScene"));

    editor.profileList()->setCurrentRow(1);
    QCOMPARE(selected.last(), QVariantList{"*"});
    QVERIFY(enabled("RemoveSelectedScene") && enabled("RenameSelectedScene")
            && enabled("ExportSelectedScene"));
    const QListWidget *list = editor.profileList();
    // A click 5 px above the viewport's bottom lands below both rows in the 400 px editor. It
    // clears the selection and emits sigDeselectItem once.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(20, list->viewport()->height() - 5));
    QCOMPARE(deselected.size(), 1);
    QVERIFY(!enabled("RemoveSelectedScene") && !enabled("ExportSelectedScene"));

    QSignalSpy created(&editor, &OVProfileEditor::sigCreateProfile);
    // Creating only emits sigCreateProfile. The row count stays 2, so the editor itself adds no
    // row.
    editor.findChild<QPushButton *>("CreateScene")->click();
    QCOMPARE(created.size(), 1);
    QCOMPARE(editor.profileList()->count(), 2);
}

void TestOVProfileEditor::binding_data()
{
    // Each row gives the bindings of A, B, C, the row made current, the identifier applied to it,
    // the bindings expected afterwards, and the reminder text expected.
    QTest::addColumn<QStringList>("bindings");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("conflict"); // empty: none
    QTest::newRow("default taken from another row")
        << QStringList{"", "*", ""} << 0 << "*" << QStringList{"*", "", ""} << "2 “B”";
    QTest::newRow("application taken, only from the upper row")
        << QStringList{"", kApp, kApp} << 0 << kApp << QStringList{kApp, "", kApp} << "2 “B”";
    QTest::newRow("the row's own binding") << QStringList{"", "*"} << 1 << "*"
                                           << QStringList{"", "*"} << QString();
    // Clearing A's binding leaves B's kApp alone and raises no reminder.
    QTest::newRow("unbinding takes from nobody") << QStringList{kApp, kApp} << 0 << ""
                                                 << QStringList{"", kApp} << QString();
}

void TestOVProfileEditor::binding()
{
    QFETCH(QStringList, bindings);
    QFETCH(int, row);
    QFETCH(QString, identifier);
    QFETCH(QStringList, after);
    QFETCH(QString, conflict);
    const QList<ProfileInformation> made = makeProfiles(bindings);
    OVProfileEditor editor;
    show(editor);
    editor.profileList()->setCurrentRow(row);
    QSignalSpy changed(&editor, &OVProfileEditor::sigProfileAppIdentifierChanged);
    QSignalSpy reminded(&editor, &OVProfileEditor::sigConflictReminder);

    // The new identifier goes to the current row, as a change from the binding field would.
    editor.onAppIdentifierChanged(identifier);

    QStringList saved;
    QStringList shown;
    // Each row is checked in three places that must agree: the manifest on disk, the item's
    // AppIdentifierRole, and the ProfileInformation the editor builds from the item.
    for (int i = 0; i < made.size(); ++i) {
        saved << savedBinding(made[i]);
        shown << editor.profileList()->item(i)->data(OVProfileListWidget::AppIdentifierRole).toString();
        QCOMPARE(editor.profileInformation(editor.profileList()->item(i)).appIdentifier, after[i]);
    }
    QCOMPARE(saved, after);
    QCOMPARE(shown, after);
    // Counts the rows whose binding changed. For ["", "*", ""] becoming ["*", "", ""], that is two
    // rows, so two sigProfileAppIdentifierChanged signals are expected.
    const int changes = int(std::count_if(bindings.begin(), bindings.end(), [&, i = 0](const QString &was) mutable {
        return was != after[i++];
    }));
    QCOMPARE(changed.size(), changes);
    QCOMPARE(reminded.size(), conflict.isEmpty() ? 0 : 1);
    if (!conflict.isEmpty())
        QVERIFY2(reminded.first().at(0).toString().contains(conflict.left(1))
                     && reminded.first().at(0).toString().contains(conflict.mid(2)),
                 qPrintable(reminded.first().at(0).toString()));
}

void TestOVProfileEditor::removal_data()
{
    // Rows give the profile count, the answer to the question box, and whether removeProfile is
    // called directly instead of the button.
    QTest::addColumn<int>("profiles");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fromOutside");
    QTest::newRow("Yes on the last row") << 1 << int(QMessageBox::Yes) << false;
    QTest::newRow("Yes with rows left") << 2 << int(QMessageBox::Yes) << false;
    QTest::newRow("No") << 2 << int(QMessageBox::No) << false;
    QTest::newRow("asked from outside, Yes") << 2 << int(QMessageBox::Yes) << true;
}

void TestOVProfileEditor::removal()
{
    QFETCH(int, profiles);
    QFETCH(int, answer);
    QFETCH(bool, fromOutside);
    // Makes `profiles` unbound profiles, A first.
    const QList<ProfileInformation> made = makeProfiles(QStringList(profiles, QString()));
    OVProfileEditor editor;
    show(editor);
    QSignalSpy removed(&editor, &OVProfileEditor::sigRemoveProfile);
    Answers answers{QMessageBox::StandardButton(answer)};
    if (fromOutside) {
        ProfileInformation asked = made[0];
        // The name passed from outside is stale, yet the question must still name “A”. The text
        // therefore comes from the row, not from the passed name.
        asked.name = QStringLiteral("stale name");
        editor.removeProfile(asked);
    } else {
        editor.profileList()->setCurrentRow(0);
        editor.findChild<QPushButton *>("RemoveSelectedScene")->click();
    }
    // Both paths ask exactly one question, with the Question icon.
    QCOMPARE(answers.asked.size(), 1);
    QCOMPARE(answers.asked.first().first, QMessageBox::Question);
    QVERIFY(answers.asked.first().second.contains("“A”"));
    if (answer == QMessageBox::No) {
        QCOMPARE(removed.size(), 0);
        QCOMPARE(editor.profileList()->count(), profiles);
        return;
    }
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(0).value<ProfileInformation>(), made[0]);
    // The second argument is true only when the removed row was the last one: with one profile it
    // is true, with two it is false.
    QCOMPARE(removed.first().at(1).toBool(), profiles == 1);
    QCOMPARE(editor.profileList()->count(), profiles - 1);
    // No row stays selected after a removal.
    QVERIFY(!editor.getSelectedProfileItem());
}

// A removal made in the editor tells whatever mirrors the rows (the page
// bar's scene row); one asked for from outside is left to its caller.
void TestOVProfileEditor::removalOnTheSceneModel()
{
    const QList<ProfileInformation> made = makeProfiles({"", "", ""}, kSceneModel);
    OVProfileEditor editor;
    show(editor, kSceneModel);
    QSignalSpy rowsChanged(&editor, &OVProfileEditor::sigRowsChanged);
    Answers answers(QMessageBox::Yes);
    // Removing C by the button emits sigRowsChanged once. Removing A through removeProfile drops
    // another row but adds no signal.
    editor.profileList()->setCurrentRow(2);
    editor.findChild<QPushButton *>("RemoveSelectedScene")->click();
    QCOMPARE(editor.profileList()->count(), 2);
    QCOMPARE(rowsChanged.size(), 1);
    editor.removeProfile(made[0]);
    QCOMPARE(editor.profileList()->count(), 1);
    QCOMPARE(rowsChanged.size(), 1);
}

void TestOVProfileEditor::renameInPlace_data()
{
    // The typed text and the name expected on the first row afterwards.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("new name") << "Studio" << "Studio";
    // A name already used by row B is accepted unchanged.
    QTest::newRow("another row's name") << "B" << "B";
    QTest::newRow("empty keeps the old name") << "" << "A";
}

void TestOVProfileEditor::renameInPlace()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    makeProfiles({"", ""});
    OVProfileEditor editor;
    show(editor);
    QSignalSpy renamed(&editor, &OVProfileEditor::sigRenameProfile);
    QSignalSpy rowsChanged(&editor, &OVProfileEditor::sigRowsChanged);
    editor.profileList()->setCurrentRow(0);
    // The button opens an inline QLineEdit inside the list. It appears asynchronously, hence the
    // polling.
    editor.findChild<QPushButton *>("RenameSelectedScene")->click();
    QLineEdit *field = nullptr;
    QTRY_VERIFY((field = editor.profileList()->findChild<QLineEdit *>()) && field->isVisible());
    // Selecting and deleting first clears "A", so typed text replaces the old name rather than
    // extending it.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);

    // The view commits and closes the field at its next turn.
    QTRY_VERIFY(!editor.profileList()->findChild<QLineEdit *>());
    QCOMPARE(rowNames(*editor.profileList()).first(), shown);
    // An empty name emits neither sigRenameProfile nor sigRowsChanged. A real rename emits one of
    // each, on kModel too, and carries the typed name.
    QCOMPARE(renamed.size(), typed.isEmpty() ? 0 : 1);
    QCOMPARE(rowsChanged.size(), renamed.size());
    if (!typed.isEmpty())
        QCOMPARE(renamed.first().at(0).value<ProfileInformation>().name, typed);
}

// The proposed file takes the remembered folder and the scene's name; the
// archive written comes back as a new profile, announced by the store.
void TestOVProfileEditor::exportAndImportAgain()
{
    const QList<ProfileInformation> made = makeProfiles({""});
    ProfileInformation odd = made[0];
    // The stored name holds dots and slashes. The proposed file must become "LiveShow", with the
    // separators and dot segments dropped.
    odd.name = QStringLiteral("../Live/Show");
    OVProfileManager::instance()->renameManifestProfileName(odd);
    QTemporaryDir folder;
    // The remembered save folder. The expected proposal appends the file name directly, so the
    // stored path ends with a separator.
    Utilities::saveSaveFilePath(folder.path());
    OVProfileEditor editor;
    show(editor);
    editor.profileList()->setCurrentRow(0);
    QString proposed;
    const QString archive = folder.filePath("show.orvaneProfile");
    QString filters;
    // Both the save and open dialogs get the same path, so the import reads exactly the archive
    // the export wrote. Only the save call records the proposed start path.
    OVFileDialog::setResponder([&](OVFileDialog::Mode mode, const QString &, const QString &start,
                                   const QString &filter) {
        if (mode == OVFileDialog::Mode::Save)
            proposed = start;
        filters = filter;
        return archive;
    });
    QSignalSpy exported(OVProfileManager::instance(), &OVProfileManager::sigExportProfile);
    editor.findChild<QPushButton *>("ExportSelectedScene")->click();
    QCOMPARE(proposed, Utilities::getSaveFilePath() + "LiveShow.orvaneProfile");
    QVERIFY2(filters.endsWith("(*.orvaneProfile)"), qPrintable(filters));
    // Export finishes asynchronously; its second argument reports success.
    QTRY_COMPARE_WITH_TIMEOUT(exported.size(), 1, 10000);
    QVERIFY(exported.first().at(1).toBool());

    QSignalSpy imported(OVProfileManager::instance(), &OVProfileManager::sigImportProfile);
    editor.findChild<QPushButton *>("ImportScene")->click();
    QTRY_COMPARE_WITH_TIMEOUT(imported.size(), 1, 10000);
    // The imported copy gets its own profileName, so the store now holds two kModel profiles.
    const ProfileInformation back = imported.first().at(1).value<ProfileInformation>();
    QVERIFY(back.profileName != made[0].profileName);
    QCOMPARE(OVProfileManager::instance()->getManifestProfileNameList().value(kModel).size(), 2);
    QCOMPARE(editor.profileList()->count(), 1); // the main window refills the list
    // Importing remembers the archive's folder, in native separators and with a trailing
    // separator.
    QCOMPARE(Utilities::getOpenFilePath(), QDir::toNativeSeparators(folder.path() + "/"));
}

void TestOVProfileEditor::refusedImports_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("suffix");
    // Two bad files: one with the profile suffix whose contents do not import, and one with a
    // foreign suffix.
    QTest::newRow("truncated archive") << QByteArray("PK\x03\x04 truncated", 15) << ".orvaneProfile";
    QTest::newRow("not a profile archive") << QByteArray("plain text") << ".txt";
}

void TestOVProfileEditor::refusedImports()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, suffix);
    makeProfiles({""});
    QTemporaryDir folder;
    const QString archive = folder.filePath("broken" + suffix);
    QVERIFY(TestSupport::writeBytes(archive, bytes));
    OVProfileEditor editor;
    show(editor);
    Answers answers(QMessageBox::Ok);
    // Called directly, with no file dialog. The refusal comes asynchronously as one Critical box.
    editor.onImportProfile(archive);
    QTRY_COMPARE_WITH_TIMEOUT(answers.asked.size(), 1, 10000);
    QCOMPARE(answers.asked.first().first, QMessageBox::Critical);
    // A refused import leaves no trace: one manifest entry and one profile folder, as before.
    QCOMPARE(OVProfileManager::instance()->getManifestProfileNameList().value(kModel).size(), 1);
    QCOMPARE(QDir(Utilities::getOrvaneProfilePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

void TestOVProfileEditor::menuOnEmptySpace()
{
    makeProfiles({""});
    OVProfileEditor editor;
    show(editor);
    editor.profileList()->setCurrentRow(0);
    QSignalSpy removed(&editor, &OVProfileEditor::sigRemoveProfile);
    Answers answers(QMessageBox::Yes);
    MenuAnswer menu(1); // Delete
    const QListWidget *list = editor.profileList();
    // A right click below the only row opens the context menu there, with four entries.
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(20, list->viewport()->height() - 5));
    QTRY_COMPARE(menu.shown.size(), 1);
    QCOMPARE(menu.shown.first().texts.size(), 4);
    // The click also clears the selection, so choosing entry 1 has no row to act on. No question
    // is asked and nothing is removed.
    QVERIFY(!editor.getSelectedProfileItem());
    QCOMPARE(answers.asked.size(), 0);
    QCOMPARE(removed.size(), 0);
}

void TestOVProfileEditor::rowsMoveByRealDrags()
{
    // Real drags need the X server. The test class below does them, and this slot only reruns
    // under Xvfb or skips.
    OV_RERUN_ON_XVFB_OR_SKIP();
}

// Runs on Xvfb with platform "xcb": real drags, held by XTest.
class TestOVProfileListDragsOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(TestSupport::initTestHome(), "run through ctest"); }
    void rowMoves_data();
    void rowMoves();
};

void TestOVProfileListDragsOnX11::rowMoves_data()
{
    // offset is the drop height in pixels below the top of the target row: 10 for its upper half,
    // 30 for its lower half. kBelow drops under all rows. reported holds the expected
    // sigProfileItemPositionChanged arguments.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QVariantList>("reported"); // empty: nothing
    QTest::newRow("third onto the upper half of the first")
        << 3 << 2 << 0 << 10 << QStringList{"C", "A", "B"} << QVariantList{2, 0};
    QTest::newRow("third onto the lower half of the first")
        << 3 << 2 << 0 << 30 << QStringList{"A", "C", "B"} << QVariantList{2, 1};
    // Dropping B on A's lower half keeps the order but still reports the move {1, 1}.
    QTest::newRow("second onto the lower half of the first")
        << 3 << 1 << 0 << 30 << QStringList{"A", "B", "C"} << QVariantList{1, 1};
    // Drops that leave the row where it was report nothing.
    QTest::newRow("third onto the lower half of the second")
        << 3 << 2 << 1 << 30 << QStringList{"A", "B", "C"} << QVariantList{};
    QTest::newRow("first onto the upper half of the second")
        << 3 << 0 << 1 << 10 << QStringList{"A", "B", "C"} << QVariantList{};
    QTest::newRow("first onto the lower half of the second")
        << 3 << 0 << 1 << 30 << QStringList{"B", "A", "C"} << QVariantList{0, 1};
    // A dropped below all rows ends last; the second value reported is the row count, 3.
    QTest::newRow("first below the rows")
        << 3 << 0 << kBelow << 0 << QStringList{"B", "C", "A"} << QVariantList{0, 3};
    QTest::newRow("a single row") << 1 << 0 << kBelow << 0 << QStringList{"A"} << QVariantList{};
}

void TestOVProfileListDragsOnX11::rowMoves()
{
    QFETCH(int, rows);
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(int, offset);
    QFETCH(QStringList, order);
    QFETCH(QVariantList, reported);
    // A bare list with rows named A, B, C…, so drags are tested without the editor.
    OVProfileListWidget list;
    for (int i = 0; i < rows; ++i)
        list.addCustomItem(":/images/menu_icon_24.png", QString(QChar('A' + i)), QString());
    list.setGeometry(0, 0, 300, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy moved(&list, &OVProfileListWidget::sigProfileItemPositionChanged);
    // Sources are pressed 20 px into the row. Targets are `offset` px below the target row's top
    // edge, or near the viewport's bottom for kBelow.
    const auto point = [&list](int row, int y) {
        return row == kBelow ? QPoint(20, list.viewport()->height() - 5)
                             : list.visualItemRect(list.item(row)).topLeft() + QPoint(20, y);
    };

    // XTest works in screen coordinates, so both points are mapped to global.
    QVERIFY(XTestDrag::drag(&list, list.viewport()->mapToGlobal(point(from, 20)),
                            list.viewport()->mapToGlobal(point(onto, offset))));

    QCOMPARE(rowNames(list), order);
    QCOMPARE(moved.size(), reported.isEmpty() ? 0 : 1);
    if (!reported.isEmpty()) {
        QCOMPARE(moved.first(), reported);
        // After a reported move, the list has no current item.
        QVERIFY(!list.currentItem());
    }
}

// Both classes are registered. The drag class is the one run again on the X11 platform, which
// rowsMoveByRealDrags defers to.
OV_TEST_MAIN_WITH_X11_RERUN(TestOVProfileEditor, TestOVProfileListDragsOnX11)
#include "tst_ovprofileeditor.moc"
