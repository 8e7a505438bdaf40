// The device canvas answering plugin requests, end to end: the real test
// plugin (tests/ovlibrary/testplugin) and a property inspector connection
// on the real plugin server, headless virtual keypads (a mode keypad among
// them) and lamp accessories, and the keychain of the headless environment.
// The plugin is made to send a request with its "send" command; the canvas
// is connected to the server's signals as the main window connects it.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <memory>

#include <sys/stat.h>

#include "ovlibrary/ui/custommessagebox.h"
#include "keychainentry.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "shell/orvane.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "widgets/ovradiobutton.h"
#include "keyslot/ovstateimagepath.h"
#include "pluginclient.h"
#include "testpluginrun.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"
#include "viewkeypad.h"
#include "virtualdevice.h"

using ViewPages::pictureDataUri;

namespace {

// Runs device canvas requests end to end against the real plugin server. initTestCase installs two
// plugins in a temporary root, runs one and waits for it to register. The running one is the test
// plugin, which has a two-state action and a counter and monitors this executable plus a path that
// does not exist. The other plugin is not run. Before each test, init clears the data folders,
// removes the plugin's keychain entry, and makes a new canvas wired to the server the way the main
// window wires it. A test usually calls showKeys to put a page on a virtual keypad, has the plugin
// send a message through its "send" command, or calls a canvas slot directly for requests the
// server would refuse, and then checks the key, the saved profile manifest, the keypad commands
// returned by settle, the keychain, or what a PluginClient inspector received. cleanup destroys
// the canvas, stops the keypad, releases the profile manager and drains the plugin's messages, so
// the next test starts with nothing queued.
constexpr int kWait = 10000;
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kModeModel = QStringLiteral("Orvane[Q09K]");
const QString kAction = QStringLiteral("com.example.requests.action");
const QString kOtherAction = QStringLiteral("com.example.other.action");
// The test plugin answers a press of this action with the count of presses.
const QString kCounter = QStringLiteral("com.example.requests.counter");
// kPosition holds the plugin's key, kOtherPosition holds the non-running plugin's key, and
// kFreePosition is left empty for the drop test.
const QString kPosition = QStringLiteral("1,0");
const QString kOtherPosition = QStringLiteral("2,0");
const QString kFreePosition = QStringLiteral("3,0");
const QString kContext = QStringLiteral("aaaaaaaa000000000000000000000001");
const QString kOtherContext = QStringLiteral("bbbbbbbb000000000000000000000002");
// This path never runs, so only one applicationDidLaunch, for this test binary, is expected.
const QString kMissingApplication = QStringLiteral("/nonexistent/orvane-monitored-app");
// Both virtual lamps get this vid and pid; the lamp-type rows address them through it.
constexpr int kLampVid = 0x6603;
constexpr int kLampPid = 0x0001;

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QRgb centreOf(OVActionCanvasLabel *slot)
{
    // The centre pixel of the key's own image tells which picture is showing.
    const QImage image = slot->getThisImage(false);
    return image.pixel(image.width() / 2, image.height() / 2);
}

// The summed RGB distance must be under 60. For example, a pixel of (240,10,0) against Qt::red
// (255,0,0) gives 15+10+0 = 25, so it matches.
bool looksLike(QRgb pixel, Qt::GlobalColor colour)
{
    const QColor wanted(colour);
    return qAbs(qRed(pixel) - wanted.red()) + qAbs(qGreen(pixel) - wanted.green())
        + qAbs(qBlue(pixel) - wanted.blue())
        < 60;
}

// A key of the plugin's action with two states, each with a green picture
// and no title of the user's, so that a plugin's title shows.
QJsonObject pluginKey(const QString &context, const QString &uuid = kAction)
{
    return ViewPages::imageAction(context, Qt::green, uuid);
}

// The counter's manifest entry: its state comes with a default title.
QJsonObject counterAction()
{
    return QJsonObject{{"UUID", kCounter},
                       {"Name", "counter"},
                       {"States", QJsonArray{QJsonObject{{"Title", "0"}}}}};
}

// Drops `action` onto `slot` as the action library's drag carries it.
bool dropLibraryAction(OVActionCanvasLabel *slot, const QJsonObject &action)
{
    // Both events are delivered synchronously. The function returns true only when the slot
    // accepted the enter event and the drop.
    QMimeData payload;
    payload.setObjectName("ovAction");
    payload.setProperty("ovActionData", action);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &payload, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &payload, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slot, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

// Returns 0 when stat fails. The set-title test compares inodes to see whether the manifest was
// written again.
ino_t inodeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Decodes the colour's data URI and writes the raw picture bytes to `path`.
bool writePicture(const QString &path, Qt::GlobalColor colour)
{
    return TestSupport::writeBytes(path,
                                   Utilities::getImageFromDataURIScheme(pictureDataUri(colour)));
}

// The "settings" of a didReceiveSettings or didReceiveGlobalSettings event.
QJsonObject settingsOf(const QJsonObject &event)
{
    // Returns an empty object when the event has no payload or no settings, so a missing part
    // reads the same as empty settings.
    return event.value("payload").toObject().value("settings").toObject();
}

QJsonObject lampPayload(const QString &lampType, int vid, int pid, const QJsonArray &bytes,
                        const QString &file = QString())
{
    // `file` defaults to empty, so rows that leave it out send only the byte array.
    return QJsonObject{{"controlType", "lampControl"},
                       {"lampType", lampType},
                       {"lampControlFile", file},
                       {"lampControlArray", bytes},
                       {"device", QJsonObject{{"vid", vid}, {"pid", pid}}}};
}

} // namespace

class TestCanvasPluginRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void registrationsAreAnswered();
    void setTitleShowsTheTitleAndSavesOnlyTheState_data();
    void setTitleShowsTheTitleAndSavesOnlyTheState();
    void pluginTitleShowsOverTheManifestsDefaultTitle();
    void modeKeypadOutOfKeypadModeGetsNoImage();
    void setImageShowsDataAndSavesFileNames_data();
    void setImageShowsDataAndSavesFileNames();
    void setStateTakesOnlyAnotherExistingState_data();
    void setStateTakesOnlyAnotherExistingState();
    void settingsReachTheOtherSide_data();
    void settingsReachTheOtherSide();
    void globalSettingsNeverStoredReadAsEmpty();
    void inspectorStoresGlobalSettingsForItsPlugin();
    void pluginsGlobalSettingsReachOnlyItsOwnInspector_data();
    void pluginsGlobalSettingsReachOnlyItsOwnInspector();
    void lampRequestsReachTheirDevices_data();
    void lampRequestsReachTheirDevices();
    void requestsDuringAModalLoopAreAnswered();
    void pluginDataReachesOnlyTheSelectedKeysInspector_data();
    void pluginDataReachesOnlyTheSelectedKeysInspector();
    void privateActionsReappear();

private:
    // A view of `model` on an open virtual keypad, showing the plugin's key
    // at kPosition and another plugin's at kOtherPosition.
    OVDeviceDisplayWidget *showKeys(const QString &model = kModel);
    OVActionCanvasLabel *key(const QString &position = kPosition) const;
    QJsonObject saved(const QString &position = kPosition) const;
    // Returns the commands the current device's keypad received since the last settle.
    QStringList settle() { return m_keypad.settle(m_view->getCurrentDevice()); }
    // The plugin sends `message` as it is.
    void pluginSends(const QJsonObject &message);
    // The same, waiting until the server emitted `signal`.
    template<typename Signal>
    bool pluginSends(const QJsonObject &message, Signal signal);
    // The uuid the manager holds for the plugin's folder, which the tests use as the context of
    // global-settings requests.
    QString registrationCode() const;
    // The device record of `slot`'s key drawn with `title` as its own title.
    QByteArray drawnWithTitle(OVActionCanvasLabel *slot, const QString &title) const;
    // Every message the plugin received since the last call, in order.
    QJsonArray pluginReceived() { return TestPluginRun::received(kAction, kWait); }
    // Waits for the plugin to receive `event`; {} when it did not in time.
    QJsonObject pluginGets(const QString &event);
    // A property inspector registered for `slot`, once the canvas told it
    // the key's settings.
    std::unique_ptr<PluginClient> openInspector(OVActionCanvasLabel *slot);
    void connectRequests();

