// Device key events turned into key slot actions by the device canvas:
// headless virtual keypads of the models under test send raw key events,
// and the real test plugin (tests/ovlibrary/testplugin) reports which keys
// were pressed, released, clicked or turned.
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "devicecanvas/ovpages.h"
#include "profiles/ovprofilemanager.h"
#include "testpluginhost.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"
#include "viewkeypad.h"

namespace {

constexpr int kWait = 10000;
const QString kAction = QStringLiteral("com.example.keyevents.action");
const QString kRotate = QStringLiteral("com.nevric.orvane.profile.rotate");
const QString kPageNext = QStringLiteral("com.nevric.orvane.page.next");
const QString kOpenChild = QStringLiteral("com.nevric.orvane.profile.openchild");
const QString kBackToParent = QStringLiteral("com.nevric.orvane.profile.backtoparent");
const QString kMarkerId = QStringLiteral("99999999-0000-0000-0000-000000000000");

// The action id of a key names its location and its view's tag, so what
// the plugin receives tells which key of which view it came from.
QString actionIdOf(int location, int viewTag)
{
    return QStringLiteral("%1-0000-0000-0000-%2")
        .arg(location, 8, 10, QLatin1Char('0'))
        .arg(viewTag, 12, 10, QLatin1Char('0'));
}

// The canvas's key-event lines, without the lines its views log.
QStringList keyLogs(const QSignalSpy &logs)
{
    static const QRegularExpression keyLine(QStringLiteral("^(Scene key|Key|Knob) "));
    QStringList lines;
    for (const QList<QVariant> &arguments : logs) {
        if (keyLine.match(arguments.first().toString()).hasMatch())
            lines.append(arguments.first().toString());
    }
    return lines;
}

QString pressLog(int number, const QString &uuid = kAction)
{
    return QStringLiteral("Key %1 pressed, action UUID: '%2'").arg(number).arg(uuid);
}

void giveEveryKeyAnAction(const OVDeviceDisplayWidget &view, int viewTag = 0)
{
    for (OVActionCanvasLabel *slot : view.getActionCanvasLabelList())
        slot->setActionData(
            KeySlotFixture::pluginAction(kAction, actionIdOf(slot->getLocation(), viewTag)));
}

OVActionCanvasLabel *slotAtLocation(const OVDeviceDisplayWidget &view, int location)
{
    for (OVActionCanvasLabel *slot : view.getActionCanvasLabelList()) {
        if (slot->getLocation() == location)
            return slot;
    }
    return nullptr;
}

} // namespace

class TestCanvasKeyEvents : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void eventReachesTheSlotByTheModelsRule_data();
    void eventReachesTheSlotByTheModelsRule();
    void navigationKeysActOnceOnRelease_data();
    void navigationKeysActOnceOnRelease();
    void folderOpenedByAPressStaysOpenOnItsRelease();
    void sceneKeysSwitchTheProfile_data();
    void sceneKeysSwitchTheProfile();
    void modeCodesSwitchTheDevicesView();
    void pageKeysMoveTheDevicesOwnPageBar();
    void networkKeyEventActsOnTheMirroredViewOnly_data();
    void networkKeyEventActsOnTheMirroredViewOnly();
    void eventDuringANestedLoopWaitsForTheAction();
    void viewWithASerialNumberTakesNoDeviceEvents();

private:
    // The canvas's view of `model` on a headless keypad of that model.
    OVDeviceDisplayWidget *openView(const QString &model, bool initPage = false,
                                    const QString &serial = QString());
    // Sends a key event from the keypad; true once the canvas has had it.
    bool sendKey(int code, int state);
    // The same for a control command of the keypad ("press 11").
    bool keypadSends(const QString &command);
    // The key and knob events the plugin received for the views' keys, as
    // "keyDown 3" ("keyUp 5@1" for view tag 1, "dialRotate 20 1" with the
    // ticks), up to a marker key clicked now: their delayed key-ups are in.
    QStringList slotEvents();
    // Images the keypad received since the last call, by location.
    QStringList imagesSent();

    TestPluginHost m_plugin;
    std::unique_ptr<OVDevice> m_markerDevice;
    std::unique_ptr<OVActionCanvasLabel> m_marker;
    std::unique_ptr<OVActionCanvasWidget> m_canvas;
    OVDeviceDisplayWidget *m_view = nullptr;
    ViewKeypad m_keypad;
};

