// Dropping onto a key slot, driven by real drag-enter and drop events:
// actions from the library, files and folders, and slots moved or swapped.
// Real parts: pages and folder children from the profile store, the test
// plugin (what a retired action tells it) and a headless virtual keypad
// (what reaches the device).
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "ovlibrary/ui/custommessagebox.h"
#include "keypadcontrol.h"
#include "OVCommon/src/language/languageutilities.h"
#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovbuiltinactionhelpers.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "testpluginrun.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace KeySlotFixture;
using TestPluginRun::eventsOf;

namespace {

// The only action in the test plugin's manifest. Slots holding it are plugin-owned, so replacing
// them must notify the running plugin.
const QString kAction = QStringLiteral("com.example.dragdrop.action");
// Used as the library action dropped to replace a slot's contents.
const QString kHotkey = QStringLiteral("com.nevric.orvane.system.hotkey");
// Dropping this action creates a child profile; replacing it later deletes that child.
const QString kOpenChild = QStringLiteral("com.nevric.orvane.profile.openchild");
// A slot holding this action accepts a drag but refuses the drop.
const QString kBackToParent = QStringLiteral("com.nevric.orvane.profile.backtoparent");
// With this device UUID, dropping a folder action on the fixture's default page shows an error,
// while a slot showing the main profile accepts it.
const QString kQ54 = QStringLiteral("Orvane[Q54]");
// Timeout in milliseconds, used for every wait on the plugin and the virtual keypad.
constexpr int kWait = 10000;
// The same vendor, product and serial are given to the virtual keypad and to openHidDevice, so the
// device opens that keypad.
constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
const QString kSerial = QStringLiteral("DRAGDROP01");
// A second key of the fixture's model, beside kLocation.
constexpr int kOtherLocation = 9;

// Manifest for the test plugin: CodePath names the program to run, and the single action is
// kAction.
QJsonObject pluginManifest()
{
    return QJsonObject{
        {"Name", "dragdrop"},
        {"Version", "1.0"},
        {"CodePath", "testplugin"},
        {"Actions", QJsonArray{QJsonObject{{"UUID", kAction}}}},
    };
}

// What the action library puts on a drag.
std::unique_ptr<QMimeData> libraryPayload(const QJsonObject &action)
{
    // The "ovAction" object name and these properties are what a slot reads from a drag started in
    // the action library.
    auto payload = std::make_unique<QMimeData>();
    payload->setObjectName("ovAction");
    payload->setProperty("ovActionData", action);
    payload->setProperty("ovPluginData", QJsonObject{{"Name", "library"}});
    payload->setProperty("ovPluginDirPath", QString());
    payload->setProperty("ovPluginName", QString());
    return payload;
}

// A payload that carries only a text, owned by `owner`.
QMimeData *textPayload(const QString &text, QObject *owner)
{
    // The owner becomes the payload's parent. For slot drags the parent is the source slot, and
    // slotDragNeedsASlotOfTheSameKind shows that the same text from another parent is refused.
    auto *payload = new QMimeData;
    payload->setParent(owner);
    payload->setText(text);
    return payload;
}

// What a dragged slot carries: the slot is its parent.
QMimeData *slotPayload(OVActionCanvasLabel *source)
{
    return textPayload(QStringLiteral("ovActionCanvasLabel"), source);
}

bool enter(OVActionCanvasLabel &slot, const QMimeData *payload)
{
    // sendEvent delivers the event synchronously, so the accepted flag read afterwards is the
    // slot's own answer.
    QDragEnterEvent event(QPoint(5, 5), Qt::MoveAction, payload, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(&slot, &event);
    return event.isAccepted();
}

bool drop(OVActionCanvasLabel &slot, const QMimeData *payload)
{
    QDropEvent event(QPointF(5, 5), Qt::MoveAction, payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slot, &event);
    return event.isAccepted();
}

// A minimal library record with one empty state. Tests add keys to it to see which of them the
// drop keeps, renames or replaces.
QJsonObject libraryAction(const QString &uuid, const QJsonObject &settings = {})
{
    return QJsonObject{{"UUID", uuid},
                       {"Name", "Library action"},
                       {"Settings", settings},
                       {"States", QJsonArray{QJsonObject{{"Image", ""}, {"Title", ""}}}}};
}

// The unset hotkey record; a dropped hotkey action is expected to hold three of them.
QJsonObject emptyHotkey()
{
    return QJsonObject{{"KeyModifiers", 65536}, {"KeyCmd", false},    {"RKeyCmd", false},
                       {"KeyCtrl", false},      {"RKeyCtrl", false},  {"KeyOption", false},
                       {"RKeyOption", false},   {"KeyShift", false},  {"RKeyShift", false},
                       {"NativeCode", -1},      {"QTKeyCode", -1},    {"VKeyCode", -1}};
}

QString positionOf(const OVActionCanvasLabel &slot)
{
    return slot.getActionData().coordinates;
}

// The folder children of the page's main profile.
QStringList childFolders(const Page &page)
{
    // Lists only the child folder names under the main profile's "profiles", so tests can count
    // children created or deleted.
    return QDir(page.main.profilePath + "/profiles").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// Answers the replace question from inside its modal loop.
class ReplaceAnswer
{
public:
    // Close shuts the dialog without pressing either button.
    enum Choice { Replace, Cancel, Close };

    ReplaceAnswer(bool tick, Choice choice)
    {
        // A zero-interval timer keeps firing inside the drop's modal loop. Each tick does nothing
        // until a modal dialog is active, then stops after the first one, so it answers once.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this, tick, choice] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_timer.stop();
            asked = true;
            // Sets the "AskNoMore" box to the row's choice when the dialog has one.
            if (auto *box = dialog->findChild<QCheckBox *>("AskNoMore"))
                box->setChecked(tick);
            auto *button = dialog->findChild<QPushButton *>(choice == Replace ? "Replace"
                                                                               : "Cancel");
            // Close, or a button that is not found, shuts the dialog instead of clicking.
            if (choice == Close || !button)
                dialog->close();
            else
                button->click();
        });
        m_timer.start();
    }

    // Set once a dialog has been answered; replaceQuestion compares it with whether asking was
    // switched on.
    bool asked = false;

private:
    QTimer m_timer;
};

} // namespace

class TestKeySlotDragDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dragOntoItselfChangesNothing();
    void backKeyAcceptsTheDragButRefusesTheDrop();
    void controllersDecideTheSlotKind_data();
    void controllersDecideTheSlotKind();
    void slotDragNeedsASlotOfTheSameKind();
    void droppedBuiltInActionGetsItsSettings_data();
    void droppedBuiltInActionGetsItsSettings();
    void droppedActionStatesLoseTheLegacyKeys();
    void retiredActionTellsItsPlugin();
    void droppedFileBecomesAnOpenAction_data();
    void droppedFileBecomesAnOpenAction();
    void fileUrlDecoding_data();
    void fileUrlDecoding();
    void folderActionOnAQ54PageShowsTheError();
    void folderActionCreatesAChildProfile_data();
    void folderActionCreatesAChildProfile();
    void replacingAFolderActionDeletesItsChild_data();
    void replacingAFolderActionDeletesItsChild();
    void slotMovesOntoAnEmptySlot();
    void fullSlotsSwapInOneWrite_data();
    void fullSlotsSwapInOneWrite();
    void legacyImageMovesWithItsKey();
    void replaceQuestion_data();
    void replaceQuestion();
    void soundboardFiles_data();
    void soundboardFiles();

private:
    // Starts the virtual keypad, opens the device on it, then drains the commands sent at
    // start-up. It fails if any step fails, including a timeout.
    bool openKeypad();
    // The keypad's commands since the last call, as "NAME location"; all
    // that was queued before the call has arrived.
    QStringList settledCommands();
    // A slot at `location` holding `action`, saved in the page as a user
    // would have left it.
    std::unique_ptr<OVActionCanvasLabel> savedSlot(int location, const ActionData &action);

    // Holds the running test plugin for the whole run; it is created once in initTestCase.
    QTemporaryDir m_dir;
    Setup m_setup;
    KeypadControl::Session m_keypad;
    // Number of keypad log lines already consumed by settledCommands; reset in init.
    int m_seenCommands = 0;
};

void TestKeySlotDragDrop::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities::instance(nullptr)->initLanguage("Common");
    LanguageUtilities::instance(nullptr)->setLanguageString("en");
    QVERIFY(m_dir.isValid());
    QVERIFY(!TestPluginRun::start(m_dir.path(), "dragdrop.ovPlugin", OV_TEST_PLUGIN,
                                  pluginManifest(), kWait)
                 .isEmpty());
}

