// Editing a key slot with mouse, context menu, keyboard and clipboard, and
// deleting its action: real profiles and folder children from the profile
// store, the in-process clipboard, the test plugin with a property inspector
// connection, and headless virtual keypads.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <QWidgetAction>

#include <memory>

#include "ovlibrary/ui/custommessagebox.h"
#include "keypadcontrol.h"
#include "keyslotfixture.h"
#include "OVCommon/src/language/languageutilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovactionquestiondialog.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "testpluginrun.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"
#include "viewkeypad.h"

using namespace KeySlotFixture;

namespace {

// Action UUID declared in the test plugin's manifest with no restrictions, so it can be copied,
// pasted and deleted on an ordinary keypad slot.
const QString kAction = QStringLiteral("com.example.editing.action");
// Declared with OnlySupportedInMultiActions set, so pasteCheck expects a paste of it onto a keypad
// slot to be refused even though the kinds match.
const QString kMultiOnly = QStringLiteral("com.example.editing.multionly");
// Folder key UUID: its ProfileUUID setting names a child profile, a double click on it emits the
// folder signal, and a paste of it copies the whole child tree.
const QString kOpenChild = QStringLiteral("com.nevric.orvane.profile.openchild");
// Back key UUID: backKeyIsNotEdited expects no menu, copy, paste, delete or drag on a slot holding
// it, and a double click on it emits the return signal.
const QString kBack = QStringLiteral("com.nevric.orvane.profile.backtoparent");
// Timeout in milliseconds passed to every waiting call here: plugin start, plugin events, signal
// spies, keypad sessions and the keypad command log.
constexpr int kWait = 10000;
// The same vendor id, product id and serial go both to the virtual keypad session and to
// openHidDevice, so the device opens the keypad started in that test.
constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
const QString kSerial = QStringLiteral("EDITING01");
// Another location of kModel than kLocation.
constexpr int kOtherLocation = 9;

// Manifest the test plugin is installed with once, in initTestCase; its two actions are the ones
// the paste checks tell apart.
QJsonObject pluginManifest()
{
    return QJsonObject{
        {"Name", "editing"},
        {"Version", "1.0"},
        {"CodePath", "testplugin"},
        {"Actions", QJsonArray{QJsonObject{{"UUID", kAction}},
                               QJsonObject{{"UUID", kMultiOnly},
                                           {"OnlySupportedInMultiActions", true}}}},
    };
}

// Menu entries, dialog buttons and error titles are compared through this lookup, so expected
// texts follow the language loaded in initTestCase rather than fixed strings.
QString translated(const QString &key)
{
    return LanguageUtilities::instance(nullptr)->getTranslation(key, key, QString());
}

// Top to bottom: an enabled entry's text, "(text)" for a disabled one, "-"
// for a separator.
QStringList entriesOf(const QMenu &menu)
{
    // Built in menu order, so comparing lists also checks the order of entries and separators.
    QStringList entries;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            entries.append("-");
        } else if (auto *shown = qobject_cast<QWidgetAction *>(action)) {
            const auto *label = qobject_cast<QLabel *>(shown->defaultWidget());
            const QString text = label ? label->text() : QStringLiteral("<no label>");
            entries.append(action->isEnabled() ? text : "(" + text + ")");
        } else {
            entries.append(action->text());
        }
    }
    return entries;
}

// Returns the clipboard contents only when their objectName is "ovCopyAction", the name a slot's
// copy gives its payload and the one pasteOfAnotherCopyTakesItsOnePicture sets by hand; null means
// nothing copied, including after a clear.
const QMimeData *copiedPayload()
{
    const QMimeData *payload = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return payload && payload->objectName() == "ovCopyAction" ? payload : nullptr;
}

// Matches the exact button text and returns the first match among all descendants, or null when
// none has that text.
QAbstractButton *buttonOf(QDialog &dialog, const QString &text)
{
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The ActionID is fixed, so each test's folder key carries the same id; ProfileUUID must name a
// child created by createFolderActionProfile for the key to lead anywhere.
ActionData folderKey(const QString &childName)
{
    ActionData action = pluginAction(kOpenChild, "f0000000-0000-0000-0000-000000000001");
    action.Name = QStringLiteral("Open Folder");
    action.Settings = QJsonObject{{"ProfileUUID", childName}};
    return action;
}

// The manifest's Actions object is keyed by position, one record each; the set of their ActionID
// values lets a copied tree be checked for fresh, non-overlapping ids.
QSet<QString> actionIdsIn(const QString &profileFolder)
{
    QSet<QString> ids;
    const QJsonObject manifest = TestSupport::readManifest(profileFolder);
    for (const QJsonValue &action : manifest.value("Actions").toObject())
        ids.insert(action.toObject().value("ActionID").toString());
    return ids;
}

// How init's responder answers the delete question: Confirm clicks Delete with the box unticked,
// ConfirmTicked clicks Delete with it ticked, CancelTicked clicks Cancel with it ticked, Close
// returns without clicking, which counts as asked but not confirmed.
enum Answer { Confirm, ConfirmTicked, CancelTicked, Close };

} // namespace

// Registered so QFETCH can carry Answer and Qt::MouseButton through the data rows.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Qt::MouseButton)

class TestKeySlotEditing : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once before everything, init before each row of each test, cleanup
    // after each row and cleanupTestCase at the end.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pressSelectsAndTells_data();
    void pressSelectsAndTells();
    void menuFollowsTheTable_data();
    void menuFollowsTheTable();
    void menuEntriesRunTheirOperations();
    void backKeyIsNotEdited();
    void doubleClickNavigates_data();
    void doubleClickNavigates();
    void dragStartsAtTheDragDistance();
    void pasteCheck_data();
    void pasteCheck();
    void deleteKeys_data();
    void deleteKeys();
    void deleteClosesTheInspectorAndClearsTheKey();
    void folderPasteCopiesTheChildTree();
    void folderPasteRefused_data();
    void folderPasteRefused();
    void pasteGivesEachStateItsOwnPicture_data();
    void pasteGivesEachStateItsOwnPicture();
    void pasteOfAnotherCopyTakesItsOnePicture();
    void pastedMultiActionStepsAreItsOwn();
    void buttonPasteSavesAndDeleteRestoresThePreset();
    void questionsAnswerAsTheQuestionDialog_data();
    void questionsAnswerAsTheQuestionDialog();