void TestCanvasKeyEvents::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    qRegisterMetaType<OVDevice *>();
    // Declaring the navigation actions lets their key-ups show.
    QJsonArray actions;
    for (const QString &uuid : {kAction, kRotate, kPageNext})
        actions.append(QJsonObject{{"UUID", uuid}, {"States", QJsonArray{QJsonObject()}}});
    const QJsonObject manifest{{"Name", "keyevents"}, {"Version", "1.0"}, {"Actions", actions}};
    QVERIFY(m_plugin.start(QStringLiteral(OV_TEST_PLUGIN), manifest, kWait));
}

void TestCanvasKeyEvents::cleanupTestCase()
{
    m_plugin.stop();
}

void TestCanvasKeyEvents::init()
{
    TestSupport::clearDataFolder();
    QVERIFY(TestSupport::makeDataFolders());
    m_markerDevice = std::make_unique<OVDevice>(nullptr, nullptr);
    m_markerDevice->setCurrentDeviceUUID(KeySlotFixture::kModel);
    m_marker = std::make_unique<OVActionCanvasLabel>(m_markerDevice.get(), nullptr);
    m_marker->setLocation(1);
    m_marker->setActionData(KeySlotFixture::pluginAction(kAction, kMarkerId));
    m_canvas = std::make_unique<OVActionCanvasWidget>(nullptr);
}

void TestCanvasKeyEvents::cleanup()
{
    m_canvas.reset();
    m_view = nullptr;
    m_keypad.stop();
    m_marker.reset();
    m_markerDevice.reset();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
    m_plugin.received(kAction, kWait); // the next test starts from nothing
}

OVDeviceDisplayWidget *TestCanvasKeyEvents::openView(const QString &model, bool initPage,
                                                     const QString &serial)
{
    m_canvas->updateCurrentWidgetDisplay(model, serial, initPage);
    m_view = m_canvas->getCurrentDisplayWidget();
    if (!m_view || !m_keypad.start(model) || !m_keypad.open(*m_view))
        return nullptr;
    giveEveryKeyAnAction(*m_view);
    imagesSent();
    m_plugin.received(kAction, kWait);
    return m_view;
}

bool TestCanvasKeyEvents::sendKey(int code, int state)
{
    return keypadSends(QStringLiteral("raw %1 %2").arg(code).arg(state));
}

bool TestCanvasKeyEvents::keypadSends(const QString &command)
{
    // Connected after the canvas: once it fires, the canvas has had the event.
    QSignalSpy handled(m_view, &OVDeviceDisplayWidget::sigHandleKeyEvents);
    return m_keypad.command(command) == "ok" && handled.wait(kWait);
}

QStringList TestCanvasKeyEvents::slotEvents()
{
    static const QSet<QString> keyEvents{"keyDown", "keyUp", "dialDown", "dialUp", "dialRotate"};
    const QString markerContext = QString(kMarkerId).remove('-');
    m_marker->performAction(true, true, 50);
    TestPluginHost::Received all;
    if (!m_plugin.receiveUntil(kAction, markerContext, "keyUp", all, kWait))
        return {"<no marker>"};
    QStringList events;
    for (const QJsonValue &value : std::as_const(all.messages)) {
        const QJsonObject message = value.toObject();
        const QString event = message.value("event").toString();
        const QString context = message.value("context").toString();
        if (!keyEvents.contains(event) || context == markerContext)
            continue;
        QString text = QStringLiteral("%1 %2").arg(event).arg(context.left(8).toInt());
        if (const int tag = context.right(12).toInt())
            text += QStringLiteral("@%1").arg(tag);
        if (event == "dialRotate")
            text += QStringLiteral(" %1").arg(message.value("payload")["ticks"].toInt());
        events.append(text);
    }
    return events;
}

