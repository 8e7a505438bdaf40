// The device view: its slots per model, whole pages sent to a headless
// virtual keypad and to a mirror client, loading a page into the slots and
// the selection reset of its event filter.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QSet>
#include <QSignalSpy>
#include <QSize>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include "devicecanvas/ovpagecomposer.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovkeyimagecache.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "profiles/ovprofilemanager.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"
#include "viewkeypad.h"

using namespace ViewPages;

namespace {

// Checks OVDeviceDisplayWidget, built by makeView for one model at a time, against a ViewKeypad
// that the view's device opens and whose settle returns what the keypad received as "NAME a b"
// lines. Each test starts with empty data folders; cleanup destroys the view, stops the keypad,
// releases the profile manager and clears the folders again, in that order. Mirror tests join a
// local QTcpServer and QTcpSocket, hand the server side to the view and read one compact JSON
// document per line from the client side. kWait follows ViewKeypad's own wait.
constexpr int kWait = ViewKeypad::kWait;
// A mirror image field is this prefix followed by the base64 of the slot's image bytes.
const QByteArray kImagePrefix("data:image/jpg;base64,");

// Slot kinds and locations in slot-list order, as "Kind@location".
QStringList slotsOf(const OVDeviceDisplayWidget &view)
{
    // For example, a key at location 3 reads "Keypad@3".
    QStringList list;
    for (OVActionCanvasLabel *slot : view.getActionCanvasLabelList())
        list.append(QStringLiteral("%1@%2").arg(slot->getController()).arg(slot->getLocation()));
    return list;
}

// `kind` at map(first) .. map(last) of `model`, or at first .. last unmapped.
QStringList run(const QString &kind, const QString &model, int first, int last)
{
    // Covers first to last inclusive; run("Knob", {}, 20, 23) gives Knob@20 to Knob@23, four
    // entries, while a model name passes each index through mapToDeviceLocation.
    QStringList list;
    for (int i = first; i <= last; ++i) {
        const int location = model.isEmpty() ? i : Utilities::mapToDeviceLocation(model, i);
        list.append(QStringLiteral("%1@%2").arg(kind).arg(location));
    }
    return list;
}

// The slots that hold an action, in slot-list order.
QList<OVActionCanvasLabel *> holding(const OVDeviceDisplayWidget &view)
{
    QList<OVActionCanvasLabel *> list;
    for (OVActionCanvasLabel *slot : view.getActionCanvasLabelList()) {
        if (slot->haveAction())
            list.append(slot);
    }
    return list;
}

// Reads `count` lines from the client end of the mirror connection.
QList<QByteArray> readLines(QTcpSocket &client, int count)
{
    // Each poll drains every complete line, so more than count lines can come back; on timeout
    // "<timeout>" is appended so it shows up in the failed comparison.
    QList<QByteArray> lines;
    const auto enough = [&] {
        while (client.canReadLine())
            lines.append(client.readLine());
        return lines.size() >= count;
    };
    return QTest::qWaitFor(enough, kWait) ? lines : lines << "<timeout>";
}

} // namespace

class TestOVDeviceDisplayWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void slotListFollowsTheModel_data();
    void slotListFollowsTheModel();
    void fixedButtonsKeepTheButtonProfile();
    void keyboardPicturesResolveInTheBuildTree();
    void pageReachesTheKeypad();
    void newerPageSupersedesOneStillComposing();
    void emptyPageFinishesOnlyWhereAlwaysFinishing_data();
    void emptyPageFinishesOnlyWhereAlwaysFinishing();
    void loadingSkipsUnplacedActions();
    void brightnessShowsOnKnobsOnly();
    void mirrorClientGetsThePage();
    void mirrorClientGetsAClearedKey();
    void leftPressDropsTheOldSelection();

private:
    // Replacing m_view destroys the previous view first; every view here is built with
    // DisplayDirection0.
    OVDeviceDisplayWidget &makeView(const QString &model);

    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    // Started and opened per test where needed; cleanup stops it after the view is gone.
    ViewKeypad m_keypad;
};

void TestOVDeviceDisplayWidget::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    // Lets signal spies and queued signals carry device and slot pointers.
    qRegisterMetaType<OVDevice *>();
    qRegisterMetaType<OVActionCanvasLabel *>();
}

void TestOVDeviceDisplayWidget::init()
{
    TestSupport::clearDataFolder();
    QVERIFY(TestSupport::makeDataFolders());
}