private:
    // Slot placed on the setup page at the given location; see the definition for how an action is
    // put into it.
    std::unique_ptr<OVActionCanvasLabel> slotWith(const ActionData &action,
                                                  int location = kLocation) const;

    // Lives for the whole run: the test plugin is installed under it, and
    // pasteOfAnotherCopyTakesItsOnePicture writes its picture there, outside any profile.
    QTemporaryDir m_dir;
    // Begun in init and ended in cleanup; supplies the device, the page and its profile paths, and
    // placed slots.
    Setup m_setup;
    // What the menu hook saw and which entry it triggers.
    QList<QStringList> m_menus;
    // Style sheet of the last menu shown, checked to carry a QMenu rule.
    QString m_menuStyle;
    // Untranslated entry text the hook triggers; empty means the hook only records the menu.
    QString m_pick;
    // How the delete question is answered and how often it was asked.
    Answer m_answer = Close;
    int m_asked = 0;
    // Text of the first QLabel of the last question dialog, compared in deleteKeys.
    QString m_question;
    // One "title: text" string per message box shown, each answered Ok by init's responder so no
    // box blocks.
    QStringList m_errors;
};

// The private home must exist before any profile or setting is touched, and the language must be
// loaded before translated() is used; the plugin starts once for all tests, and an empty result
// from start means it failed.
void TestKeySlotEditing::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    // Pointer types registered so signal spies can record signals that carry them.
    qRegisterMetaType<OVDevice *>();
    qRegisterMetaType<OVActionCanvasLabel *>();
    LanguageUtilities::instance(nullptr)->initLanguage(QStringLiteral("Common"));
    LanguageUtilities::instance(nullptr)->setLanguageString(QStringLiteral("en"));
    QVERIFY(m_dir.isValid());
    QVERIFY(!TestPluginRun::start(m_dir.path(), "editing.ovPlugin", OV_TEST_PLUGIN,
                                  pluginManifest(), kWait)
                 .isEmpty());
}

void TestKeySlotEditing::cleanupTestCase()
{
    // The plugin singletons are released only after the last test, since every test shares the one
    // running plugin.
    OVPluginManager::release();
    OVPluginServer::release();
}

// Resets the recorded state and installs fresh hooks before each row, so no row sees another's
// menus, answers or errors.
void TestKeySlotEditing::init()
{
    QVERIFY(m_setup.begin());
    // Switched back on because deleteKeys, the menu delete and the question tests change this
    // persisted setting.
    Utilities::setShowQueryDeleteActionDialogFlag(true);
    // Cleared so a copy from an earlier row cannot make a paste possible.
    QGuiApplication::clipboard()->clear();
    m_menus.clear();
    m_pick.clear();
    m_answer = Close;
    m_asked = 0;
    m_errors.clear();
    // The hook runs while the menu is open: it records the entries and style, then triggers each
    // action whose own text, not the label shown, equals the translation of m_pick.
    OVActionCanvasLabel::setMenuHook([this](QMenu &menu) {
        m_menus.append(entriesOf(menu));
        m_menuStyle = menu.styleSheet();
        for (QAction *action : menu.actions()) {
            if (!m_pick.isEmpty() && action->text() == translated(m_pick))
                action->trigger();
        }
    });
    // Counts each question and records its text; for Close it leaves without clicking, otherwise
    // it ticks the box for every answer but Confirm and clicks Delete, or Cancel for CancelTicked.
    OVActionQuestionDialog::setResponder([this](QDialog &dialog) {
        ++m_asked;
        m_question = dialog.findChild<QLabel *>()->text();
        if (m_answer == Close)
            return;
        dialog.findChild<QCheckBox *>()->setChecked(m_answer != Confirm);
        buttonOf(dialog, translated(m_answer == CancelTicked ? "Cancel" : "Delete"))->click();
    });
    // Stands in for every message box: records it and answers Ok at once.
    CustomMessageBox::setResponder([this](QMessageBox::Icon, const QString &title,
                                          const QString &text) {
        m_errors.append(title + ": " + text);
        return QMessageBox::Ok;
    });
    // Drains the plugin's messages so far, so a later received() in the test sees only that test's
    // events.
    TestPluginRun::received(kAction, kWait); // start from nothing
}

void TestKeySlotEditing::cleanup()
{
    // Hooks capture this and the row's state, so each is cleared after the row and installed
    // afresh by the next init.
    OVActionCanvasLabel::setMenuHook({});
    OVActionQuestionDialog::setResponder({});
    CustomMessageBox::setResponder({});
    QGuiApplication::clipboard()->clear();
    m_setup.end();
}

// Returns a placed slot sized 72 by 72, so default mouse positions and points such as (60,60) land
// inside it; an ActionData with an empty UUID leaves the slot empty and writes nothing.
std::unique_ptr<OVActionCanvasLabel> TestKeySlotEditing::slotWith(const ActionData &action,
                                                                  int location) const
{
    auto slot = m_setup.placedSlot(location);
    slot->resize(72, 72);
    if (!action.UUID.isEmpty()) {
        slot->setActionData(action);
        // Saves the record read back from the slot after setActionData, so the manifest entry
        // matches what the slot holds, including its coordinates, and savedAction can find it.
        OVProfileManager::instance()->onInsertAction(m_setup.page.page.profileName,
                                                     m_setup.page.page.profilePath,
                                                     slot->getActionData());
    }
    return slot;
}

// Left presses select the slot and tell either the inspector or the add-action tips, by whether it
// holds an action; middle and right presses select nothing.
void TestKeySlotEditing::pressSelectsAndTells_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("holding");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("told");
    QTest::newRow("left on an action") << Qt::LeftButton << true << true << "inspector";
    QTest::newRow("left on an empty slot") << Qt::LeftButton << false << true << "tips";
    QTest::newRow("middle") << Qt::MiddleButton << true << false << "";
    QTest::newRow("right, not yet released") << Qt::RightButton << true << false << "";
}