QStringList TestCanvasKeyEvents::imagesSent()
{
    QStringList images;
    for (const QString &line : m_keypad.settle(m_view->getCurrentDevice())) {
        if (line.startsWith("KEY_IMAGE") || line == "<timeout>")
            images.append(line.section(' ', 1, 1));
    }
    return images;
}

void TestCanvasKeyEvents::eventReachesTheSlotByTheModelsRule_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("log"); // empty: none
    QTest::addColumn<QStringList>("events");

    const QStringList none;
    // Mapped keypads with press and release: code 1 is location 11.
    QTest::newRow("Q51V2 press") << "Orvane[Q51V2]" << 1 << 1 << pressLog(11)
                                 << QStringList{"keyDown 11"};
    QTest::newRow("Q51V2 release") << "Orvane[Q51V2]" << 1 << 0 << pressLog(11)
                                   << QStringList{"keyUp 11"};
    QTest::newRow("Q51V2 click") << "Orvane[Q51V2]" << 1 << 2 << pressLog(11)
                                 << QStringList{"keyDown 11", "keyUp 11"};
    // The families that click whatever the state.
    QTest::newRow("mapped click, press") << "Orvane[Q51]" << 4 << 1 << pressLog(4)
                                         << QStringList{"keyDown 4", "keyUp 4"};
    QTest::newRow("direct, release") << "Orvane[Q51S]" << 5 << 0 << pressLog(5)
                                     << QStringList{"keyDown 5", "keyUp 5"};
    QTest::newRow("two by three, press") << "Z-618" << 2 << 1 << pressLog(2)
                                         << QStringList{"keyDown 2", "keyUp 2"};
    QTest::newRow("L6202L key") << "L6202L" << 1 << 1 << pressLog(13)
                                << QStringList{"keyDown 13", "keyUp 13"};
    QTest::newRow("scene-key keypad key") << "Hesk-YV2" << 1 << 0 << pressLog(1)
                                          << QStringList{"keyDown 1", "keyUp 1"};
    // Knob keypads honour press and release on their keys.
    QTest::newRow("YV7 code 1 presses location 3") << "Hesk-YV7" << 1 << 1 << pressLog(3)
                                                   << QStringList{"keyDown 3"};
    QTest::newRow("YV7 button row clicks") << "Hesk-YV7" << 32 << 1 << pressLog(20)
                                           << QStringList{"keyDown 20", "keyUp 20"};
    QTest::newRow("YV4 release") << "Hesk-YV4" << 1 << 0 << pressLog(11)
                                 << QStringList{"keyUp 11"};
    // Three by five: codes 1 to 15 only.
    QTest::newRow("Q64 code 15") << "Orvane[Q64]" << 15 << 1 << pressLog(15)
                                 << QStringList{"keyDown 15", "keyUp 15"};
    QTest::newRow("Q64 code 16 does nothing") << "Orvane[Q64]" << 16 << 1 << "" << none;
    // Mode keypads: the position in the slot list, codes 1 to 12.
    QTest::newRow("Q09K code 1") << "Orvane[Q09K]" << 1 << 0 << pressLog(1)
                                 << QStringList{"keyDown 1", "keyUp 1"};
    QTest::newRow("Q09K code 13 does nothing") << "Orvane[Q09K]" << 13 << 1 << "" << none;
    // Knobs: a turn or a press of the knob slot.
    QTest::newRow("L6202L knob clockwise") << "L6202L" << 0x51 << 1 << "Knob 0x51 turned clockwise"
                                           << QStringList{"dialRotate 20 1"};
    QTest::newRow("L6202L knob counter-clockwise") << "L6202L" << 0x80 << 0 << "Knob 0x80 turned counter-clockwise"
                                                   << QStringList{"dialRotate 23 -1"};
    QTest::newRow("YV2 knob press") << "Hesk-YV2" << 0x33 << 0 << "Knob 0x33 pressed"
                                    << QStringList{"dialDown 8", "dialUp 8"};
    QTest::newRow("YV4 knob 1 up") << "Hesk-YV4" << 0xa1 << 1 << "Knob 1 up"
                                   << QStringList{"dialRotate 1 1"};
    QTest::newRow("YV7 knob J9 down") << "Hesk-YV7" << 0xa0 << 1 << "Knob J9 down"
                                      << QStringList{"dialRotate 15 -1"};
}