void TestKeySlotDragDrop::cleanupTestCase()
{
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestKeySlotDragDrop::init()
{
    QVERIFY(m_setup.begin());
    Utilities::setShowQueryReplaceActionDialogFlag(false);
    TestPluginRun::received(kAction, kWait);
    m_seenCommands = 0;
}

void TestKeySlotDragDrop::cleanup()
{
    CustomMessageBox::setResponder({});
    m_setup.end();
    m_keypad.stop();
}

bool TestKeySlotDragDrop::openKeypad()
{
    OVDevice *device = m_setup.device.get();
    return m_keypad.start(kModel, kVid, kPid, kSerial, kWait)
        && KeypadControl::Session::openDevice(
            device, kModel, [device] { device->openHidDevice(kVid, kPid, QString(), -1, -1); },
            kWait)
        && !settledCommands().contains("<timeout>");
}

QStringList TestKeySlotDragDrop::settledCommands()
{
    // The views never send an empty key release, so it marks the end.
    static const QString marker = QStringLiteral("KEYBOARD_UP 0");
    // Queues the end marker behind everything sent so far.
    m_setup.device->addKeyboardUpCommand({});
    QStringList lines;
    // Each poll rereads the whole log and keeps the lines after m_seenCommands, cut to their first
    // two space-separated fields. Example: a line "KEY_IMAGE 9" followed by its data becomes
    // "KEY_IMAGE 9".
    const bool arrived = QTest::qWaitFor(
        [&] {
            lines.clear();
            const QStringList log = KeypadControl::commandLog(m_keypad.control, kWait);
            for (const QString &line : log.mid(m_seenCommands))
                lines.append(line.section(' ', 0, 1));
            return lines.contains(marker);
        },
        kWait);
    if (!arrived)
        return {"<timeout>"};
    lines = lines.mid(0, lines.indexOf(marker));
    // Skips the returned lines and the marker. Example: five commands then the marker advance the
    // count by 6, so the next call starts after this marker.
    m_seenCommands += int(lines.size()) + 1;
    return lines;
}

std::unique_ptr<OVActionCanvasLabel> TestKeySlotDragDrop::savedSlot(int location,
                                                                   const ActionData &action)
{
    // Assigned before inserting, so the record saved through onInsertAction carries the slot's
    // coordinates.
    auto slot = m_setup.placedSlot(location);
    slot->setActionData(action);
    OVProfileManager::instance()->onInsertAction(m_setup.page.page.profileName,
                                                 m_setup.page.page.profilePath,
                                                 slot->getActionData());
    return slot;
}

// A slot dragged onto itself is refused at both enter and drop. The record and manifest stay as
// they were, no property inspector is requested and the click style is not applied.
void TestKeySlotDragDrop::dragOntoItselfChangesNothing()
{
    auto slot = savedSlot(kLocation, pluginAction(kAction, "11111111-2222-3333-4444-555555555555"));
    const QJsonObject saved = savedAction(m_setup.page);
    QSignalSpy inspector(slot.get(), &OVActionCanvasLabel::sigShowActionPropertyInspectorWidget);
    // Parented to the slot, so it is freed along with the slot.
    QMimeData *payload = slotPayload(slot.get());

    QVERIFY(!enter(*slot, payload));
    QVERIFY(!drop(*slot, payload));

    QCOMPARE(slot->getActionData().ActionID, QString("11111111-2222-3333-4444-555555555555"));
    QCOMPARE(savedAction(m_setup.page), saved);
    QCOMPARE(inspector.count(), 0);
    QVERIFY(!slot->isOnClickStyles());
}

// Enter accepts because a hotkey fits a key slot; the drop is refused, and both the slot and its
// saved record keep the back action.
void TestKeySlotDragDrop::backKeyAcceptsTheDragButRefusesTheDrop()
{
    ActionData back = pluginAction(kBackToParent);
    auto slot = savedSlot(kLocation, back);
    const auto payload = libraryPayload(libraryAction(kHotkey));

    QVERIFY(enter(*slot, payload.get()));
    QVERIFY(!drop(*slot, payload.get()));

    QCOMPARE(slot->getActionUUID(), kBackToParent);
    QCOMPARE(savedAction(m_setup.page).value("UUID").toString(), kBackToParent);
}

// Empty Controllers means keys only. A knob slot needs "Knob" listed, and listing only "Knob"
// rules out key slots.
void TestKeySlotDragDrop::controllersDecideTheSlotKind_data()
{
    QTest::addColumn<QJsonArray>("controllers");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("none on a key") << QJsonArray() << "Keypad" << true;
    QTest::newRow("none on a knob") << QJsonArray() << "Knob" << false;
    QTest::newRow("none on a cell") << QJsonArray() << "Information" << false;
    QTest::newRow("keys only on a knob") << QJsonArray{"Keypad"} << "Knob" << false;
    QTest::newRow("knobs on a knob") << QJsonArray{"Keypad", "Knob"} << "Knob" << true;
    QTest::newRow("knobs only on a key") << QJsonArray{"Knob"} << "Keypad" << false;
    QTest::newRow("regions") << QJsonArray{"SecondaryScreen"} << "SecondaryScreen" << true;
}

void TestKeySlotDragDrop::controllersDecideTheSlotKind()
{
    QFETCH(QJsonArray, controllers);
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    auto slot = m_setup.placedSlot();
    slot->setController(kind);
    QJsonObject action = libraryAction(kAction);
    action.insert("Controllers", controllers);

    QCOMPARE(enter(*slot, libraryPayload(action).get()), accepted);
}

// The key and the knob share kOtherLocation; only the controller kind tells them apart. A slot
// drag is accepted only from a slot of the same kind. The same text from a non-slot parent is
// refused, and so is an empty text from a slot.
void TestKeySlotDragDrop::slotDragNeedsASlotOfTheSameKind()
{
    auto target = m_setup.placedSlot();
    auto key = m_setup.placedSlot(kOtherLocation);
    auto knob = m_setup.placedSlot(kOtherLocation);
    knob->setController("Knob");
    QObject stranger;

    QVERIFY(enter(*target, slotPayload(key.get())));
    QVERIFY(!enter(*target, slotPayload(knob.get())));
    QVERIFY(!enter(*target, textPayload("ovActionCanvasLabel", &stranger)));
    QVERIFY(!enter(*target, textPayload(QString(), key.get())));
}

// Listed built-ins get fixed default settings in place of the carried ones. A plugin action, and a
// built-in without defaults, keep what the library carried.
void TestKeySlotDragDrop::droppedBuiltInActionGetsItsSettings_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QJsonObject>("expected");
    const QJsonObject carried{{"carried", true}};
    QTest::newRow("hotkey") << kHotkey
                            << QJsonObject{{"Coalesce", true},
                                           {"Hotkeys", QJsonArray{emptyHotkey(), emptyHotkey(),
                                                                  emptyHotkey()}}};
    QTest::newRow("go to page") << "com.nevric.orvane.page.goto" << QJsonObject{{"PageIndex", 1}};
    QTest::newRow("brightness") << "com.nevric.orvane.device.brightness"
                                << QJsonObject{{"actionIdx", 0}};
    QTest::newRow("website") << "com.nevric.orvane.system.website"
                             << QJsonObject{{"openInBrowser", true}, {"path", ""}};
    QTest::newRow("sound") << "com.nevric.orvane.soundboard.playaudio"
                           << QJsonObject{{"actionType", 0}, {"outputType", ""}, {"path", ""},
                                          {"volume", 50}};
    QTest::newRow("password") << "com.nevric.orvane.hardware.system.password"
                              << QJsonObject{{"isSendingEnter", false}, {"pastedText", ""}};
    QTest::newRow("plugin action keeps its own") << kAction << carried;
    QTest::newRow("unlisted built-in keeps its own") << "com.nevric.orvane.page.next" << carried;
}