void TestKeySlotEditing::pressSelectsAndTells()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, holding);
    QFETCH(bool, selected);
    QFETCH(QString, told);
    // An empty ActionData gives an empty slot, the case in which a left press shows tips.
    auto slot = slotWith(holding ? pluginAction(kAction) : ActionData());
    QSignalSpy inspector(slot.get(), &OVActionCanvasLabel::sigShowActionPropertyInspectorWidget);
    QSignalSpy tips(slot.get(), &OVActionCanvasLabel::sigShowAddActionTipsWidget);

    // A press alone, with no release: the right button row shows the menu only opens on release.
    QTest::mousePress(slot.get(), button);

    QCOMPARE(slot->isOnClickStyles(), selected);
    QCOMPARE(inspector.size(), told == "inspector" ? 1 : 0);
    QCOMPARE(tips.size(), told == "tips" ? 1 : 0);
    // No row opens a menu on a press.
    QVERIFY(m_menus.isEmpty());
}

void TestKeySlotEditing::menuFollowsTheTable_data()
{
    // The spacing between name and shortcut must match the menu exactly, since entries are
    // compared as whole strings.
    const QString copy = QStringLiteral("Copy        Ctrl+C");
    const QString paste = QStringLiteral("Paste        Ctrl+V");
    const QString remove = QStringLiteral("Delete");
    QTest::addColumn<bool>("pasteable");
    QTest::addColumn<bool>("holding");
    QTest::addColumn<QStringList>("entries");
    // An empty slot has no separator and no Delete, and its Copy is disabled; Paste is disabled
    // whenever nothing suitable was copied.
    QTest::newRow("pasteable, holding") << true << true << QStringList{copy, paste, "-", remove};
    QTest::newRow("pasteable, empty") << true << false << QStringList{"(" + copy + ")", paste};
    QTest::newRow("nothing to paste, holding")
        << false << true << QStringList{copy, "(" + paste + ")", "-", remove};
    QTest::newRow("nothing to paste, empty")
        << false << false << QStringList{"(" + copy + ")", "(" + paste + ")"};
}

void TestKeySlotEditing::menuFollowsTheTable()
{
    QFETCH(bool, pasteable);
    QFETCH(bool, holding);
    QFETCH(QStringList, entries);
    // A second slot at another location copies kAction when the row is pasteable; otherwise the
    // clipboard stays as init cleared it.
    auto source = slotWith(pluginAction(kAction), kOtherLocation);
    if (pasteable)
        source->copyAction();
    auto slot = slotWith(holding ? pluginAction(kAction) : ActionData());
    QSignalSpy inspector(slot.get(), &OVActionCanvasLabel::sigShowActionPropertyInspectorWidget);
    QSignalSpy tips(slot.get(), &OVActionCanvasLabel::sigShowAddActionTipsWidget);

    // A full click, press then release, so the menu opens and the hook records it once.
    QTest::mouseClick(slot.get(), Qt::RightButton);

    QCOMPARE(m_menus, QList<QStringList>{entries});
    QVERIFY(m_menuStyle.contains("QMenu"));
    QVERIFY(slot->isOnClickStyles());
    // The right click also selects and tells exactly one of the two widgets: the inspector for a
    // held action, tips for an empty slot.
    QCOMPARE(inspector.size() + tips.size(), 1);
    QCOMPARE(inspector.size(), holding ? 1 : 0);
}

// Copy, paste and delete, each run through its menu entry while the menu is open.
void TestKeySlotEditing::menuEntriesRunTheirOperations()
{
    auto source = slotWith(pluginAction(kAction, "a0000000-0000-0000-0000-00000000000a"));
    auto target = slotWith(ActionData(), kOtherLocation);

    // Set before the click, because the hook triggers the entry while handling that menu.
    m_pick = "Copy";
    QTest::mouseClick(source.get(), Qt::RightButton);
    QVERIFY(copiedPayload());
    QCOMPARE(source->getActionData().Controller, QString("Keypad")); // given at copy time

    m_pick = "Paste";
    QSignalSpy inspector(target.get(), &OVActionCanvasLabel::sigShowActionPropertyInspectorWidget);
    QTest::mouseClick(target.get(), Qt::RightButton);
    // The paste is saved at the target's coordinates with the same UUID but a new, non-empty
    // ActionID, and the target slot adopts that saved id.
    const QJsonObject pasted = savedAction(m_setup.page, target->getActionData().coordinates);
    QCOMPARE(pasted.value("UUID").toString(), kAction);
    QVERIFY(!pasted.value("ActionID").toString().isEmpty());
    QVERIFY(pasted.value("ActionID").toString() != source->getActionID());
    QCOMPARE(target->getActionID(), pasted.value("ActionID").toString());
    QCOMPARE(inspector.size(), 1); // the paste; the right click on the empty slot shows tips

    // A confirmed delete through the menu asks once, empties the slot and its saved record, and
    // leaves the question switched on because Confirm leaves the box unticked.
    m_pick = "Delete";
    m_answer = Confirm;
    QTest::mouseClick(source.get(), Qt::RightButton);
    QCOMPARE(m_asked, 1);
    QVERIFY(!source->haveAction());
    QVERIFY(savedAction(m_setup.page).isEmpty());
    QVERIFY(Utilities::getShowQueryDeleteActionDialogFlag());
}