    QTemporaryDir m_root;
    QString m_pluginName;
    QString m_otherName;
    QString m_pluginFolder;
    OVPluginServer *m_server = nullptr;
    OVPluginManager *m_manager = nullptr;
    std::unique_ptr<OVActionCanvasWidget> m_canvas;
    OVDeviceDisplayWidget *m_view = nullptr;
    // The page showKeys last shown; `saved` reads its profilePath from disk on every call.
    ProfileData m_page;
    // The virtual keypad process. It is started by showKeys and stopped in cleanup.
    ViewKeypad m_keypad;
};

void TestCanvasPluginRequests::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY(m_root.isValid());
    // Unique folder names: they name the plugins' keychain entries.
    const QString unique = QUuid::createUuid().toString(QUuid::Id128);
    m_pluginName = QStringLiteral("requests-%1.ovPlugin").arg(unique);
    m_otherName = QStringLiteral("other-%1.ovPlugin").arg(unique);
    m_pluginFolder = m_root.path() + "/plugins/" + m_pluginName;
    // Two empty states, so that state 1 exists and state 2 does not.
    const QJsonArray states{QJsonObject(), QJsonObject()};
    const QJsonObject manifest{
        {"Name", "requests"},
        {"Version", "1.0"},
        {"CodePath", "testplugin"},
        {"Actions", QJsonArray{QJsonObject{{"UUID", kAction}, {"Name", "a"}, {"States", states}},
                               counterAction()}},
        {"ApplicationsToMonitor",
         QJsonObject{{"mac", QJsonArray{QCoreApplication::applicationFilePath(),
                                        kMissingApplication}}}}};
    QVERIFY(QDir().mkpath(m_pluginFolder));
    QVERIFY(QFile::copy(QStringLiteral(OV_TEST_PLUGIN), m_pluginFolder + "/testplugin"));
    QVERIFY(TestSupport::writeBytes(m_pluginFolder + "/manifest.json", compact(manifest).toUtf8()));
    // Another plugin, not running, whose key an inspector may show.
    const QJsonObject other{
        {"Name", "other"},
        {"Actions",
         QJsonArray{QJsonObject{{"UUID", kOtherAction}, {"Name", "b"}, {"States", states}}}}};
    QVERIFY(TestSupport::writeBytes(m_root.path() + "/plugins/" + m_otherName + "/manifest.json",
                                    compact(other).toUtf8()));

    m_server = OVPluginServer::instance();
    m_manager = OVPluginManager::instance();
    QSignalSpy registered(m_server, &OVPluginServer::sigRegisterPlugin);
    m_manager->setPluginFolders(m_root.path() + "/builtin", m_root.path() + "/plugins");
    // Two folders are loaded: the test plugin and the other plugin, which has no CodePath.
    QCOMPARE(m_manager->loadPlugins(), 2);
    QVERIFY(TestSupport::waitForPluginRegistration(m_manager, registered, m_pluginFolder, kWait));
    qRegisterMetaType<OVDevice *>();
}