void TestKeySlotDragDrop::droppedBuiltInActionGetsItsSettings()
{
    QFETCH(QString, uuid);
    QFETCH(QJsonObject, expected);
    auto slot = m_setup.placedSlot();
    QSignalSpy inspector(slot.get(), &OVActionCanvasLabel::sigShowActionPropertyInspectorWidget);
    QJsonObject action = libraryAction(uuid, QJsonObject{{"carried", true}});
    // Neither travels with a library action.
    action.insert("State", 1);
    action.insert("Controller", "Knob");
    // The carried ActionID must be replaced by a new, non-empty one.
    action.insert("ActionID", "00000000-0000-0000-0000-000000000000");
    const auto payload = libraryPayload(action);

    QVERIFY(enter(*slot, payload.get()));
    QVERIFY(drop(*slot, payload.get()));

    // Besides the settings, the drop saves State 0 and no Controller, requests the property
    // inspector exactly once and applies the click style.
    QCOMPARE(slot->getSettings(), expected);
    const QJsonObject saved = savedAction(m_setup.page, positionOf(*slot));
    QCOMPARE(saved.value("UUID").toString(), uuid);
    QCOMPARE(saved.value("Settings").toObject(), expected);
    QCOMPARE(saved.value("State").toInt(), 0);
    QCOMPARE(saved.value("Controller").toString(), QString());
    const QString actionId = saved.value("ActionID").toString();
    QVERIFY(!actionId.isEmpty() && actionId != "00000000-0000-0000-0000-000000000000");
    QCOMPARE(actionId, slot->getActionID());
    QCOMPARE(inspector.count(), 1);
    QVERIFY(slot->isOnClickStyles());
}

// Legacy state keys are renamed, and their values converted, on drop: "false" becomes false and
// "14" becomes 14. A size that does not parse, like "big", is saved as 0.
void TestKeySlotDragDrop::droppedActionStatesLoseTheLegacyKeys()
{
    auto slot = m_setup.placedSlot();
    QJsonObject action = libraryAction(kAction);
    action.insert("States", QJsonArray{QJsonObject{{"Image", ""},
                                                   {"TitleShow", "false"},
                                                   {"FFamily", "Sans"},
                                                   {"FStyle", "Bold"},
                                                   {"FSize", "14"},
                                                   {"FUnderline", true}},
                                       QJsonObject{{"FSize", "big"}}});
    const auto payload = libraryPayload(action);

    QVERIFY(enter(*slot, payload.get()));
    QVERIFY(drop(*slot, payload.get()));

    const QJsonArray states = savedAction(m_setup.page).value("States").toArray();
    QCOMPARE(states.at(0).toObject(), (QJsonObject{{"Image", ""},
                                                   {"ShowTitle", false},
                                                   {"FontFamily", "Sans"},
                                                   {"FontStyle", "Bold"},
                                                   {"FontSize", 14},
                                                   {"FontUnderline", true}}));
    QCOMPARE(states.at(1).toObject(), (QJsonObject{{"FontSize", 0}}));
}

// Replacing a plugin's action emits one disappear signal carrying its UUID and the ActionID
// without dashes. The plugin receives exactly one willDisappear event with that same context.
void TestKeySlotDragDrop::retiredActionTellsItsPlugin()
{
    const QString actionId = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    auto slot = savedSlot(kLocation, pluginAction(kAction, actionId));
    // Drains the messages caused by inserting the action, so only the drop's messages are counted
    // below.
    TestPluginRun::received(kAction, kWait);
    QSignalSpy disappear(slot.get(), &OVActionCanvasLabel::sigWillDisappearForPrivatePluginAction);
    const auto payload = libraryPayload(libraryAction(kHotkey));

    QVERIFY(enter(*slot, payload.get()));
    QVERIFY(drop(*slot, payload.get()));

    const QString context = QString(actionId).remove('-');
    QCOMPARE(disappear.count(), 1);
    QCOMPARE(disappear.at(0), (QVariantList{kAction, context}));
    const QJsonArray messages = TestPluginRun::received(kAction, kWait);
    QCOMPARE(eventsOf(messages), QStringList{"willDisappear"});
    QCOMPARE(messages.at(0).toObject().value("context").toString(), context);
    QCOMPARE(slot->getActionUUID(), kHotkey);
}