void TestOVDeviceDisplayWidget::cleanup()
{
    // The view goes first, then the keypad its device was opened on.
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

OVDeviceDisplayWidget &TestOVDeviceDisplayWidget::makeView(const QString &model)
{
    // The slots exist only after initWidget; the constructor alone leaves the list empty.
    m_view = std::make_unique<OVDeviceDisplayWidget>(model, QString(), nullptr);
    m_view->initWidget(model, OVDeviceDisplayWidget::DisplayDirection0);
    return *m_view;
}

void TestOVDeviceDisplayWidget::slotListFollowsTheModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("keySize");

    const QString q51s = "Orvane[Q51S]";
    QTest::newRow("keys and information cells") << q51s
        << run("Keypad", q51s, 0, 14) + run("Information", {}, 16, 18) << 64;
    QTest::newRow("L6202L") << "L6202L"
        << run("Keypad", "L6202L", 0, 11) + run("Knob", {}, 20, 23)
               + run("Information", {}, 16, 18) << 64;
    QTest::newRow("knob layout") << "Hesk-YV2"
        << run("Keypad", "Hesk-YV2", 0, 5) + run("Knob", {}, 7, 9) << 76;
    QTest::newRow("Z-618") << "Z-618" << run("Keypad", "Z-618", 0, 5) << 76;
    QTest::newRow("Hesk-YV4") << "Hesk-YV4"
        << run("Keypad", "Hesk-YV4", 0, 9) + run("Knob", "Hesk-YV4", 10, 13) << 64;
    QStringList yv7;
    for (int row = 0; row < 3; ++row) {
        // Each of the three rows holds a knob, four keys and a knob over six mapped indices; the
        // seven fixed buttons at 20 to 26 follow the 18 slots.
        yv7 += run("Knob", "Hesk-YV7", 6 * row, 6 * row)
            + run("Keypad", "Hesk-YV7", 6 * row + 1, 6 * row + 4)
            + run("Knob", "Hesk-YV7", 6 * row + 5, 6 * row + 5);
    }
    QTest::newRow("Hesk-YV7") << "Hesk-YV7" << yv7 + run("btn", {}, 20, 26) << 64;
    QTest::newRow("5 x 3") << "TamblinDidaVur" << run("Keypad", "TamblinDidaVur", 0, 14) << 76;
    QTest::newRow("3 x 5") << "Orvane[Q64]" << run("Keypad", "Orvane[Q64]", 0, 14) << 64;
    QTest::newRow("mode keypad") << "Orvane[Q09K]" << run("Keypad", "Orvane[Q09K]", 0, 11) << 76;
    QTest::newRow("keyboard") << "SAMBREX"
        << run("Keypad", "SAMBREX", 0, 39) + run("Knob", "SAMBREX", 40, 44)
               + run("Keypad", "SAMBREX", 45, 64) << 48;
    // A name that matches no model gets no slots, so its key size is never checked.
    QTest::newRow("unknown model") << "NoSuchModel" << QStringList() << 0;
}

void TestOVDeviceDisplayWidget::slotListFollowsTheModel()
{
    QFETCH(QString, model);
    QFETCH(QStringList, expected);
    QFETCH(int, keySize);

    const OVDeviceDisplayWidget &view = makeView(model);

    QCOMPARE(slotsOf(view), expected);
    // The pages object exists even when the model has no slots.
    QVERIFY(view.getPages());
    if (!expected.isEmpty())
        QCOMPARE(view.getActionCanvasLabelList().first()->size(), QSize(keySize, keySize));
    // Only mode keypad models get a keypad area.
    QCOMPARE(view.keypadArea() != nullptr, OVDeviceDisplayWidget::isModeKeypad(model));
}

void TestOVDeviceDisplayWidget::fixedButtonsKeepTheButtonProfile()
{
    OVDeviceDisplayWidget &view = makeView("Hesk-YV7");
    const auto buttons = [&] {
        QList<OVActionCanvasLabel *> list;
        for (OVActionCanvasLabel *slot : view.getActionCanvasLabelList()) {
            if (slot->getController() == "btn")
                list.append(slot);
        }
        return list;
    };
    // The page puts one action at 1,0 and carries a profile name of its own.
    const ProfileData shown = page("Hesk-YV7", {{"1,0", imageAction("X1", Qt::red)}});
    QVERIFY(!shown.profileName.isEmpty());

    // The buttons are checked before and after loading the page: loading must keep their action,
    // name and button profile.
    for (bool loaded : {false, true}) {
        if (loaded)
            view.updateActionData(shown, false);
        QCOMPARE(buttons().size(), 7);
        QSet<QString> ids;
        for (OVActionCanvasLabel *button : buttons()) {
            QCOMPARE(button->getActionData().UUID, "com.nevric.orvane.profile.rotate");
            QCOMPARE(button->getActionData().Name, "Scene Shift");
            QCOMPARE(button->getCurrentProfileName(), "btn_Hesk-YV7");
            QVERIFY(!button->acceptDrops());
            ids.insert(button->getActionID());
        }
        QCOMPARE(ids.size(), 7); // an identifier of its own each
    }
    // The page's own action still reached its slot.
    QCOMPARE(slotAt(view, "1,0")->getActionID(), "X1");
}