void TestCanvasPluginRequests::cleanupTestCase()
{
    KeychainEntry::remove(m_pluginName);
    KeychainEntry::remove(m_otherName);
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestCanvasPluginRequests::init()
{
    TestSupport::clearDataFolder();
    QVERIFY(TestSupport::makeDataFolders());
    // Makes every test start with no global settings stored for the plugin;
    // globalSettingsNeverStoredReadAsEmpty relies on the read failing.
    KeychainEntry::remove(m_pluginName);
    m_canvas = std::make_unique<OVActionCanvasWidget>(nullptr);
    // Each new canvas has to be connected to the server again.
    connectRequests();
}

void TestCanvasPluginRequests::cleanup()
{
    // Removes the responder set by the modal-loop test, so later message boxes behave normally.
    CustomMessageBox::setResponder({});
    m_canvas.reset();
    // m_view pointed into the canvas that was just destroyed.
    m_view = nullptr;
    m_keypad.stop();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
    // Drains whatever the plugin received during the test, so it cannot show up in the next test.
    pluginReceived();
}

// The main window's wiring of the plugin server to the canvas.
void TestCanvasPluginRequests::connectRequests()
{
    Orvane::connectPluginRequests(m_server, m_canvas.get());
}

OVDeviceDisplayWidget *TestCanvasPluginRequests::showKeys(const QString &model)
{
    Utilities::saveCurrentDevice(model);
    // Returns nullptr when the keypad does not start or the view does not open, so
    // QVERIFY(showKeys()) fails there.
    if (!m_keypad.start(model))
        return nullptr;
    m_canvas->updateCurrentWidgetDisplay(model, QString(), false);
    m_view = m_canvas->getCurrentDisplayWidget();
    if (!m_view || !m_keypad.open(*m_view))
        return nullptr;
    m_page = ViewPages::page(model, {{kPosition, pluginKey(kContext)},
                                     {kOtherPosition, pluginKey(kOtherContext, kOtherAction)}});
    ViewPages::show(*m_view, m_page);
    // Collects the commands the page caused, so a test's own settle() sees only what it caused
    // itself.
    settle();
    // The keys' appear events are queued for the event loop; settling may
    // not have run it, and the drain must come after them.
    QCoreApplication::sendPostedEvents();
    pluginReceived();
    return m_view;
}

OVActionCanvasLabel *TestCanvasPluginRequests::key(const QString &position) const
{
    return ViewPages::slotAt(*m_view, position);
}

QJsonObject TestCanvasPluginRequests::saved(const QString &position) const
{
    return TestSupport::readManifest(m_page.profilePath)
        .value("Actions").toObject().value(position).toObject();
}

void TestCanvasPluginRequests::pluginSends(const QJsonObject &message)
{
    // The server passes the "send" command to the plugin, addressed by kAction and kContext, and
    // the plugin sends `message` back unchanged as its own request.
    m_server->sendToPlugin(kAction, kContext, compact({{"command", "send"}, {"message", message}}));
}

template<typename Signal>
bool TestCanvasPluginRequests::pluginSends(const QJsonObject &message, Signal signal)
{
    // The spy exists before the request goes out, so an emission that comes quickly is not missed.
    // Returns false when the signal does not come within kWait.
    QSignalSpy emitted(m_server, signal);
    pluginSends(message);
    return emitted.wait(kWait);
}

QString TestCanvasPluginRequests::registrationCode() const
{
    return m_manager->getPluginCode(QString(), m_pluginFolder).uuid;
}

QJsonObject TestCanvasPluginRequests::pluginGets(const QString &event)
{
    // Every message read before the match is drained and lost, so later checks do not see it.
    QDeadlineTimer deadline(kWait);
    while (!deadline.hasExpired()) {
        for (const QJsonValue &message : pluginReceived()) {
            if (message.toObject().value("event").toString() == event)
                return message.toObject();
        }
    }
    return QJsonObject();
}

std::unique_ptr<PluginClient> TestCanvasPluginRequests::openInspector(OVActionCanvasLabel *slot)
{
    auto client = std::make_unique<PluginClient>();
    if (!client->open(m_server->getServerPort()))
        return nullptr;
    // The fresh uuid becomes the inspector's context. It is set on the slot and stored as the
    // socket's object name so the tests can read it back.
    const QString uuid = m_manager->getPluginUUID();
    slot->setPropertyInspectorContext(uuid);
    client->socket.setObjectName(uuid);
    client->send({{"event", "registerPropertyInspector"}, {"uuid", uuid}});
    // deviceDidConnect and didReceiveSettings, and applicationDidLaunch for
    // the one monitored application of kAction that runs: this test.
    const int expected = slot->getActionUUID() == kAction ? 3 : 2;
    if (!QTest::qWaitFor([&] { return client->messages->size() >= expected; }, kWait))
        return nullptr;
    return client;
}

void TestCanvasPluginRequests::registrationsAreAnswered()
{
    QVERIFY(showKeys());
    // Registering with the plugin's code makes the canvas send deviceDidConnect for kModel, then
    // willAppear and titleParametersDidChange for the shown key.
    m_canvas->onRegisterPlugin(registrationCode());
    const QJsonArray toPlugin = pluginReceived();
    QCOMPARE(TestPluginRun::eventsOf(toPlugin),
             (QStringList{"deviceDidConnect", "willAppear", "titleParametersDidChange"}));
    QCOMPARE(toPlugin.at(0).toObject().value("device").toString(), kModel);
    QCOMPARE(toPlugin.at(1).toObject().value("context").toString(), kContext);

    auto inspector = openInspector(key());
    QVERIFY(inspector);
    QCOMPARE(inspector->messages->size(), 3);
    QStringList events;
    for (int i = 0; i < inspector->messages->size(); ++i)
        events.append(inspector->message(i).value("event").toString());
    QCOMPARE(events,
             (QStringList{"deviceDidConnect", "didReceiveSettings", "applicationDidLaunch"}));
    const QJsonObject launched = inspector->messagesOf("applicationDidLaunch").first();
    QCOMPARE(launched.value("payload").toObject().value("application").toString(),
             QCoreApplication::applicationFilePath());
    // Opening the inspector also tells the plugin, with the key's context.
    QCOMPARE(pluginGets("propertyInspectorDidAppear").value("context").toString(), kContext);

    inspector->socket.close();
    // Closing the socket is enough for the plugin to get propertyInspectorDidDisappear.
    QCOMPARE(pluginGets("propertyInspectorDidDisappear").value("context").toString(), kContext);
}

void TestCanvasPluginRequests::setTitleShowsTheTitleAndSavesOnlyTheState_data()
{
    QTest::addColumn<QString>("shownBefore");
    QTest::addColumn<int>("requestedState");
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("direct"); // the server refuses it; given to the canvas as it
    QTest::addColumn<bool>("written"); // the manifest is written again
    // Every row starts with the key in state 1. For example, "state -1 keeps the state" leaves it
    // in 1, does not rewrite the manifest and still sends KEY_IMAGE; "the title shown already"
    // asks for state 0 but changes nothing and sends nothing.
    QTest::newRow("state -1 keeps the state") << "" << -1 << 1 << true << false << false;
    QTest::newRow("a state is saved") << "" << 0 << 0 << true << false << true;
    QTest::newRow("the state the key has is not saved again") << "" << 1 << 1 << true << false
                                                               << false;
    QTest::newRow("the title shown already changes nothing")
        << "Live" << 0 << 1 << false << false << false;
    QTest::newRow("no state below 0 is stored") << "" << -2 << 1 << true << true << false;
}

void TestCanvasPluginRequests::setTitleShowsTheTitleAndSavesOnlyTheState()
{
    QFETCH(QString, shownBefore);
    QFETCH(int, requestedState);
    QFETCH(int, stateAfter);
    QFETCH(bool, sent);
    QFETCH(bool, direct);
    QFETCH(bool, written);
    QVERIFY(showKeys());
    key()->setState(1);
    key()->setTmpDisplayString(shownBefore);
    // Saving replaces the file: a new one takes the name.
    const QString manifest = m_page.profilePath + "/manifest.json";
    // Saving replaces the manifest file, so a changed inode means it was written again.
    const ino_t inodeBefore = inodeOf(manifest);

    if (direct)
        m_canvas->onSetTitle(kContext, "Live", 0, requestedState);
    else
        QVERIFY(pluginSends({{"event", "setTitle"},
                             {"context", kContext},
                             {"payload", QJsonObject{{"title", "Live"}, {"state", requestedState}}}},
                            &OVPluginServer::sigSetTitle));

    QCOMPARE(key()->getTmpDisplayString(), QStringLiteral("Live"));
    QCOMPARE(key()->getState(), stateAfter);
    QCOMPARE(inodeOf(manifest) != inodeBefore, written);
    QCOMPARE(saved().value("State").toInt(), stateAfter);
    // The plugin's title is never saved into state 0.
    QCOMPARE(saved().value("States").toArray().at(0).toObject().value("Title").toString(),
             QString());
    const QStringList keyImage{QStringLiteral("KEY_IMAGE %1 0").arg(key()->getLocation()),
                               "FINISH 0 0"};
    // A title that shows sends KEY_IMAGE for the key's location, followed by FINISH.
    QCOMPARE(settle(), sent ? keyImage : QStringList());
}

QByteArray TestCanvasPluginRequests::drawnWithTitle(OVActionCanvasLabel *slot,
                                                    const QString &title) const
{
    // Works on a copy, so the slot's own action is not changed.
    ActionData action = slot->getActionData();
    QJsonObject state = action.States.at(0).toObject();
    state.insert("Title", title);
    action.States.replace(0, state);
    OVActionCanvasLabel drawn(m_view->getCurrentDevice(), nullptr);
    // A detached label with the slot's device and plugin path renders the same bytes the keypad
    // would get, with only the title changed.
    drawn.setLocation(OVActionCanvasLabel::kDetachedLocation);
    drawn.setActionData(action);
    drawn.setPluginFilePath(slot->getPluginFilePath());
    return drawn.getThisImageDataStruct().data;
}

// A state's default title from the manifest is no title of the user's: the
// plugin's titles show over it until the user types one; clearing the
// typed title gives the key back to the plugin.
void TestCanvasPluginRequests::pluginTitleShowsOverTheManifestsDefaultTitle()
{
    QVERIFY(showKeys());
    OVActionCanvasLabel *counter = key(kFreePosition);
    QVERIFY(counter && !counter->haveAction());
    QVERIFY(dropLibraryAction(counter, counterAction()));
    // The drop takes the manifest's default title "0".
    QCOMPARE(counter->getTitle(0), QStringLiteral("0"));
    const int location = counter->getLocation();
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad.image(location), drawnWithTitle(counter, "0"), kWait);

    for (const QString &count : QStringList{"1", "2", "3"}) {
        QSignalSpy titled(m_server, &OVPluginServer::sigSetTitle);
        // Each press and release makes the counter plugin answer with setTitle carrying the press
        // count.
        QCOMPARE(m_keypad.command(QStringLiteral("press %1").arg(location)), QStringLiteral("ok"));
        QCOMPARE(m_keypad.command(QStringLiteral("release %1").arg(location)),
                 QStringLiteral("ok"));
        QVERIFY(titled.wait(kWait));
        QCOMPARE(titled.first().at(1).toString(), count);
    }
    const QByteArray three = drawnWithTitle(counter, "3");
    QVERIFY(three != drawnWithTitle(counter, "0"));
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad.image(location), three, kWait);
    // The manifest's default stays saved; the plugin's titles are not stored.
    QCOMPARE(saved(kFreePosition).value("States").toArray().at(0).toObject().value("Title"),
             QJsonValue("0"));

    // A title typed by the user shows instead of the plugin's.
    counter->setTitle("Mine");
    counter->sendThisPixmap();
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad.image(location), drawnWithTitle(counter, "Mine"), kWait);
    counter->setTitle(QString());
    counter->sendThisPixmap();
    // Once the user's title is cleared, the last plugin title, "3", shows again.
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad.image(location), three, kWait);
}