void TestKeySlotEditing::backKeyIsNotEdited()
{
    // A slot with a copyable action, so the paste attempts below have something valid to offer.
    auto other = slotWith(pluginAction(kAction), kOtherLocation);
    auto back = slotWith(pluginAction(kBack, "b0000000-0000-0000-0000-00000000000b"));
    QSignalSpy inspector(back.get(), &OVActionCanvasLabel::sigShowActionPropertyInspectorWidget);

    QTest::mouseClick(back.get(), Qt::RightButton);
    QVERIFY(back->isOnClickStyles());
    QCOMPARE(inspector.size(), 1);
    QVERIFY(m_menus.isEmpty());

    // Both the shortcut and the direct call are tried; neither leaves an ovCopyAction payload.
    QTest::keyClick(back.get(), Qt::Key_C, Qt::ControlModifier);
    back->copyAction();
    QVERIFY(!copiedPayload());
    // A valid copy is put on the clipboard, then pasted by shortcut and by call, and Delete is
    // pressed; the back key must still be there and nothing must be asked.
    other->copyAction();
    QTest::keyClick(back.get(), Qt::Key_V, Qt::ControlModifier);
    back->pasteAction();
    QTest::keyClick(back.get(), Qt::Key_Delete);
    QCOMPARE(back->getActionUUID(), kBack);
    QCOMPARE(m_asked, 0);

    // Moves 55 pixels on each axis, far past the start distance used in
    // dragStartsAtTheDragDistance, yet no QDrag child appears.
    QTest::mousePress(back.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(back.get(), QPoint(60, 60));
    QVERIFY(!back->findChild<QDrag *>());
}

void TestKeySlotEditing::doubleClickNavigates_data()
{
    // Back and folder keys emit their own signal and then select tips, both multi-action kinds
    // emit the multi-action signal, page keys emit previous or next, and a hotkey emits none of
    // these.
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("back") << kBack << QStringList{"return", "select tips"};
    QTest::newRow("folder") << kOpenChild << QStringList{"folder", "select tips"};
    QTest::newRow("routine") << "com.nevric.orvane.multiactions.routine"
                             << QStringList{"multi-action"};
    QTest::newRow("random") << "com.nevric.orvane.multiactions.random"
                            << QStringList{"multi-action"};
    QTest::newRow("previous page") << "com.nevric.orvane.page.previous" << QStringList{"previous"};
    QTest::newRow("next page") << "com.nevric.orvane.page.next" << QStringList{"next"};
    QTest::newRow("hotkey") << "com.nevric.orvane.system.hotkey" << QStringList{};
}

void TestKeySlotEditing::doubleClickNavigates()
{
    QFETCH(QString, uuid);
    QFETCH(QStringList, told);
    auto slot = slotWith(pluginAction(uuid, "d0000000-0000-0000-0000-00000000000d"));
    QStringList heard;
    // Each watched signal appends its name when emitted, so heard holds the signals in emission
    // order.
    const auto hear = [&](auto signal, const QString &name) {
        connect(slot.get(), signal, this, [&heard, name] { heard.append(name); });
    };
    hear(&OVActionCanvasLabel::doubleClickedReturnAction, "return");
    hear(&OVActionCanvasLabel::doubleClickedFolderAction, "folder");
    hear(&OVActionCanvasLabel::doubleClickedMultiAction, "multi-action");
    hear(&OVActionCanvasLabel::sigPreviousPage, "previous");
    hear(&OVActionCanvasLabel::sigNextPage, "next");
    hear(&OVActionCanvasLabel::sigShowSelectActionTipsWidget, "select tips");
    QStringList recordsHanded;
    // Collects the ActionID each return or folder signal hands over.
    const auto handed = [&recordsHanded](const ActionData &record) {
        recordsHanded.append(record.ActionID);
    };
    connect(slot.get(), &OVActionCanvasLabel::doubleClickedReturnAction, this, handed);
    connect(slot.get(), &OVActionCanvasLabel::doubleClickedFolderAction, this, handed);

    // What the platform sends for a double click.
    QTest::mouseClick(slot.get(), Qt::LeftButton);
    // A point inside the 72 by 72 slot; the sequence press, release, double click, release is what
    // a platform delivers for a double click.
    const QPointF at(8, 8);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, slot->mapToGlobal(at), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slot.get(), &doubleClick);
    QTest::mouseRelease(slot.get(), Qt::LeftButton);

    // The whole list is compared, so extra or reordered signals fail the row.
    QCOMPARE(heard, told);
    QVERIFY(slot->isOnClickStyles()); // from the first click
    // For the back and folder rows exactly one record is handed, and it is the slot's own.
    if (!recordsHanded.isEmpty())
        QCOMPARE(recordsHanded, QStringList{slot->getActionID()});
}

void TestKeySlotEditing::dragStartsAtTheDragDistance()
{
    auto slot = slotWith(pluginAction(kAction));
    // Taken from the application, so the test follows whatever distance the platform or style
    // sets.
    const int distance = QApplication::startDragDistance();
    const QPoint press(4, 4);
    QTest::mousePress(slot.get(), Qt::LeftButton, {}, press);

    // Offset (distance - 1, 0) has a manhattan length one short of the distance, and no drag
    // starts.
    QTest::mouseMove(slot.get(), press + QPoint(distance - 1, 0));
    QVERIFY(!slot->findChild<QDrag *>());
    // This offset's manhattan length is exactly the distance: for a distance of 10 it is (5,5),
    // for 11 it is (6,5); here the drag is expected to begin.
    QTest::mouseMove(slot.get(), press + QPoint(distance - distance / 2, distance / 2));

    // The drag is looked up as a child of the slot; its mime data is parented to the slot, carries
    // the text "ovActionCanvasLabel", and its hot spot is the press point.
    const QDrag *drag = slot->findChild<QDrag *>();
    QVERIFY(drag);
    QCOMPARE(drag->source(), slot.get());
    QCOMPARE(drag->mimeData()->parent(), slot.get());
    QCOMPARE(drag->mimeData()->text(), QString("ovActionCanvasLabel"));
    QCOMPARE(drag->hotSpot(), press);
}

void TestKeySlotEditing::pasteCheck_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("targetKind");
    QTest::addColumn<bool>("pasteable");
    // A paste is allowed only onto a slot of the copy's kind and never for an action marked for
    // multi-actions only; a UUID that no plugin declares is still allowed.
    QTest::newRow("same kind") << kAction << "Keypad" << true;
    QTest::newRow("other kind") << kAction << "Knob" << false;
    QTest::newRow("only in multi-actions") << kMultiOnly << "Keypad" << false;
    QTest::newRow("no plugin declares it") << "com.example.editing.none" << "Keypad" << true;
}