void TestOVDeviceDisplayWidget::keyboardPicturesResolveInTheBuildTree()
{
    const OVDeviceDisplayWidget &view = makeView("SAMBREX");
    // The build tree keeps its resources one level above the executable's directory.
    const QString resources =
        QDir(QCoreApplication::applicationDirPath() + "/../Resources").canonicalPath();
    for (const char *name : {"KeyboardKey.png", "SAMBREX.png", "KnobScreen.png"}) {
        const QFileInfo picture(OVDeviceDisplayWidget::coreConfigurationPicture(name));
        QVERIFY2(picture.exists(), qPrintable(picture.filePath()));
        QCOMPARE(picture.canonicalFilePath(), resources + "/CoreConfiguration/" + name);
    }
    int shown = 0;
    for (const QLabel *label : view.findChildren<QLabel *>())
        shown += label->pixmap().isNull() ? 0 : 1;
    // 82 labels show a picture: 2 + 10 * 8.
    QCOMPARE(shown, 2 + 10 * 8); // the logo, the knob screen, eight rows of key pictures
}

void TestOVDeviceDisplayWidget::pageReachesTheKeypad()
{
    const QString model = "TamblinDidaVur";
    OVDeviceDisplayWidget &view = makeView(model);
    // The keypad runs the same model before the view's device opens on it.
    QVERIFY(m_keypad.start(model));
    QVERIFY(m_keypad.open(view));
    view.updateActionData(page(model, {{"0,0", imageAction("A1", Qt::red)},
                                       {"2,1", imageAction("A2", Qt::blue)}}), false);
    const QList<OVActionCanvasLabel *> keys = holding(view);
    QCOMPARE(keys.size(), 2);

    // Composes the page from the slots and sends it to the keypad.
    view.refreshDisplay();

    const QStringList sent = m_keypad.settle(view.getCurrentDevice());
    // One clear, the two images in slot-list order, then the finish.
    QCOMPARE(sent, (QStringList{"CLEAR_ALL 0 0",
                                QStringLiteral("KEY_IMAGE %1 0").arg(keys[0]->getLocation()),
                                QStringLiteral("KEY_IMAGE %1 0").arg(keys[1]->getLocation()),
                                "FINISH 0 0"}));
    for (OVActionCanvasLabel *key : keys) {
        const QByteArray jpeg = key->getThisImageDataStruct().data;
        // Slot images are JPEG, which begins with the bytes FF D8.
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        // The keypad holds exactly the bytes the slot produced.
        QCOMPARE(m_keypad.image(key->getLocation()), jpeg);
    }
}

void TestOVDeviceDisplayWidget::newerPageSupersedesOneStillComposing()
{
    const QString model = "TamblinDidaVur";
    OVDeviceDisplayWidget &view = makeView(model);
    QVERIFY(m_keypad.start(model));
    QVERIFY(m_keypad.open(view));
    // With the cache empty the first page's images are not ready at once, and the check below
    // confirms it is still composing when the next page arrives.
    OVKeyImageCache::instance().clear();
    view.updateActionData(page(model, {{"0,0", imageAction("A1", Qt::red)},
                                       {"1,0", imageAction("A2", Qt::green)}}), false);
    view.refreshDisplay();
    const QList<OVActionCanvasLabel *> older = holding(view);
    QVERIFY2(view.findChild<OVPageComposer *>()->isComposing(), "the first page still composes");

    // The second page replaces the slots while the first is still being composed.
    view.updateActionData(page(model, {{"2,1", imageAction("B1", Qt::blue)}}), false);
    view.refreshDisplay();

    const QList<OVActionCanvasLabel *> newer = holding(view);
    QCOMPARE(newer.size(), 1);
    const int location = newer[0]->getLocation();
    // Only the newer page reaches the keypad: one clear, its single image and one finish.
    QCOMPARE(m_keypad.settle(view.getCurrentDevice()),
             (QStringList{"CLEAR_ALL 0 0", QStringLiteral("KEY_IMAGE %1 0").arg(location),
                          "FINISH 0 0"}));
    QCOMPARE(m_keypad.image(location), newer[0]->getThisImageDataStruct().data);
    for (const OVActionCanvasLabel *key : older)
        QVERIFY(m_keypad.image(key->getLocation()).isEmpty());
}