void TestCanvasPluginRequests::modeKeypadOutOfKeypadModeGetsNoImage()
{
    QVERIFY(showKeys(kModeModel));
    m_view->screensaverModeButton()->click();
    // Switching to screensaver mode sends the keypad a MODE command.
    QCOMPARE(settle(), QStringList{"MODE 49 0"});
    const QImage before = key()->pixmap().toImage();

    QVERIFY(pluginSends({{"event", "setTitle"},
                         {"context", kContext},
                         {"payload", QJsonObject{{"title", "Away"}}}},
                        &OVPluginServer::sigSetTitle));
    QCOMPARE(key()->getTmpDisplayString(), QStringLiteral("Away"));
    QVERIFY(key()->pixmap().toImage() != before); // drawn on screen
    // Outside keypad mode the title is drawn on screen but not sent to the device.
    QCOMPARE(settle(), QStringList());

    m_view->keypadModeButton()->click();
    settle();
    QVERIFY(pluginSends({{"event", "setTitle"},
                         {"context", kContext},
                         {"payload", QJsonObject{{"title", "Back"}}}},
                        &OVPluginServer::sigSetTitle));
    // Back in keypad mode the same kind of request sends the key's picture again.
    QCOMPARE(settle(), (QStringList{QStringLiteral("KEY_IMAGE %1 0").arg(key()->getLocation()),
                                    "FINISH 0 0"}));
}