void TestCanvasKeyEvents::eventReachesTheSlotByTheModelsRule()
{
    QFETCH(QString, model);
    QFETCH(int, code);
    QFETCH(int, state);
    QFETCH(QString, log);
    QFETCH(QStringList, events);
    QVERIFY(openView(model));
    QSignalSpy logs(m_canvas.get(), &OVActionCanvasWidget::sigPrintLog);

    QVERIFY(sendKey(code, state));

    QCOMPARE(keyLogs(logs), log.isEmpty() ? QStringList() : QStringList{log});
    QCOMPARE(slotEvents(), events);
}

// On the mapped keypads with press and release a navigation key acts once,
// when it is let go, and gets no key-up; the rotate key's release sends no
// image.
void TestCanvasKeyEvents::navigationKeysActOnceOnRelease_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<bool>("imageOnRelease");
    QTest::newRow("rotate") << kRotate
                            << QByteArray(SIGNAL(sigSwitchProfile(QString, QString))) << false;
    QTest::newRow("next page") << kPageNext << QByteArray(SIGNAL(sigNextPage())) << true;
}

void TestCanvasKeyEvents::navigationKeysActOnceOnRelease()
{
    QFETCH(QString, uuid);
    QFETCH(QByteArray, signal);
    QFETCH(bool, imageOnRelease);
    QVERIFY(openView("Orvane[Q51V2]"));
    OVActionCanvasLabel *slot = slotAtLocation(*m_view, 11);
    QVERIFY(slot);
    slot->setActionData(KeySlotFixture::pluginAction(uuid, actionIdOf(11, 0)));
    imagesSent();
    QSignalSpy acted(slot, signal.constData());

    QVERIFY(sendKey(1, 1));
    QCOMPARE(imagesSent(), QStringList{"11"});
    QCOMPARE(acted.size(), 0);

    // The page that "next page" turns to drops what the keypad has not
    // taken yet, the released key's image too; so the slot's send counts.
    QSignalSpy sentOnRelease(slot, &OVActionCanvasLabel::sigSendImageData);
    QVERIFY(sendKey(1, 0));
    QCOMPARE(sentOnRelease.size(), imageOnRelease ? 1 : 0);
    QCOMPARE(acted.size(), 1);
    QCOMPARE(slotEvents(), QStringList());
}

// The folder key sits where the folder puts its back key: the press opens
// the folder, and its release belongs to the folder key, not to the back
// key now shown under the finger.
void TestCanvasKeyEvents::folderOpenedByAPressStaysOpenOnItsRelease()
{
    const QString model = KeySlotFixture::kModel;
    QVERIFY(openView(model, true));
    const int location =
        Utilities::getLocationByCoordinates(model, OVProfileManager::backToParentPosition(model));
    OVActionCanvasLabel *slot = slotAtLocation(*m_view, location);
    QVERIFY(slot);
    const QString mainPage = slot->getCurrentProfilePath();
    const ProfileData child = OVProfileManager::instance()->createFolderActionProfile(
        model, m_view->getPages()->getCurrentMainProfileName());
    QVERIFY(!child.profileName.isEmpty());
    ActionData folder = KeySlotFixture::pluginAction(kOpenChild, actionIdOf(location, 0));
    folder.Settings = QJsonObject{{"ProfileUUID", child.profileName}};
    slot->setActionData(folder);

    QVERIFY(keypadSends(QStringLiteral("press %1").arg(location)));
    QCOMPARE(slot->getCurrentProfilePath(), child.profilePath);
    QCOMPARE(slot->getActionUUID(), kBackToParent);
    QVERIFY(keypadSends(QStringLiteral("release %1").arg(location)));

    QCOMPARE(slot->getCurrentProfilePath(), child.profilePath);
    // The back key still works for a press of its own.
    QVERIFY(keypadSends(QStringLiteral("click %1").arg(location)));
    QTRY_COMPARE_WITH_TIMEOUT(slot->getCurrentProfilePath(), mainPage, kWait);
}