// Covers a plain document, a folder and an executable script.
void TestKeySlotDragDrop::droppedFileBecomesAnOpenAction_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("executable");
    QTest::newRow("document") << "notes.txt" << false << false;
    QTest::newRow("folder") << "Music" << true << false;
    QTest::newRow("program") << "tool.sh" << false << true;
}

void TestKeySlotDragDrop::droppedFileBecomesAnOpenAction()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, executable);
    QTemporaryDir files;
    const QString path = files.filePath(name);
    // Writes a script, executable only in the program row, or creates the folder.
    QVERIFY(folder ? QDir().mkpath(path)
                   : TestSupport::writeBytes(path, "#!/bin/sh\n", executable));
    // Whether the desktop gives the file an icon is the platform's to say.
    const bool hasIcon = !OVActionCanvasLabel::getFileInformation(path).icon.isNull();
    auto slot = m_setup.placedSlot();
    QObject owner;
    QMimeData *payload = textPayload("file://" + path, &owner);

    QVERIFY(enter(*slot, payload));
    QVERIFY(drop(*slot, payload));

    // Any dropped path becomes the open action, with the path as its only setting and a new
    // ActionID. Its one state is the default state titled with the base name: "notes.txt" gives
    // "notes", "tool.sh" gives "tool".
    const QJsonObject saved = savedAction(m_setup.page, positionOf(*slot));
    QCOMPARE(saved.value("UUID").toString(), QString("com.nevric.orvane.system.open"));
    QCOMPARE(saved.value("Name").toString(), QString("Open"));
    QCOMPARE(saved.value("Settings").toObject(), (QJsonObject{{"path", path}}));
    QVERIFY(!saved.value("ActionID").toString().isEmpty());
    const ActionData action = slot->getActionData();
    QCOMPARE(action.Icon, QString("Images/launch_white"));
    QCOMPARE(action.VisibleInActionsList, false);
    QCOMPARE(action.Tooltip, QString("Open an app, file or folder"));
    const QJsonArray states = saved.value("States").toArray();
    QCOMPARE(states.size(), 1);
    const QString image = states.at(0).toObject().value("Image").toString();
    QCOMPARE(states.at(0).toObject(),
             (QJsonObject{{"Image", image},
                          {"MultiActionImage", ""},
                          {"Name", ""},
                          {"Title", QFileInfo(path).baseName()},
                          {"ShowTitle", true},
                          {"TitleColor", "#ffffff"},
                          {"TitleAlignment", "bottom"},
                          {"FontFamily", Utilities::getSoftwareDefaultFontFamily()},
                          {"FontStyle", "Regular"},
                          {"FontSize", 8},
                          {"FontUnderline", false}}));
    // With a platform icon, the image is a PNG saved under the page's Images; without one, it is
    // the fixed launch image.
    if (hasIcon) {
        QVERIFY(image.endsWith(".png"));
        QVERIFY(!QImage(m_setup.page.page.profilePath + "/Images/" + image).isNull());
    } else {
        QCOMPARE(image, QString("Images/btn_launch"));
    }
    QVERIFY(slot->isOnClickStyles());
}

// A file named fileName is created, and the URL names it through encoded. A drag is accepted only
// if the decoded path names the existing file. Example: "%23" gives "#", and "a%2522b" decodes
// once to "a%22b". A file "a b" is not found through "a%20b", while a file literally named "a%20b"
// is.
void TestKeySlotDragDrop::fileUrlDecoding_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("number sign") << "a#b" << "a%23b" << true;
    QTest::newRow("braces and bar") << "{a|b}" << "%7Ba%7Cb%7D" << true;
    QTest::newRow("percent then 22") << "a%22b" << "a%2522b" << true;
    QTest::newRow("space stays encoded") << "a b" << "a%20b" << false;
    QTest::newRow("name with an escape") << "a%20b" << "a%20b" << true;
    QTest::newRow("missing file") << "present" << "absent" << false;
}

void TestKeySlotDragDrop::fileUrlDecoding()
{
    QFETCH(QString, fileName);
    QFETCH(QString, encoded);
    QFETCH(bool, accepted);
    QTemporaryDir files;
    QVERIFY(TestSupport::writeBytes(files.filePath(fileName), "x"));
    auto slot = m_setup.placedSlot();
    QObject owner;

    QCOMPARE(enter(*slot, textPayload("file://" + files.path() + "/" + encoded, &owner)),
             accepted);
}

// On this device's default page a folder drop is accepted at enter but refused at drop. It shows
// one Critical "Error" box and leaves the slot, its saved record and the child folders unchanged.
void TestKeySlotDragDrop::folderActionOnAQ54PageShowsTheError()
{
    m_setup.device->setCurrentDeviceUUID(kQ54);
    auto slot = savedSlot(kLocation, pluginAction(kAction, "12121212-3434-5656-7878-909090909090"));
    const QJsonObject saved = savedAction(m_setup.page, positionOf(*slot));
    const QStringList children = childFolders(m_setup.page);
    QStringList shown;
    // Records each box's icon, title and text and answers Ok, so no modal dialog blocks the test.
    CustomMessageBox::setResponder([&](QMessageBox::Icon icon, const QString &title,
                                       const QString &text) {
        shown << QString::number(icon) << title << text;
        return QMessageBox::Ok;
    });
    const auto payload = libraryPayload(libraryAction(kOpenChild));

    QVERIFY(enter(*slot, payload.get()));
    QVERIFY(!drop(*slot, payload.get()));

    QCOMPARE(shown, (QStringList{QString::number(QMessageBox::Critical), "Error",
                                 "Unable To Add Folder Action At Current Location!"}));
    QCOMPARE(slot->getActionUUID(), kAction);
    QCOMPARE(savedAction(m_setup.page, positionOf(*slot)), saved);
    QCOMPARE(childFolders(m_setup.page), children);
}