void TestCanvasPluginRequests::setImageShowsDataAndSavesFileNames_data()
{
    QTest::addColumn<QString>("image");
    // When shownBefore is set, a red temporary picture is on the key before the request. For
    // example, "path out of the plugin is refused" keeps that red picture, saves nothing and sends
    // nothing.
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<QString>("savedImage"); // empty: the green picture stays saved
    QTest::addColumn<int>("colour");
    QTest::addColumn<bool>("refused");
    const int red = Qt::red;
    const int green = Qt::green;
    const int blue = Qt::blue;
    QTest::newRow("data URI is shown, not saved")
        << pictureDataUri(Qt::red) << false << "" << red << false;
    QTest::newRow("empty text brings the state image back") << "" << true << "" << green << false;
    QTest::newRow("file name becomes the state's image")
        << "chosen.png" << false << "chosen.png" << blue << false;
    QTest::newRow("path inside the plugin") << "icons/key.png" << false << "icons/key.png" << blue
                                            << false;
    QTest::newRow("absolute path is refused") << "/etc/hostname" << true << "" << red << true;
    QTest::newRow("path out of the plugin is refused")
        << "icons/../../escape.png" << true << "" << red << true;
}

void TestCanvasPluginRequests::setImageShowsDataAndSavesFileNames()
{
    QFETCH(QString, image);
    QFETCH(bool, shownBefore);
    QFETCH(QString, savedImage);
    QFETCH(int, colour);
    QFETCH(bool, refused);
    QVERIFY(showKeys());
    key()->setState(1);
    if (shownBefore)
        key()->setTmpDisplayImageData(
            Utilities::getImageFromDataURIScheme(pictureDataUri(Qt::red)));
    // Both files are blue, so rows that name a file expect blue.
    QVERIFY(writePicture(OVStateImagePath::pageImageFile(m_page.profilePath, "chosen.png"),
                         Qt::blue));
    QVERIFY(writePicture(m_pluginFolder + "/icons/key.png", Qt::blue));
    // State 1 is the key's current state; its saved picture is the green one.
    const QString greenImage =
        saved().value("States").toArray().at(1).toObject().value("Image").toString();
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^setImage of key .* refused"));

    QVERIFY(pluginSends({{"event", "setImage"},
                         {"context", kContext},
                         {"payload", QJsonObject{{"image", image}}}},
                        &OVPluginServer::sigSetImage));

    const QJsonArray states = saved().value("States").toArray();
    QCOMPARE(states.at(1).toObject().value("Image").toString(),
             savedImage.isEmpty() ? greenImage : savedImage);
    // Only the current state's picture is replaced; state 0 keeps the green one.
    QCOMPARE(states.at(0).toObject().value("Image").toString(), greenImage);
    QVERIFY(looksLike(centreOf(key()), Qt::GlobalColor(colour)));
    // A shown picture sends two commands, KEY_IMAGE and FINISH.
    QCOMPARE(settle().size(), refused ? 0 : 2);
}