void TestCanvasKeyEvents::sceneKeysSwitchTheProfile_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("log");
    QTest::newRow("0x25 previous")
        << 0x25 << QByteArray(SIGNAL(sigSwitchToPreviousProfile(QString))) << "Scene key 1 pressed";
    QTest::newRow("0x30 default")
        << 0x30 << QByteArray(SIGNAL(sigSwitchToDefaultProfile(QString))) << "Scene key 2 pressed";
    QTest::newRow("0x31 next")
        << 0x31 << QByteArray(SIGNAL(sigSwitchToNextProfile(QString))) << "Scene key 3 pressed";
}

void TestCanvasKeyEvents::sceneKeysSwitchTheProfile()
{
    QFETCH(int, code);
    QFETCH(QByteArray, signal);
    QFETCH(QString, log);
    QVERIFY(openView("Hesk-YV2"));
    QSignalSpy logs(m_canvas.get(), &OVActionCanvasWidget::sigPrintLog);
    QSignalSpy switched(m_canvas.get(), signal.constData());

    QVERIFY(sendKey(code, 1));

    QCOMPARE(switched.size(), 1);
    QCOMPARE(switched.first().first().toString(), QString("Hesk-YV2"));
    QCOMPARE(keyLogs(logs), QStringList{log});
    QCOMPARE(slotEvents(), QStringList());
    QCOMPARE(imagesSent(), QStringList());
}

void TestCanvasKeyEvents::modeCodesSwitchTheDevicesView()
{
    QVERIFY(openView("Orvane[Q09K]"));
    QSignalSpy logs(m_canvas.get(), &OVActionCanvasWidget::sigPrintLog);

    QVERIFY(sendKey(49, 1));
    QCOMPARE(m_view->displayMode(), int(OVDeviceDisplayWidget::DisplayModeScreensaver));
    QVERIFY(sendKey(50, 0));
    QCOMPARE(m_view->displayMode(), int(OVDeviceDisplayWidget::DisplayModeKeypad));
    QVERIFY(sendKey(51, 2));
    QCOMPARE(m_view->displayMode(), int(OVDeviceDisplayWidget::DisplayModeAnimatedImage));

    QCOMPARE(keyLogs(logs), QStringList());
    QCOMPARE(slotEvents(), QStringList());
}

// Every view has a page bar; the page keys of an "L6202L" move its own,
// not the page bar of a view built after it.
void TestCanvasKeyEvents::pageKeysMoveTheDevicesOwnPageBar()
{
    QVERIFY(openView("L6202L", true));
    OVDeviceDisplayWidget *l6202l = m_view;
    m_canvas->updateCurrentWidgetDisplay(KeySlotFixture::kModel, QString(), true);
    OVPages *other = m_canvas->getCurrentDisplayWidget()->getPages();
    OVPages *own = l6202l->getPages();
    QVERIFY(own && other && own != other);
    QCOMPARE(OVPages::GetInstance(), other);
    const QString ownFirst = own->getCurrentPageID();
    const QString otherFirst = other->getCurrentPageID();
    QVERIFY(!ownFirst.isEmpty() && !otherFirst.isEmpty());
    QSignalSpy logs(m_canvas.get(), &OVActionCanvasWidget::sigPrintLog);

    QVERIFY(sendKey(21, 1)); // right
    const QString ownSecond = own->getCurrentPageID();
    QVERIFY(ownSecond != ownFirst);
    QCOMPARE(other->getCurrentPageID(), otherFirst);
    QVERIFY(sendKey(22, 1)); // left
    QCOMPARE(own->getCurrentPageID(), ownFirst);
    QCOMPARE(other->getCurrentPageID(), otherFirst);

    const QStringList lines = keyLogs(logs);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith("Key 21 pressed"));
    QVERIFY(lines.at(1).startsWith("Key 22 pressed"));
    QCOMPARE(slotEvents(), QStringList());
}

void TestCanvasKeyEvents::networkKeyEventActsOnTheMirroredViewOnly_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("images"); // images of the key sent
    QTest::newRow("click") << 2 << QStringList{"keyDown 5@1", "keyUp 5@1"} << 0;
    QTest::newRow("press") << 1 << QStringList{"keyDown 5@1"} << 1;
    QTest::newRow("release") << 0 << QStringList{"keyUp 5@1"} << 1;
}