void TestKeySlotEditing::pasteCheck()
{
    QFETCH(QString, uuid);
    QFETCH(QString, targetKind);
    QFETCH(bool, pasteable);
    auto source = slotWith(pluginAction(uuid, "c0000000-0000-0000-0000-00000000000c"));
    auto target = slotWith(ActionData(), kOtherLocation);
    // Changes the kind the paste is checked against; the copy's kind is "Keypad", which copying
    // sets, as menuEntriesRunTheirOperations shows.
    target->setController(targetKind);

    QTest::keyClick(target.get(), Qt::Key_C, Qt::ControlModifier); // empty: copies nothing
    QVERIFY(!copiedPayload());
    QTest::keyClick(source.get(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(copiedPayload());
    // The check on its own must give the same verdict as the paste below.
    QCOMPARE(target->havePasteData(), pasteable);
    QTest::keyClick(target.get(), Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(target->haveAction(), pasteable);
    QCOMPARE(target->getActionUUID(), pasteable ? uuid : QString());
}

void TestKeySlotEditing::deleteKeys_data()
{
    // Per row: the key pressed, whether the slot was selected first, the question setting before
    // and after, the answer, and whether a question was asked and the action deleted.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("askBefore");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("askAfter");
    QTest::newRow("Delete, confirmed")
        << int(Qt::Key_Delete) << true << true << Confirm << true << true << true;
    // Backspace deletes like Delete; confirming with the box ticked turns the question off for
    // later deletes.
    QTest::newRow("Backspace, confirmed with the box ticked")
        << int(Qt::Key_Backspace) << true << true << ConfirmTicked << true << true << false;
    QTest::newRow("box ticked, cancelled")
        << int(Qt::Key_Delete) << true << true << CancelTicked << true << false << true;
    QTest::newRow("closed")
        << int(Qt::Key_Delete) << true << true << Close << true << false << true;
    // With the question off, the delete happens without asking, and the setting stays off.
    QTest::newRow("question switched off")
        << int(Qt::Key_Backspace) << true << false << Close << false << true << false;
    QTest::newRow("slot not selected")
        << int(Qt::Key_Delete) << false << true << Confirm << false << false << true;
}

void TestKeySlotEditing::deleteKeys()
{
    QFETCH(int, key);
    QFETCH(bool, selected);
    QFETCH(bool, askBefore);
    QFETCH(Answer, answer);
    QFETCH(bool, asked);
    QFETCH(bool, deleted);
    QFETCH(bool, askAfter);
    // Set before the slot is built, so the first key press already sees it.
    Utilities::setShowQueryDeleteActionDialogFlag(askBefore);
    m_answer = answer;
    auto slot = slotWith(pluginAction(kAction, "e0000000-0000-0000-0000-00000000000e"));
    // The left click selects the slot; unselected rows expect the key to be ignored.
    if (selected)
        QTest::mouseClick(slot.get(), Qt::LeftButton);
    QSignalSpy tips(slot.get(), &OVActionCanvasLabel::sigShowAddActionTipsWidget);
    // Records image sends, so a delete is shown to push one cleared picture for the key.
    QSignalSpy mirror(slot.get(), &OVActionCanvasLabel::sigSendImageData);

    QTest::keyClick(slot.get(), Qt::Key(key));

    QCOMPARE(m_asked, asked ? 1 : 0);
    if (asked)
        QCOMPARE(m_question, QString("Are You Sure You Want To Delete This Action?"));
    QCOMPARE(slot->haveAction(), !deleted);
    QCOMPARE(savedAction(m_setup.page).isEmpty(), deleted);
    QCOMPARE(tips.size(), deleted ? 1 : 0);
    QCOMPARE(mirror.size(), deleted ? 1 : 0); // the cleared key
    if (deleted)
        QVERIFY(mirror.first().at(4).toByteArray().isEmpty());
    QCOMPARE(Utilities::getShowQueryDeleteActionDialogFlag(), askAfter);
}

void TestKeySlotEditing::deleteClosesTheInspectorAndClearsTheKey()
{
    // A virtual keypad is started for the model and ids, then the device opens it; openDevice
    // waits until the device is connected or the timeout passes.
    KeypadControl::Session keypad;
    OVDevice *device = m_setup.device.get();
    QVERIFY(keypad.start(kModel, kVid, kPid, kSerial, kWait));
    QVERIFY(KeypadControl::Session::openDevice(
        device, kModel, [device] { device->openHidDevice(kVid, kPid, QString(), -1, -1); },
        kWait));
    auto slot = slotWith(pluginAction(kAction, "10000000-0000-0000-0000-000000000001"));

    OVPluginServer *server = OVPluginServer::instance();
    // This socket plays the property inspector: it connects to the plugin server's port and
    // registers with the plugin's UUID as its context.
    QWebSocket inspector;
    QSignalSpy connected(&inspector, &QWebSocket::connected);
    inspector.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server->getServerPort())));
    QVERIFY(connected.wait(kWait));
    QSignalSpy registered(server, &OVPluginServer::sigRegisterPropertyInspector);
    const QString context = OVPluginManager::instance()->getPluginUUID();
    inspector.sendTextMessage(QJsonDocument(QJsonObject{{"event", "registerPropertyInspector"},
                                                        {"uuid", context}})
                                  .toJson(QJsonDocument::Compact));
    QVERIFY(registered.wait(kWait));
    // Gives the slot the inspector's context, so the delete knows which inspector to close.
    slot->setPropertyInspectorContext(context);
    // Drains the plugin's events so only those caused by the delete are compared below.
    TestPluginRun::received(kAction, kWait);
    // Off so the delete runs without a question and needs no answer.
    Utilities::setShowQueryDeleteActionDialogFlag(false);
    QTest::mouseClick(slot.get(), Qt::LeftButton);
    QSignalSpy tips(slot.get(), &OVActionCanvasLabel::sigShowAddActionTipsWidget);
    QSignalSpy closed(&inspector, &QWebSocket::disconnected);

    QTest::keyClick(slot.get(), Qt::Key_Delete);

    QVERIFY(savedAction(m_setup.page).isEmpty());
    QVERIFY(!slot->haveAction());
    QCOMPARE(tips.size(), 1);
    QCOMPARE(slot->getPropertyInspectorContext(), QString());
    // The disconnect may already have arrived during the delete, hence the count check before
    // waiting.
    QVERIFY(closed.size() == 1 || closed.wait(kWait));
    QCOMPARE(inspector.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    // The plugin must receive exactly these two events, in this order.
    QCOMPARE(TestPluginRun::eventsOf(TestPluginRun::received(kAction, kWait)),
             (QStringList{"willDisappear", "propertyInspectorDidDisappear"}));
    // The trailing space keeps, for example, location 1 from matching a "CLEAR_KEY 12 " line.
    const QString cleared = QStringLiteral("CLEAR_KEY %1 ").arg(kLocation);
    // Retried until the timeout, since the keypad fills its command log asynchronously; exactly
    // one clear is expected.
    QTRY_COMPARE_WITH_TIMEOUT(
        KeypadControl::commandLog(keypad.control, kWait).filter(cleared).size(), 1, kWait);
}

void TestKeySlotEditing::folderPasteCopiesTheChildTree()
{
    OVProfileManager *profiles = OVProfileManager::instance();
    // An empty profile name means the child could not be created.
    const ProfileData child =
        profiles->createFolderActionProfile(kModel, m_setup.page.main.profileName);
    QVERIFY(!child.profileName.isEmpty());
    ActionData inner = pluginAction(kAction, "20000000-0000-0000-0000-000000000002");
    // Put at "1,1" inside the child, so the child holds its back key and this one action.
    inner.coordinates = "1,1";
    QVERIFY(profiles->onInsertAction(child.profileName, child.profilePath, inner));
    auto source = slotWith(folderKey(child.profileName));
    QTest::keyClick(source.get(), Qt::Key_C, Qt::ControlModifier);

    // The target is shown on another page, so the paste lands in that page's profile tree rather
    // than the source's.
    const Page other = makePage();
    QVERIFY(!other.page.profileName.isEmpty());
    auto target = m_setup.placedSlot();
    showPage(*target, other);
    QTest::keyClick(target.get(), Qt::Key_V, Qt::ControlModifier);

    const QJsonObject pasted = savedAction(other);
    QCOMPARE(pasted.value("UUID").toString(), kOpenChild);
    QVERIFY(pasted.value("ActionID").toString() != source->getActionID());
    // The pasted key points at a new child, not at the source's child.
    const QString newChild = pasted.value("Settings").toObject().value("ProfileUUID").toString();
    QVERIFY(!newChild.isEmpty() && newChild != child.profileName);
    // The copied child is looked up under the other page's main profile.
    const QString copyFolder = OVProfileManager::childFolderPath(other.main.profilePath, newChild);
    const QSet<QString> copiedIds = actionIdsIn(copyFolder);
    const QSet<QString> sourceIds = actionIdsIn(child.profilePath);
    QCOMPARE(copiedIds.size(), 2); // the back key and the inner action
    QCOMPARE(sourceIds.size(), 2);
    // Disjoint id sets show every action in the copied tree got a fresh ActionID.
    QVERIFY(!copiedIds.intersects(sourceIds));
    QVERIFY(QFileInfo(child.profilePath).isDir()); // the source stays
    QVERIFY(m_errors.isEmpty());
}

void TestKeySlotEditing::folderPasteRefused_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("clipboardKept");
    // The error column holds translation keys, used as they stand; only the device row keeps the
    // copy on the clipboard.
    QTest::newRow("folder key deleted after the copy") << "key deleted" << "PasteFaild" << false;
    QTest::newRow("child folder gone") << "child gone" << "PasteFaild" << false;
    QTest::newRow("page of an Orvane[Q54]") << "Q54" << "CanNotAddDir" << true;
}