void TestCanvasPluginRequests::setStateTakesOnlyAnotherExistingState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("taken");
    // The key starts in state 0 and has states 0 and 1, so only 1 is taken.
    QTest::newRow("another state") << 1 << true;
    QTest::newRow("the current state") << 0 << false;
    QTest::newRow("the number of states") << 2 << false;
    QTest::newRow("below 0") << -1 << false;
}

// Called as the server's signal calls it: the server itself refuses states
// the manifest does not declare, and the canvas must not rely on that.
void TestCanvasPluginRequests::setStateTakesOnlyAnotherExistingState()
{
    QFETCH(int, state);
    QFETCH(bool, taken);
    QVERIFY(showKeys());
    const QJsonObject before = saved();

    // Called directly, without the server's check of the manifest's states.
    m_canvas->onSetState(kContext, state);

    QCOMPARE(key()->getState(), taken ? state : 0);
    QCOMPARE(saved().value("State").toInt(), taken ? state : 0);
    QCOMPARE(settle().size(), taken ? 2 : 0);
    if (!taken)
        QCOMPARE(saved(), before);
}

void TestCanvasPluginRequests::settingsReachTheOtherSide_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("fromInspector");
    QTest::addColumn<bool>("inspectorOpen");
    // Tells which side receives didReceiveSettings; "" means neither does.
    QTest::addColumn<QString>("told"); // "plugin", "inspector" or ""
    QTest::newRow("plugin asks") << "getSettings" << false << true << "plugin";
    QTest::newRow("inspector asks") << "getSettings" << true << true << "inspector";
    QTest::newRow("plugin sets, inspector open") << "setSettings" << false << true << "inspector";
    QTest::newRow("plugin sets, inspector closed") << "setSettings" << false << false << "";
    QTest::newRow("inspector sets") << "setSettings" << true << true << "plugin";
}

void TestCanvasPluginRequests::settingsReachTheOtherSide()
{
    QFETCH(QString, request);
    QFETCH(bool, fromInspector);
    QFETCH(bool, inspectorOpen);
    QFETCH(QString, told);
    QVERIFY(showKeys());
    std::unique_ptr<PluginClient> inspector;
    if (inspectorOpen) {
        inspector = openInspector(key());
        QVERIFY(inspector);
        pluginReceived();
    }
    const bool set = request == QLatin1String("setSettings");
    const QJsonObject settings{{"volume", 7}};
    QJsonObject message{{"event", request}};
    if (set)
        message.insert("payload", settings);
    const int inspectorBefore = inspector ? int(inspector->messages->size()) : 0;
    // The old SIGNAL form is used because which signal to spy on depends on the row.
    QSignalSpy emitted(m_server, set ? SIGNAL(sigSetSettings(QString, QJsonObject))
                                     : SIGNAL(sigGetSettings(QString)));

    if (fromInspector) {
        // An inspector addresses its requests with its own uuid, not with the key's context.
        message.insert("context", inspector->socket.objectName());
        inspector->send(message);
    } else {
        message.insert("context", kContext);
        pluginSends(message);
    }
    QVERIFY(emitted.wait(kWait));

    if (set)
        QCOMPARE(saved().value("Settings").toObject(), settings);
    const QJsonObject toPlugin = told == QLatin1String("plugin") ? pluginGets("didReceiveSettings")
                                                                  : QJsonObject();
    if (told == QLatin1String("plugin"))
        QCOMPARE(toPlugin.value("context").toString(), kContext);
    else
        QCOMPARE(TestPluginRun::eventsOf(pluginReceived()).count("didReceiveSettings"), 0);
    if (told == QLatin1String("inspector")) {
        QTRY_COMPARE_WITH_TIMEOUT(inspector->messages->size(), inspectorBefore + 1, kWait);
        const QJsonObject answer = inspector->message(inspectorBefore);
        QCOMPARE(answer.value("event").toString(), QStringLiteral("didReceiveSettings"));
        QCOMPARE(settingsOf(answer),
                 set ? settings : QJsonObject());
    } else if (inspector) {
        // An open inspector that is not told gets nothing at all.
        QCOMPARE(inspector->messages->size(), inspectorBefore);
    }
}

void TestCanvasPluginRequests::globalSettingsNeverStoredReadAsEmpty()
{
    // init removed the keychain entry, so reading it logs a critical message. The answer still
    // carries an empty "settings" object.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Read key failed: .+"));
    QVERIFY(pluginSends({{"event", "getGlobalSettings"}, {"context", registrationCode()}},
                        &OVPluginServer::sigGetGlobalSettings));
    const QJsonObject answer = pluginGets("didReceiveGlobalSettings");
    QCOMPARE(answer.value("context").toString(), registrationCode());
    QVERIFY(answer.value("payload").toObject().contains("settings"));
    QCOMPARE(settingsOf(answer), QJsonObject());
}