void TestCanvasKeyEvents::networkKeyEventActsOnTheMirroredViewOnly()
{
    QFETCH(int, state);
    QFETCH(QStringList, events);
    QFETCH(int, images);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket clients[2];
    QTcpSocket *mirrored[2] = {};
    const QStringList models{KeySlotFixture::kModel, "Orvane[Q51S]"};
    QList<OVDeviceDisplayWidget *> views;
    for (int tag : {1, 2}) {
        m_canvas->updateCurrentWidgetDisplay(models.at(tag - 1), QString(), false);
        OVDeviceDisplayWidget *view = m_canvas->getCurrentDisplayWidget();
        QVERIFY(view);
        giveEveryKeyAnAction(*view, tag);
        clients[tag - 1].connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(server.waitForNewConnection(kWait));
        mirrored[tag - 1] = server.nextPendingConnection();
        view->onTcpClientConnected(mirrored[tag - 1], "0100", "1000", "client");
        views.append(view);
    }
    // A client no view was given (not admitted, or replaced) presses nothing.
    QTcpSocket stranger;
    stranger.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(server.waitForNewConnection(kWait));
    QTcpSocket *unadmitted = server.nextPendingConnection();
    QSignalSpy sentToMirror(slotAtLocation(*views.at(0), 5),
                            &OVActionCanvasLabel::sigSendImageData);
    m_plugin.received(kAction, kWait);

    m_canvas->handleTcpClientKeyEvents(unadmitted, 5, state);
    m_canvas->handleTcpClientKeyEvents(mirrored[0], 5, state);
    m_canvas->handleTcpClientKeyEvents(nullptr, 5, state);

    QCOMPARE(slotEvents(), events);
    QCOMPARE(sentToMirror.size(), images);
}

// An action that runs a nested event loop (a message box, say) does not
// block the next key event: it waits and is dispatched after the action.
void TestCanvasKeyEvents::eventDuringANestedLoopWaitsForTheAction()
{
    QVERIFY(openView("Orvane[Q51]"));
    slotAtLocation(*m_view, 1)->setActionData(KeySlotFixture::pluginAction(kRotate, actionIdOf(1, 0)));
    QSignalSpy logs(m_canvas.get(), &OVActionCanvasWidget::sigPrintLog);
    int logsWhenTheLoopEnded = -1;
    bool secondArrived = false;
    connect(m_canvas.get(), &OVActionCanvasWidget::sigSwitchProfile, this, [&] {
        QEventLoop loop;
        connect(m_view, &OVDeviceDisplayWidget::sigHandleKeyEvents, &loop, [&] {
            secondArrived = true;
            loop.quit();
        });
        QTimer::singleShot(kWait, &loop, &QEventLoop::quit);
        QCOMPARE(m_keypad.command("raw 2 2"), QString("ok"));
        loop.exec();
        logsWhenTheLoopEnded = int(keyLogs(logs).size());
    });

    QVERIFY(sendKey(1, 2));

    QVERIFY(secondArrived);
    QCOMPARE(logsWhenTheLoopEnded, 1);
    QCOMPARE(keyLogs(logs), (QStringList{pressLog(1, kRotate), pressLog(2)}));
    QCOMPARE(slotEvents(), (QStringList{"keyDown 2", "keyUp 2"}));
}

// Device events go to the view of the model without a serial number, the
// one that keypads found over USB open in.
void TestCanvasKeyEvents::viewWithASerialNumberTakesNoDeviceEvents()
{
    QVERIFY(openView("Orvane[Q51V2]", false, "NETWORK1"));
    QSignalSpy logs(m_canvas.get(), &OVActionCanvasWidget::sigPrintLog);

    QVERIFY(sendKey(1, 2));

    QCOMPARE(keyLogs(logs), QStringList());
    QCOMPARE(slotEvents(), QStringList());
}

QTEST_MAIN(TestCanvasKeyEvents)
#include "tst_canvaskeyevents.moc"