void TestOVDeviceDisplayWidget::emptyPageFinishesOnlyWhereAlwaysFinishing_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("packetSize");
    QTest::addColumn<QStringList>("expected");
    // Each row gives the model, the report size its device opens with and what an empty page
    // sends; some models finish only after images, so an empty page sends the clear alone.
    QTest::newRow("finishes only after images") << "Orvane[Q51S]" << 512
                                                << QStringList{"CLEAR_ALL 0 0"};
    QTest::newRow("always finishes") << "TamblinDidaVur" << 512
                                     << QStringList{"CLEAR_ALL 0 0", "FINISH 0 0"};
    // Models whose reports are not of the common size open only with theirs.
    QTest::newRow("1024-byte reports") << "Hesk-YV2" << 1024
                                       << QStringList{"CLEAR_ALL 0 0", "FINISH 0 0"};
    QTest::newRow("64-byte reports") << "Orvane[Q51]" << 64 << QStringList{"CLEAR_ALL 0 0"};
}

void TestOVDeviceDisplayWidget::emptyPageFinishesOnlyWhereAlwaysFinishing()
{
    QFETCH(QString, model);
    QFETCH(int, packetSize);
    QFETCH(QStringList, expected);
    OVDeviceDisplayWidget &view = makeView(model);
    QVERIFY(m_keypad.start(model));

    QVERIFY(m_keypad.open(view));
    // Confirms the device opened with this model's report size before the page is sent.
    QCOMPARE(view.getCurrentDevice()->packetSize(), packetSize);
    view.updateActionData(page(model, {}), false);
    view.refreshDisplay();

    QCOMPARE(m_keypad.settle(view.getCurrentDevice()), expected);
}

void TestOVDeviceDisplayWidget::loadingSkipsUnplacedActions()
{
    OVDeviceDisplayWidget &view = makeView("TamblinDidaVur");
    QSignalSpy status(&view, &OVDeviceDisplayWidget::sigUpdateActionStatus);

    // The action at "-1,-1" has no place on the panel and must not land in any slot.
    view.updateActionData(page("TamblinDidaVur", {{"-1,-1", imageAction("U1", Qt::red)},
                                                  {"2,1", imageAction("P1", Qt::blue)}}), false);

    // One status signal per slot, whether or not the slot received an action.
    QCOMPARE(status.count(), view.getActionCanvasLabelList().size());
    const QList<OVActionCanvasLabel *> keys = holding(view);
    QCOMPARE(keys.size(), 1);
    QCOMPARE(keys[0]->getActionID(), "P1");
    // The placed action keeps its coordinates as they stood in the page.
    QCOMPARE(keys[0]->getActionData().coordinates, "2,1");
}

void TestOVDeviceDisplayWidget::brightnessShowsOnKnobsOnly()
{
    const QString model = "Hesk-YV2";
    const QString brightness = "com.nevric.orvane.device.brightness";
    OVDeviceDisplayWidget &view = makeView(model);
    QVERIFY(m_keypad.start(model));
    QVERIFY(m_keypad.open(view));
    // The brightness set here is read back at once by getCurrentBrightness.
    view.getCurrentDevice()->addAdjustBrightnessPack(25, false);
    QCOMPARE(view.getCurrentDevice()->getCurrentBrightness(), 25);

    // Location 7 is the large knob at 3,0; 0,0 is a key.
    view.updateActionData(page(model, {{"3,0", imageAction("K1", Qt::red, brightness)},
                                       {"0,0", imageAction("K2", Qt::red, brightness)}}), false);

    OVActionCanvasLabel *knob = slotAt(view, "3,0");
    OVActionCanvasLabel *key = slotAt(view, "0,0");
    QVERIFY(knob && key);
    QCOMPARE(knob->getController(), "Knob");
    // The knob shows the 25 as "25%", while the key holding the same action shows nothing.
    QCOMPARE(knob->getTmpDisplayString(), "25%");
    QCOMPARE(key->getActionUUID(), brightness);
    QVERIFY(key->getTmpDisplayString().isEmpty());
}