void TestCanvasPluginRequests::inspectorStoresGlobalSettingsForItsPlugin()
{
    QVERIFY(showKeys());
    auto inspector = openInspector(key());
    QVERIFY(inspector);
    const QString context = inspector->socket.objectName();
    const QJsonObject settings{{"token", "of the requests plugin"}};

    inspector->send({{"event", "setGlobalSettings"}, {"context", context}, {"payload", settings}});

    const QJsonObject told = pluginGets("didReceiveGlobalSettings");
    // The plugin is told with its registration code as the context, not with the inspector's uuid.
    QCOMPARE(told.value("context").toString(), registrationCode());
    QCOMPARE(settingsOf(told), settings);
    // The settings are stored compact under the plugin's folder name.
    QCOMPARE(KeychainEntry::read(m_pluginName), compact(settings));

    // The inspector reads back what its plugin's entry holds.
    const int before = int(inspector->messages->size());
    inspector->send({{"event", "getGlobalSettings"}, {"context", context}});
    QTRY_COMPARE_WITH_TIMEOUT(inspector->messages->size(), before + 1, kWait);
    const QJsonObject answer = inspector->message(before);
    QCOMPARE(answer.value("event").toString(), QStringLiteral("didReceiveGlobalSettings"));
    QCOMPARE(settingsOf(answer), settings);
}

void TestCanvasPluginRequests::pluginsGlobalSettingsReachOnlyItsOwnInspector_data()
{
    QTest::addColumn<QString>("inspectedPosition");
    QTest::addColumn<bool>("told");
    QTest::newRow("inspector of the plugin's key") << kPosition << true;
    QTest::newRow("inspector of another plugin's key") << kOtherPosition << false;
}

void TestCanvasPluginRequests::pluginsGlobalSettingsReachOnlyItsOwnInspector()
{
    QFETCH(QString, inspectedPosition);
    QFETCH(bool, told);
    QVERIFY(showKeys());
    auto inspector = openInspector(key(inspectedPosition));
    QVERIFY(inspector);
    const QJsonObject settings{{"token", "plugin secret"}};
    const int before = int(inspector->messages->size());

    QVERIFY(pluginSends({{"event", "setGlobalSettings"},
                         {"context", registrationCode()},
                         {"payload", settings}},
                        &OVPluginServer::sigSetGlobalSettings));
    // The keychain entry is written whichever inspector is open.
    QTRY_COMPARE_WITH_TIMEOUT(KeychainEntry::read(m_pluginName), compact(settings), kWait);

    if (told) {
        QTRY_COMPARE_WITH_TIMEOUT(inspector->messages->size(), before + 1, kWait);
        QCOMPARE(settingsOf(inspector->message(before)),
                 settings);
        return;
    }
    // Its own plugin's entry was never written: the read fails.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Read key failed: .+"));
    inspector->send({{"event", "getGlobalSettings"}, {"context", inspector->socket.objectName()}});
    QTRY_COMPARE_WITH_TIMEOUT(inspector->messages->size(), before + 1, kWait);
    QCOMPARE(settingsOf(inspector->message(before)),
             QJsonObject());
}

void TestCanvasPluginRequests::lampRequestsReachTheirDevices_data()
{
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<bool>("direct"); // what the server refuses, given to the canvas as it
    QTest::addColumn<QList<QByteArray>>("toLamps");
    QTest::addColumn<QList<QByteArray>>("toKeypad");
    const QList<QByteArray> none;
    const QJsonArray bytes{1, 2, 255};
    // Each lamp receives the file text first and then the bytes: {1,2,255} becomes "\x01\x02\xff".
    QTest::newRow("lamp type: every lamp of that id")
        << lampPayload("strip", kLampVid, kLampPid, bytes, "on") << false
        << QList<QByteArray>{"on", "\x01\x02\xff"} << none;
    QTest::newRow("lamp type of an id no lamp has")
        << lampPayload("strip", 0x1234, 0x0002, bytes, "on") << false << none << none;
    QTest::newRow("no lamp type: the key's own keypad")
        << lampPayload("", kLampVid, kLampPid, bytes, "on") << false << none
        << QList<QByteArray>{"on", "\x01\x02\xff"};
    QTest::newRow("file text is handed on, never opened")
        << lampPayload("strip", kLampVid, kLampPid, {}, "/etc/hostname") << false
        << QList<QByteArray>{"/etc/hostname"} << none;
    QJsonObject other = lampPayload("strip", kLampVid, kLampPid, bytes, "on");
    other.insert("controlType", "other");
    QTest::newRow("not a lamp control") << other << false << none << none;
    // The server refuses this array, so it goes to the canvas directly. 300 mod 256 = 44 (0x2c),
    // "a" becomes 0 and 7.9 becomes 7. The file is empty, so only one command is sent.
    QTest::newRow("numbers become their low 8 bits")
        << lampPayload("strip", kLampVid, kLampPid, QJsonArray{300, "a", 7.9}) << true
        << QList<QByteArray>{QByteArray("\x2c\x00\x07", 3)} << none;
}