void TestKeySlotDragDrop::folderActionCreatesAChildProfile_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("onMainProfile");
    QTest::newRow("Q54 main profile") << kQ54 << true;
    QTest::newRow("other model's page") << QString(kModel) << false;
}

// The slot is told which profile it shows. The drop creates one new child with a manifest under
// the main profile, replaces the carried ProfileUUID with the new child's name, saves that in the
// shown profile's manifest and shows no message box.
void TestKeySlotDragDrop::folderActionCreatesAChildProfile()
{
    QFETCH(QString, model);
    QFETCH(bool, onMainProfile);
    m_setup.device->setCurrentDeviceUUID(model);
    auto slot = m_setup.placedSlot();
    const ProfileData shown = onMainProfile ? m_setup.page.main : m_setup.page.page;
    slot->setCurrentProfileName(shown.profileName);
    slot->setCurrentProfilePath(shown.profilePath);
    int boxes = 0;
    CustomMessageBox::setResponder([&](QMessageBox::Icon, const QString &, const QString &) {
        ++boxes;
        return QMessageBox::Ok;
    });
    const QStringList before = childFolders(m_setup.page);
    const auto payload = libraryPayload(libraryAction(kOpenChild, {{"ProfileUUID", "carried"}}));

    QVERIFY(enter(*slot, payload.get()));
    QVERIFY(drop(*slot, payload.get()));

    QCOMPARE(boxes, 0);
    const QString child = slot->getSettings().value("ProfileUUID").toString();
    QVERIFY(!child.isEmpty() && !before.contains(child));
    QCOMPARE(childFolders(m_setup.page).size(), before.size() + 1);
    QVERIFY(QFile::exists(m_setup.page.main.profilePath + "/profiles/" + child
                          + "/manifest.json"));
    const QJsonObject saved = TestSupport::readManifest(shown.profilePath)
                                  .value("Actions").toObject().value(positionOf(*slot))
                                  .toObject();
    QCOMPARE(saved.value("Settings").toObject(), (QJsonObject{{"ProfileUUID", child}}));
}

// A file drop keeps the folder's state image; a library action drop deletes it.
void TestKeySlotDragDrop::replacingAFolderActionDeletesItsChild_data()
{
    QTest::addColumn<bool>("dropFile");
    QTest::addColumn<bool>("imageKept");
    QTest::newRow("file") << true << true;
    QTest::newRow("library action") << false << false;
}

// The child profile exists before the slot points at it, and the slot's state image is folder.png.
// Either kind of replacement deletes the child folder.
void TestKeySlotDragDrop::replacingAFolderActionDeletesItsChild()
{
    QFETCH(bool, dropFile);
    QFETCH(bool, imageKept);
    const ProfileData child = OVProfileManager::instance()->createFolderActionProfile(
        kModel, m_setup.page.main.profileName);
    QVERIFY(QFileInfo(child.profilePath).isDir());
    const QString image = m_setup.page.page.profilePath + "/Images/folder.png";
    QVERIFY(TestSupport::writeBytes(image, "png"));
    ActionData folder = pluginAction(kOpenChild);
    folder.Settings = QJsonObject{{"ProfileUUID", child.profileName}};
    folder.States = QJsonArray{QJsonObject{{"Image", "folder.png"}}};
    auto slot = savedSlot(kLocation, folder);
    QTemporaryDir files;
    QVERIFY(TestSupport::writeBytes(files.filePath("notes.txt"), "x"));
    QObject owner;
    const auto library = libraryPayload(libraryAction(kHotkey));
    // The file payload is owned by owner; the library payload stays owned by its unique_ptr.
    const QMimeData *payload =
        dropFile ? textPayload("file://" + files.filePath("notes.txt"), &owner) : library.get();

    QVERIFY(enter(*slot, payload));
    QVERIFY(drop(*slot, payload));

    QVERIFY(!QFileInfo::exists(child.profilePath));
    QCOMPARE(QFileInfo::exists(image), imageKept);
    QVERIFY(slot->getActionUUID() != kOpenChild);
}