void TestKeySlotEditing::folderPasteRefused()
{
    QFETCH(QString, how);
    QFETCH(QString, error);
    QFETCH(bool, clipboardKept);
    OVProfileManager *profiles = OVProfileManager::instance();
    const ProfileData child =
        profiles->createFolderActionProfile(kModel, m_setup.page.main.profileName);
    QVERIFY(!child.profileName.isEmpty());
    auto source = slotWith(folderKey(child.profileName));
    // Copied before the breakage below, so the clipboard names a child that is then missing or
    // refused.
    source->copyAction();
    const QString held = "30000000-0000-0000-0000-000000000003";
    auto target = slotWith(pluginAction(kAction, held), kOtherLocation);
    // Folder holding the main profile's children; its listing before and after the paste must
    // match.
    const QString childrenFolder = m_setup.page.main.profilePath + "/profiles";
    QStringList children;

    // Either the folder key is deleted, which removes its child, or only the child folder is
    // removed, or the device UUID is changed to one that refuses folders.
    if (how == "key deleted") {
        source->deleteAction();
        QVERIFY(!QFileInfo::exists(child.profilePath));
    } else if (how == "child gone") {
        QVERIFY(QDir(child.profilePath).removeRecursively());
    } else {
        m_setup.device->setCurrentDeviceUUID("Orvane[Q54]");
    }
    // Listing taken after the breakage and before the paste, so any leftover from the paste shows
    // as a difference.
    children = QDir(childrenFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Drains plugin events so the empty result below covers only the paste.
    TestPluginRun::received(kAction, kWait);
    target->pasteAction();

    // Exactly one error box, titled with the translated "Error" and carrying the row's message.
    QCOMPARE(m_errors, QStringList{translated("Error") + ": " + translated(error)});
    QCOMPARE(copiedPayload() != nullptr, clipboardKept);
    // The refused paste leaves the target holding its own action, id and UUID unchanged.
    QCOMPARE(target->getActionID(), held);
    QCOMPARE(target->getActionUUID(), kAction);
    QCOMPARE(TestPluginRun::received(kAction, kWait), QJsonArray()); // not retired
    // Nothing is left of the attempt.
    QCOMPARE(QDir(childrenFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot), children);
}

void TestKeySlotEditing::pasteGivesEachStateItsOwnPicture_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("paste, then delete the original") << "delete original";
    QTest::newRow("paste, then delete the copy") << "delete copy";
    QTest::newRow("paste onto itself") << "onto itself";
}