void TestCanvasPluginRequests::lampRequestsReachTheirDevices()
{
    QFETCH(QJsonObject, payload);
    QFETCH(bool, direct);
    QFETCH(QList<QByteArray>, toLamps);
    QFETCH(QList<QByteArray>, toKeypad);
    QVERIFY(showKeys());
    key()->changeToClickStyles();
    // Two lamps share kLampVid and kLampPid and differ only in serial, LAMP0 and LAMP1.
    VirtualDevice lamps[2];
    QList<OVDevice *> lampDevices;
    for (int i = 0; i < 2; ++i) {
        const QString serial = QStringLiteral("LAMP%1").arg(i);
        QVERIFY(lamps[i].start(m_keypad.runtimeDir(), {"--lamp"}, kLampVid, kLampPid, serial));
        // The canvas returns the device it made for each lamp; nullptr fails the check.
        lampDevices.append(m_canvas->onLampDeviceConnected(kLampVid, kLampPid, serial));
        QVERIFY(lampDevices.last());
    }

    if (direct) {
        m_canvas->onSendToDevice(kContext, kAction, payload);
    } else {
        QVERIFY(pluginSends({{"event", "sendToDevice"},
                             {"action", kAction},
                             {"context", kContext},
                             {"payload", payload}},
                            &OVPluginServer::sigSendToDevice));
    }

    // A last command on every device: once it is there, all before it is.
    const QByteArray marker("marker");
    for (int i = 0; i < 2; ++i) {
        lampDevices.at(i)->addLampControlCommand(QString::fromLatin1(marker), false);
        QTRY_VERIFY_WITH_TIMEOUT(lamps[i].lampCommands().contains(marker), kWait);
        // Everything before the marker must match the row exactly.
        QCOMPARE(lamps[i].lampCommands(), toLamps + QList<QByteArray>{marker});
    }
    settle();
    // Keypad lamp commands are only checked after a settle.
    QCOMPARE(m_keypad.lampCommands(), toKeypad);
}

// No lock is held across a request: one that arrives while a modal loop
// runs (here a message box's) is answered inside it, and so is the next.
void TestCanvasPluginRequests::requestsDuringAModalLoopAreAnswered()
{
    QVERIFY(showKeys());
    bool answeredInside = false;
    // The responder runs its own event loop, just as a modal box would, and asks the plugin for a
    // title from inside it.
    CustomMessageBox::setResponder([&](QMessageBox::Icon, const QString &, const QString &) {
        QEventLoop modal;
        QObject::connect(m_server, &OVPluginServer::sigSetTitle, &modal, [&] {
            // The zero timer quits the loop only after the slot that handles the title has run.
            QTimer::singleShot(0, &modal, &QEventLoop::quit);
        });
        // The loop also ends after kWait, so a title that never comes fails the test instead of
        // hanging it.
        QTimer::singleShot(kWait, &modal, &QEventLoop::quit);
        m_server->sendToPlugin(kAction, kContext,
                               compact({{"command", "setTitle"}, {"context", kContext},
                                        {"title", "inside"}}));
        modal.exec();
        answeredInside = key()->getTmpDisplayString() == QLatin1String("inside");
        return QMessageBox::Ok;
    });

    CustomMessageBox::showError(nullptr, nullptr, "title", "text");

    QVERIFY(answeredInside);
    QVERIFY(pluginSends({{"event", "setTitle"},
                         {"context", kContext},
                         {"payload", QJsonObject{{"title", "after"}}}},
                        &OVPluginServer::sigSetTitle));
    // A request after the modal loop is still answered.
    QCOMPARE(key()->getTmpDisplayString(), QStringLiteral("after"));
}

void TestCanvasPluginRequests::pluginDataReachesOnlyTheSelectedKeysInspector_data()
{
    QTest::addColumn<bool>("selected");
    QTest::newRow("selected key") << true;
    QTest::newRow("key not selected") << false;
}

void TestCanvasPluginRequests::pluginDataReachesOnlyTheSelectedKeysInspector()
{
    QFETCH(bool, selected);
    QVERIFY(showKeys());
    auto inspector = openInspector(key());
    QVERIFY(inspector);
    if (selected)
        key()->changeToClickStyles();
    const QJsonObject data{{"count", 5}};

    QVERIFY(pluginSends({{"event", "sendToPropertyInspector"},
                         {"action", kAction},
                         {"context", kContext},
                         {"payload", data}},
                        &OVPluginServer::sigSendToPropertyInspector));
    // A request the inspector is answered to, after the one under test.
    inspector->send({{"event", "getSettings"}, {"context", inspector->socket.objectName()}});

    QTRY_VERIFY_WITH_TIMEOUT(!inspector->messagesOf("didReceiveSettings").mid(1).isEmpty(), kWait);
    const QList<QJsonObject> delivered = inspector->messagesOf("sendToPropertyInspector");
    QCOMPARE(delivered.size(), selected ? 1 : 0);
    if (selected)
        QCOMPARE(delivered.first().value("payload").toObject(), data);
}

void TestCanvasPluginRequests::privateActionsReappear()
{
    QVERIFY(showKeys());
    QSignalSpy ownKey(key(), &OVActionCanvasLabel::sigWillAppearForPrivatePluginAction);
    QSignalSpy otherKey(key(kOtherPosition),
                        &OVActionCanvasLabel::sigWillAppearForPrivatePluginAction);
    QSignalSpy emptyKey(key("0,0"), &OVActionCanvasLabel::sigWillAppearForPrivatePluginAction);

    // Each key that has an action emits the signal with its action uuid and context, even for a
    // plugin that is not running; an empty key emits nothing.
    m_canvas->privatePluginActionWillAppear();

    QCOMPARE(ownKey.size(), 1);
    QCOMPARE(ownKey.first().at(0).toString(), kAction);
    QCOMPARE(ownKey.first().at(1).toString(), kContext);
    QCOMPARE(otherKey.size(), 1);
    QCOMPARE(emptyKey.size(), 0);
}

QTEST_MAIN(TestCanvasPluginRequests)
#include "tst_canvaspluginrequests.moc"