void TestOVDeviceDisplayWidget::mirrorClientGetsThePage()
{
    const QString model = "TamblinDidaVur";
    OVDeviceDisplayWidget &view = makeView(model);
    // The actions are listed 2,1 first, but the lines follow slot-list order, as holding returns
    // it.
    view.updateActionData(page(model, {{"2,1", imageAction("A2", Qt::blue)},
                                       {"0,0", imageAction("A1", Qt::red)}}), false);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(server.waitForNewConnection(kWait));
    QVERIFY(client.waitForConnected(kWait));
    // No HID device is open, so the page goes to the mirror client only.
    QVERIFY(!view.getCurrentDevice()->isHidDeviceOpen());

    view.onTcpClientConnected(server.nextPendingConnection(), "0100", "1000", "mirror");

    // A hello, a clear, then one setImage per slot holding an action.
    const QList<QByteArray> lines = readLines(client, 4);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], "{\"event\":\"passHello\"}\n");
    QCOMPARE(lines[1], "{\"event\":\"clearAllDisplay\"}\n");
    const QList<OVActionCanvasLabel *> keys = holding(view);
    QCOMPARE(keys.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject document = QJsonDocument::fromJson(lines[2 + i]).object();
        // Compact, keys sorted, one document a line.
        QCOMPARE(lines[2 + i], QJsonDocument(document).toJson(QJsonDocument::Compact) + '\n');
        QCOMPARE(document.value("context").toString(), keys[i]->getActionID());
        QCOMPARE(document.value("event").toString(), "setImage");
        const QJsonObject payload = document.value("payload").toObject();
        // The payload holds exactly these two keys.
        QCOMPARE(payload.keys(), (QStringList{"actionLocation", "image"}));
        QCOMPARE(payload.value("actionLocation").toInt(), keys[i]->getLocation());
        QCOMPARE(payload.value("image").toString().toLatin1(),
                 kImagePrefix + keys[i]->getThisImageDataStruct().data.toBase64());
    }
    // Nothing follows the two images.
    QVERIFY(!client.waitForReadyRead(100)); // nothing more
}

void TestOVDeviceDisplayWidget::mirrorClientGetsAClearedKey()
{
    const QString model = "TamblinDidaVur";
    OVDeviceDisplayWidget &view = makeView(model);
    view.updateActionData(page(model, {{"2,1", imageAction("A2", Qt::blue)}}), false);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    QVERIFY(server.waitForNewConnection(kWait));
    view.onTcpClientConnected(server.nextPendingConnection(), "0100", "1000", "mirror");
    // Drains the hello, the clear and the single image before the key is cleared.
    QCOMPARE(readLines(client, 3).size(), 3);

    OVActionCanvasLabel *key = slotAt(view, "2,1");
    // Clearing the picture sends the key's setImage with an empty image.
    key->clearThisPixmap();

    const QList<QByteArray> lines = readLines(client, 1);
    QCOMPARE(lines.size(), 1);
    const QString expected = QStringLiteral("{\"context\":\"A2\",\"event\":\"setImage\",\"payload\":"
                                            "{\"actionLocation\":%1,\"image\":\"\"}}\n")
                                 .arg(key->getLocation());
    QCOMPARE(QString::fromUtf8(lines[0]), expected);

    // Once the client is gone, nothing is written any more.
    view.onTcpClientDisconnected();
    // The view drops its client pointer as well.
    QVERIFY(!view.getCurrentTcpClient());
    key->clearThisPixmap();
    view.refreshDisplay();
    QVERIFY(!client.waitForReadyRead(100));
}

void TestOVDeviceDisplayWidget::leftPressDropsTheOldSelection()
{
    OVDeviceDisplayWidget &view = makeView("Orvane[Q51S]");
    const QList<OVActionCanvasLabel *> keys = view.getActionCanvasLabelList();
    // Slot 3 is put into its selected look before another slot is pressed.
    keys[3]->changeToClickStyles();
    QVERIFY(keys[3]->isOnClickStyles());
    QSignalSpy hint(keys[3], &OVActionCanvasLabel::sigShowSelectActionTipsWidget);

    // A left press on slot 7 goes through the view's event filter, which resets the earlier
    // selection.
    QTest::mousePress(keys[7], Qt::LeftButton);

    QVERIFY(!keys[3]->isOnClickStyles());
    // Releasing slot 3 asks once for the selection tips.
    QCOMPARE(hint.count(), 1);
}

QTEST_MAIN(TestOVDeviceDisplayWidget)
#include "tst_ovdevicedisplaywidget.moc"