// Moving onto an empty slot carries the action ID to the target and empties the source. The
// manifest entry moves with it. The keypad gets the target's image and then a clear of the source
// key.
void TestKeySlotDragDrop::slotMovesOntoAnEmptySlot()
{
    QVERIFY(openKeypad());
    const QString actionId = QStringLiteral("31313131-4242-5353-6464-757575757575");
    auto source = savedSlot(kOtherLocation, pluginAction(kAction, actionId));
    const QString from = positionOf(*source);
    auto target = m_setup.placedSlot();
    QSignalSpy sourceMirror(source.get(), &OVActionCanvasLabel::sigSendImageData);
    QSignalSpy targetMirror(target.get(), &OVActionCanvasLabel::sigSendImageData);
    // Proves that placing and saving the slots sent the keypad nothing, so the list after the drop
    // holds only the move.
    QVERIFY(settledCommands().isEmpty());
    QMimeData *payload = slotPayload(source.get());

    QVERIFY(enter(*target, payload));
    // The object name is checked after enter; textPayload did not set it.
    QCOMPARE(payload->objectName(), QString("ovActionCanvasLabel"));
    QVERIFY(drop(*target, payload));

    QCOMPARE(target->getActionID(), actionId);
    QVERIFY(!source->haveAction());
    const QJsonObject actions =
        TestSupport::readManifest(m_setup.page.page.profilePath).value("Actions").toObject();
    QVERIFY(!actions.contains(from));
    QCOMPARE(actions.value(positionOf(*target)).toObject().value("ActionID").toString(),
             actionId);
    QCOMPARE(settledCommands(),
             (QStringList{"SCREEN_OFF_TIME 0", "WAKE_UP 0", QString("KEY_IMAGE %1").arg(kLocation),
                          "FINISH 0", QString("CLEAR_KEY %1").arg(kOtherLocation)}));
    QCOMPARE(targetMirror.count(), 1);
    QCOMPARE(sourceMirror.count(), 1);
    // The source's mirror signal carries empty image data in its fifth argument.
    QVERIFY(sourceMirror.at(0).at(4).toByteArray().isEmpty());
    QVERIFY(target->isOnClickStyles());
}

// Swapping keys writes both images followed by FINISH; swapping regions writes the two images with
// no FINISH.
void TestKeySlotDragDrop::fullSlotsSwapInOneWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("written");
    const QString target = QString("KEY_IMAGE %1").arg(kLocation);
    const QString source = QString("KEY_IMAGE %1").arg(kOtherLocation);
    QTest::newRow("keys") << "Keypad" << QStringList{target, source, "FINISH 0"};
    QTest::newRow("regions") << "SecondaryScreen" << QStringList{target, source};
}

// Both slots are assigned without being saved. The drop swaps their records, and the source's
// temporary display string moves with its action. Both positions are then saved with the swapped
// IDs. The target emits two mirror signals, target first, each with a JPEG data URI.
void TestKeySlotDragDrop::fullSlotsSwapInOneWrite()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, written);
    QVERIFY(openKeypad());
    const QString firstId = QStringLiteral("10000000-0000-0000-0000-000000000001");
    const QString secondId = QStringLiteral("20000000-0000-0000-0000-000000000002");
    auto source = m_setup.placedSlot(kOtherLocation);
    auto target = m_setup.placedSlot();
    source->setController(kind);
    target->setController(kind);
    ActionData first = pluginAction(kAction, firstId);
    ActionData second = pluginAction(kAction, secondId);
    first.States = QJsonArray{QJsonObject{{"Image", ""}, {"Title", "first"}}};
    second.States = QJsonArray{QJsonObject{{"Image", ""}, {"Title", "second"}}};
    source->setActionData(first);
    target->setActionData(second);
    source->setTmpDisplayString("plugin title");
    QSignalSpy mirror(target.get(), &OVActionCanvasLabel::sigSendImageData);
    QVERIFY(settledCommands().isEmpty());
    QMimeData *payload = slotPayload(source.get());

    QVERIFY(enter(*target, payload));
    QVERIFY(drop(*target, payload));

    QCOMPARE(target->getActionID(), firstId);
    QCOMPARE(source->getActionID(), secondId);
    QCOMPARE(target->getTmpDisplayString(), QString("plugin title"));
    QCOMPARE(source->getTmpDisplayString(), QString());
    QCOMPARE(savedAction(m_setup.page, positionOf(*target)).value("ActionID").toString(), firstId);
    QCOMPARE(savedAction(m_setup.page, positionOf(*source)).value("ActionID").toString(),
             secondId);
    QCOMPARE(settledCommands(), QStringList({"SCREEN_OFF_TIME 0", "WAKE_UP 0"}) + written);
    QCOMPARE(mirror.count(), 2);
    QCOMPARE(mirror.at(0).mid(0, 2), (QVariantList{firstId, kLocation}));
    QCOMPARE(mirror.at(1).mid(0, 2), (QVariantList{secondId, kOtherLocation}));
    for (const QList<QVariant> &sent : std::as_const(mirror)) {
        const QByteArray uri = sent.at(4).toByteArray();
        QVERIFY(uri.startsWith("data:image/jpg;base64,"));
        // The prefix "data:image/jpg;base64," is 22 characters long, so mid(22) leaves only the
        // encoded image.
        QVERIFY(!QImage::fromData(QByteArray::fromBase64(uri.mid(22)), "JPG").isNull());
    }
}