void TestKeySlotEditing::pasteGivesEachStateItsOwnPicture()
{
    QFETCH(QString, then);
    // Pictures live in the page profile's Images folder, and states name them by file name.
    const QString images = m_setup.page.page.profilePath + "/Images/";
    QVERIFY(TestSupport::writeBytes(images + "ZERO.png", "picture of state 0"));
    QVERIFY(TestSupport::writeBytes(images + "ONE.png", "picture of state 1"));
    ActionData action = pluginAction(kAction, "40000000-0000-0000-0000-000000000004");
    action.State = 1; // copied while showing state 1
    action.States =
        QJsonArray{QJsonObject{{"Image", "ZERO.png"}}, QJsonObject{{"Image", "ONE.png"}}};
    auto original = slotWith(action);
    original->copyAction();
    // In the "onto itself" row the copy is pasted back onto the original slot.
    auto copy = then == "onto itself" ? nullptr : slotWith(ActionData(), kOtherLocation);
    OVActionCanvasLabel *target = copy ? copy.get() : original.get();

    target->pasteAction();

    const QString zero = target->getImage(0);
    const QString one = target->getImage(1);
    // Both pasted states get new, distinct file names holding the same bytes as the originals.
    QVERIFY(!QSet<QString>({zero, one}).intersects({"ZERO.png", "ONE.png"}));
    QVERIFY(zero != one);
    QCOMPARE(TestSupport::readBytes(images + zero), QByteArray("picture of state 0"));
    QCOMPARE(TestSupport::readBytes(images + one), QByteArray("picture of state 1"));
    const QString position = target->getActionData().coordinates;
    // The saved record's States must equal the slot's, so the new file names are persisted.
    QCOMPARE(savedAction(m_setup.page, position).value("States").toArray(), target->getStates());

    // Deleting the original keeps the copy's pictures; deleting the copy removes its state-0
    // picture and keeps the originals'.
    if (then == "delete original") {
        original->deleteAction();
        QVERIFY(QFileInfo::exists(images + zero));
        QVERIFY(QFileInfo::exists(images + one));
    } else if (then == "delete copy") {
        copy->deleteAction();
        QVERIFY(QFileInfo::exists(images + "ZERO.png"));
        QVERIFY(QFileInfo::exists(images + "ONE.png"));
        QVERIFY(!QFileInfo::exists(images + zero));
    } else {
        // The replaced action's own pictures go once the new ones are in place.
        QVERIFY(!QFileInfo::exists(images + "ZERO.png"));
        QVERIFY(!QFileInfo::exists(images + "ONE.png"));
    }
}

// A copy made elsewhere than on a slot (a multi-action item) carries at most
// one picture, for the state it shows.
void TestKeySlotEditing::pasteOfAnotherCopyTakesItsOnePicture()
{
    // Written outside any profile, as a multi-action item's picture would be.
    const QString picture = m_dir.filePath("item.png");
    QVERIFY(TestSupport::writeBytes(picture, "picture of the item"));
    ActionData item = pluginAction(kAction, "60000000-0000-0000-0000-000000000006");
    item.Controller = "Keypad";
    // The item's shown state is read from its Settings, here 1.
    item.Settings = QJsonObject{{"State", 1}};
    item.States = QJsonArray{QJsonObject{{"Image", "kept"}}, QJsonObject{{"Image", "old"}}};
    // Hand-built with the same objectName and properties a slot's copy uses; QClipboard takes
    // ownership of the mime data.
    auto *payload = new QMimeData;
    payload->setObjectName("ovCopyAction");
    payload->setProperty("ovActionData", Utilities::getActionDataObject(item));
    payload->setProperty("ovActionCustomImageFilePath", picture);
    QGuiApplication::clipboard()->setMimeData(payload);
    auto slot = slotWith(ActionData());

    slot->pasteAction();

    // State 0 keeps its name, while state 1 gets a new file holding the item's picture instead of
    // the "old" name.
    QCOMPARE(slot->getImage(0), QString("kept"));
    const QString taken = slot->getImage(1);
    QVERIFY(taken != "old");
    QCOMPARE(TestSupport::readBytes(m_setup.page.page.profilePath + "/Images/" + taken),
             QByteArray("picture of the item"));
}

// Steps are addressed (plugin contexts, keychain passwords) by their ActionID,
// so a pasted multi-action must not share its steps' identifiers.
void TestKeySlotEditing::pastedMultiActionStepsAreItsOwn()
{
    const QStringList originalIds{"71000000-0000-0000-0000-000000000001",
                                  "72000000-0000-0000-0000-000000000002"};
    ActionData multi = pluginAction("com.nevric.orvane.multiactions.routine",
                                    "70000000-0000-0000-0000-000000000007");
    // Each step's setting carries its own original id, so the pasted order can be checked by
    // index.
    for (const QString &id : originalIds)
        multi.Actions.append(QJsonObject{
            {"ActionID", id}, {"UUID", kAction}, {"Settings", QJsonObject{{"step", id}}}});
    auto original = slotWith(multi);
    original->copyAction();
    auto copy = slotWith(ActionData(), kOtherLocation);

    copy->pasteAction();

    const QJsonArray saved =
        savedAction(m_setup.page, copy->getActionData().coordinates).value("Actions").toArray();
    QCOMPARE(saved, copy->getMultiActionData());
    QCOMPARE(saved.size(), 2);
    QSet<QString> pastedIds;
    for (int i = 0; i < saved.size(); ++i) {
        const QJsonObject step = saved.at(i).toObject();
        QCOMPARE(step.value("UUID").toString(), kAction);
        // Steps keep their order: the setting at index i still names the original step i.
        QCOMPARE(step.value("Settings").toObject().value("step").toString(), originalIds.at(i));
        pastedIds.insert(step.value("ActionID").toString());
    }
    // Two distinct, non-empty ids, neither shared with the original steps.
    QCOMPARE(pastedIds.size(), 2);
    QVERIFY(!pastedIds.contains(QString()));
    QVERIFY(!pastedIds.intersects(QSet<QString>(originalIds.cbegin(), originalIds.cend())));
    // The original's saved steps stay as the original slot holds them.
    QCOMPARE(savedAction(m_setup.page).value("Actions").toArray(), original->getMultiActionData());
}