void TestKeySlotDragDrop::legacyImageMovesWithItsKey()
{
    auto source = m_setup.placedSlot(kOtherLocation);
    auto target = m_setup.placedSlot();
    // Showing state 0 would move the file itself; the other states keep it.
    ActionData legacy = pluginAction(kAction);
    legacy.States = QJsonArray{QJsonObject{{"Image", ""}}, QJsonObject{{"Image", "state0.png"}},
                               QJsonObject{{"Image", "state0.png"}}};
    source->setActionData(legacy);
    const QString page = m_setup.page.page.profilePath;
    // The legacy folder is named after the source's column and row, for example
    // "<page>/3,1/CustomImages/state0.png".
    const QString legacyFile = QString("%1/%2,%3/CustomImages/state0.png")
                                   .arg(page)
                                   .arg(source->getColumn())
                                   .arg(source->getRow());
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    QVERIFY(QDir().mkpath(QFileInfo(legacyFile).path()) && green.save(legacyFile));
    QMimeData *payload = slotPayload(source.get());

    QVERIFY(enter(*target, payload));
    QVERIFY(drop(*target, payload));

    // After the move the legacy file is gone. States 1 and 2 each get their own file under Images,
    // both copies of the green image.
    QVERIFY(!QFileInfo::exists(legacyFile));
    const QJsonArray states = savedAction(m_setup.page).value("States").toArray();
    QCOMPARE(states.size(), 3);
    QStringList names;
    for (int i = 1; i < 3; ++i)
        names << states.at(i).toObject().value("Image").toString();
    QVERIFY(names.at(0) != names.at(1));
    for (const QString &name : names)
        QCOMPARE(QImage(page + "/Images/" + name).pixelColor(0, 0), QColor(Qt::green));
}

// Ticking and replacing switches the question off. Ticking and then cancelling or closing leaves
// it on. With the question off, the drop replaces without asking.
void TestKeySlotDragDrop::replaceQuestion_data()
{
    QTest::addColumn<bool>("asking");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("askingAfter");
    QTest::newRow("ticked, replace") << true << true << int(ReplaceAnswer::Replace) << true
                                     << false;
    QTest::newRow("replace") << true << false << int(ReplaceAnswer::Replace) << true << true;
    QTest::newRow("ticked, cancel") << true << true << int(ReplaceAnswer::Cancel) << false
                                    << true;
    QTest::newRow("ticked, closed") << true << true << int(ReplaceAnswer::Close) << false << true;
    QTest::newRow("switched off") << false << false << int(ReplaceAnswer::Cancel) << true
                                  << false;
}

// The answer is armed after enter and before drop, so its timer fires inside the drop's modal
// dialog. The drop is accepted in every row. When nothing is replaced, the select-tips signal
// fires once and the record and manifest stay as saved.
void TestKeySlotDragDrop::replaceQuestion()
{
    QFETCH(bool, asking);
    QFETCH(bool, tick);
    QFETCH(int, choice);
    QFETCH(bool, replaced);
    QFETCH(bool, askingAfter);
    Utilities::setShowQueryReplaceActionDialogFlag(asking);
    const QString actionId = QStringLiteral("abababab-cdcd-efef-0101-232323232323");
    auto slot = savedSlot(kLocation, pluginAction(kAction, actionId));
    const QJsonObject saved = savedAction(m_setup.page);
    QSignalSpy tips(slot.get(), &OVActionCanvasLabel::sigShowSelectActionTipsWidget);
    const auto payload = libraryPayload(libraryAction(kHotkey));
    QVERIFY(enter(*slot, payload.get()));

    ReplaceAnswer answer(tick, ReplaceAnswer::Choice(choice));
    QVERIFY(drop(*slot, payload.get()));

    QCOMPARE(answer.asked, asking);
    QCOMPARE(Utilities::getShowQueryReplaceActionDialogFlag(), askingAfter);
    QCOMPARE(slot->getActionUUID(), replaced ? kHotkey : kAction);
    QCOMPARE(slot->isOnClickStyles(), replaced);
    QCOMPARE(tips.count(), replaced ? 0 : 1);
    if (!replaced) {
        QCOMPARE(slot->getActionID(), actionId);
        QCOMPARE(savedAction(m_setup.page), saved);
    }
}

// Every row writes the same wave bytes, so only the file name's ending decides. ".wav" is accepted
// in any case; ".ogg" and ".txt" are not.
void TestKeySlotDragDrop::soundboardFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sound");
    QTest::newRow("wave") << "tone.wav" << true;
    QTest::newRow("ending in capitals") << "tone.WAV" << true;
    QTest::newRow("unknown ending") << "tone.ogg" << false;
    QTest::newRow("text") << "notes.txt" << false;
}

void TestKeySlotDragDrop::soundboardFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, sound);
    // A tenth of a second of 8 kHz 8-bit mono silence.
    QByteArray wave("RIFF");
    const quint32 samples = 800;
    const auto le32 = [](quint32 v) {
        return QByteArray(reinterpret_cast<const char *>(&v), 4);
    };
    wave += le32(36 + samples) + "WAVEfmt " + le32(16);
    wave += QByteArray::fromHex("01000100401f0000401f000001000800") + "data" + le32(samples);
    wave += QByteArray(int(samples), char(0x80));
    QTemporaryDir files;
    QVERIFY(TestSupport::writeBytes(files.filePath(name), wave));

    // Both helpers must give the same answer for the same file.
    QCOMPARE(OVBuiltInActionHelpers::isSoundboardFile(files.filePath(name)), sound);
    QCOMPARE(OVActionCanvasLabel::isSoundboardFile(files.filePath(name)), sound);
}

QTEST_MAIN(TestKeySlotDragDrop)
#include "tst_keyslotdragdrop.moc"