void TestKeySlotEditing::buttonPasteSavesAndDeleteRestoresThePreset()
{
    const QString model = QStringLiteral("Hesk-YV7");
    // A display widget for the model, shown on a headless keypad opened on that view.
    OVDeviceDisplayWidget view(model, QString(), nullptr);
    view.initWidget(model, OVDeviceDisplayWidget::DisplayDirection0);
    ViewKeypad keypad;
    QVERIFY(keypad.start(model));
    QVERIFY(keypad.open(view));
    QList<OVActionCanvasLabel *> buttons;
    // Only slots whose controller is "btn" are kept; two are needed, one to copy from and one to
    // paste onto.
    for (OVActionCanvasLabel *slot : view.getActionCanvasLabelList()) {
        if (slot->getController() == "btn")
            buttons.append(slot);
    }
    QVERIFY(buttons.size() >= 2);
    // Reads the record at the slot's coordinates from the manifest of the slot's current profile,
    // which for a button is the button profile.
    const auto savedButton = [&](const OVActionCanvasLabel *slot) {
        return TestSupport::readManifest(slot->getCurrentProfilePath())
            .value("Actions").toObject().value(slot->getActionData().coordinates).toObject();
    };
    // An action pasted onto a button is saved in the button profile.
    OVActionCanvasLabel *source = buttons.at(1);
    // Set on the slot without saving it, since a copy needs only the slot's own data.
    source->setActionData(pluginAction(kAction, "50000000-0000-0000-0000-000000000005"));
    source->copyAction();
    OVActionCanvasLabel *button = buttons.at(0);
    button->pasteAction();
    QCOMPARE(button->getActionUUID(), kAction);
    QCOMPARE(savedButton(button).value("UUID").toString(), kAction);
    // Drains the keypad commands caused by the paste, so the settle after the delete returns only
    // the delete's commands.
    keypad.settle(view.getCurrentDevice());

    button->deleteAction();

    QVERIFY(savedButton(button).isEmpty());
    // After the delete the button holds its preset, not an empty slot: the rotate action, its name
    // and a model-specific icon.
    const ActionData preset = button->getActionData();
    QCOMPARE(preset.UUID, QString("com.nevric.orvane.profile.rotate"));
    QCOMPARE(preset.Name, QString("Scene Shift"));
    QCOMPARE(preset.Icon, "btn_" + model);
    const QString location = QString::number(button->getLocation());
    // The delete sends exactly a picture command for the button's location and a finish command.
    QCOMPARE(keypad.settle(view.getCurrentDevice()),
             (QStringList{"KEY_IMAGE " + location + " 0", "FINISH 0 0"}));
}

void TestKeySlotEditing::questionsAnswerAsTheQuestionDialog_data()
{
    // The button column holds the object name of the button to click; empty means the dialog is
    // left without a click.
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("tick");
    for (const bool replace : {false, true}) {
        const QString confirm = replace ? "Replace" : "Delete";
        const char *question = replace ? "replace" : "delete";
        QTest::addRow("%s, confirmed", question) << replace << confirm << false;
        QTest::addRow("%s, confirmed, asked no more", question) << replace << confirm << true;
        QTest::addRow("%s, cancelled, box ticked", question) << replace << "Cancel" << true;
        QTest::addRow("%s, closed", question) << replace << QString() << false;
    }
}

// The key's two questions, as the drop and the delete ask them: the answer
// and the setting left behind are OVActionQuestionDialog's.
void TestKeySlotEditing::questionsAnswerAsTheQuestionDialog()
{
    QFETCH(bool, replace);
    QFETCH(QString, button);
    QFETCH(bool, tick);
    // Replaces init's responder for this row; the box and the buttons are found by object name.
    OVActionQuestionDialog::setResponder([&](QDialog &dialog) {
        dialog.findChild<QCheckBox *>("AskNoMore")->setChecked(tick);
        if (!button.isEmpty())
            dialog.findChild<QAbstractButton *>(button)->click();
    });
    // Reads the setting for the question under test.
    const auto askedAgain = [replace] {
        return replace ? Utilities::getShowQueryReplaceActionDialogFlag()
                       : Utilities::getShowQueryDeleteActionDialogFlag();
    };
    // Both questions are switched on before each ask, so each ask starts from the same setting.
    const auto askAll = [replace] {
        Utilities::setShowQueryReplaceActionDialogFlag(true);
        Utilities::setShowQueryDeleteActionDialogFlag(true);
    };

    // The dialog's own question is asked first to get the expected answer and setting; the slot's
    // question, asked after a reset, must give the same.
    askAll();
    const bool expected = replace ? OVActionQuestionDialog::askReplaceAction()
                                  : OVActionQuestionDialog::askDeleteAction();
    const bool expectedAskedAgain = askedAgain();
    askAll();
    const bool answer = replace ? OVActionCanvasLabel::showQueryReplaceActionDialog()
                                : OVActionCanvasLabel::showQueryDeleteActionDialog();

    QCOMPARE(answer, expected);
    // True only when a button other than Cancel was clicked.
    QCOMPARE(answer, button != "Cancel" && !button.isEmpty());
    QCOMPARE(askedAgain(), expectedAskedAgain);
    // The setting turns off only when confirmed with the box ticked; a ticked Cancel leaves it on.
    QCOMPARE(askedAgain(), !(answer && tick));
    // Restored on so the next row, and later tests, start with both questions asked.
    askAll();
}

// Creates the application object and runs each private slot; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestKeySlotEditing)
#include "tst_keyslotediting.moc"
