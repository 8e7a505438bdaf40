// The device canvas's stored-profile upload into a headless virtual keypad
// of Orvane[Q54], and its admission of network keypads: real clients of the
// network key server, checked against a test-device list that a local HTTPS
// server with a test authority serves.
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include "ovlibrary/ui/custommessagebox.h"
#include "keypadcontrol.h"
#include "OVCommon/src/language/languageutilities.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "core/ovcoreconfiguration.h"
#include "settings/ovdeviceaddress.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "ovlibrary/system/ovtcpserver.h"
#include "testhttpsserver.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"
#include "viewkeypad.h"

namespace {

// Upper bound in milliseconds for every wait in these tests: keypad start and commands, socket
// connects, line reads and the QTRY polls all give up after it.
constexpr int kWait = 10000;
// The model every upload test works on; init makes it the current device and
// makeProfileWithFolders saves its profiles under it.
const QString kQ54 = QStringLiteral("Orvane[Q54]");
// The same vendor and product ids go to the keypad session and to view->openDevice, so the view
// opens the device the session presents.
constexpr int kQ54Vid = 0x0483;
constexpr int kQ54Pid = 0x5751;
// Folder keys carry this action UUID; the upload follows their ProfileUUID setting into the child
// profile, as the expected key list shows.
const QString kFolderUuid = QStringLiteral("com.nevric.orvane.profile.openchild");
// Path under the list server's base URL where startNetwork serves the test-device list.
const QString kListPath = QStringLiteral("/Custom/Test/TestDevice.json");
// A raw key whose image the upload cannot draw: it must go up with an empty Image, after one log
// line, and its Action must be rewritten compact with Position first.
const QByteArray kBrokenImageKey =
    R"({"Name":"Broken","Settings":{"k":"v"},"State":0,)"
    R"("States":[{"Image":"data:image/png;base64,AAAA"}],"UUID":"com.example.upload.broken"})";

// One message box as the responder saw it, so a test can assert there was none, or exactly one
// with the expected title and text.
struct Box
{
    QString title;
    QString text;
};

// A green image action with kFolderUuid whose ProfileUUID names the child by its profileName; the
// upload follows that name to the child's keys.
QJsonObject folderKey(const QString &childProfileName)
{
    QJsonObject key = ViewPages::imageAction("F", Qt::green, kFolderUuid);
    key.insert("Settings", QJsonObject{{"ProfileUUID", childProfileName}});
    return key;
}

// Replaces the whole Actions object, keyed by positions such as "1,0", and saves the profile;
// false when the save fails. Passing {} empties the profile, as the "empty profile" row does.
bool setKeys(ProfileData &profile, const QJsonObject &actions)
{
    QJsonObject manifest = profile.manifest.object();
    manifest.insert("Actions", actions);
    profile.manifest = QJsonDocument(manifest);
    return OVProfileManager::instance()->saveProfileData(profile);
}

// Reads lines from a mirror client until `count` came or time ran out.
QList<QByteArray> readLines(QTcpSocket &client, int count)
{
    QList<QByteArray> lines;
    (void)QTest::qWaitFor([&] {
        // Each line keeps its trailing newline, which is why the expected greetings end in "\n".
        while (client.canReadLine())
            lines.append(client.readLine());
        return lines.size() >= count;
    }, kWait);
    return lines;
}

// Only the base URL is stored; QSettings writes the value out by the time it is destroyed at the
// end of this scope.
void writeListServer(const QString &url)
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue("NetworkKeys/TestDeviceListServer", url);
}

} // namespace

// Uploads of a stored profile to a keypad session, and admission of network keypads through
// OVTcpServer and a local HTTPS list server.
class TestCanvasUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void uploadsTheProfileWithItsFolders_data();
    void uploadsTheProfileWithItsFolders();
    void uploadNeedsTheModelAViewAnOpenDeviceAndKeys_data();
    void uploadNeedsTheModelAViewAnOpenDeviceAndKeys();

    void listedClientsGoToTheViewOfTheirModel();
    void clientsTheListDoesNotAdmitAreClosed_data();
    void clientsTheListDoesNotAdmitAreClosed();
    void admissionDoesNotBlockTheGuiThread();

private:
    // The canvas shows a view of Orvane[Q54], its device open on the keypad.
    OVDeviceDisplayWidget *openQ54(OVActionCanvasWidget &canvas);
    // A main profile of three keys, one a folder whose child holds two keys,
    // one of them a folder again; saved as the current one of Orvane[Q54].
    bool makeProfileWithFolders();
    // Serves `list`, starts the key server and wires it to `canvas`.
    bool startNetwork(OVActionCanvasWidget &canvas, const QByteArray &list, bool trusted = true);
    // The last upload the keypad completed.
    QJsonObject storedProfile();
    std::unique_ptr<QTcpSocket> helloFrom(const QString &vid, const QString &pid,
                                          const QString &deviceId);

    // Every box the responder answered; cleared in init so each test counts only its own boxes.
    QList<Box> m_boxes;
    // Reset in cleanup and replaced in openQ54, so each test runs against a keypad of its own.
    std::unique_ptr<KeypadControl::Session> m_keypad;
    std::unique_ptr<TestHttpsServer> m_listServer;
    std::unique_ptr<OVTcpServer> m_keyServer;
    // Filled by makeProfileWithFolders; the main profile becomes the device's current one there.
    ProfileData m_main;
    ProfileData m_child;
};

void TestCanvasUpload::initTestCase()
{
    // Profiles, the config file and the address file all land in this private home, so tests write
    // nowhere else.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    // English is set so the box texts and log lines compare against English strings.
    LanguageUtilities::instance(nullptr)->initLanguage("Cadmira");
    LanguageUtilities::instance(nullptr)->setLanguageString("en");
    // Lets a list server started with trusted=true pass certificate checks; the "server not
    // trusted" row starts it without this authority.
    QVERIFY(TestHttpsServer::trustTestAuthority());
    // Replaces modal boxes: each is recorded and answered Ok at once, so no test blocks on a
    // dialog.
    CustomMessageBox::setResponder([this](QMessageBox::Icon, const QString &title,
                                          const QString &text) {
        m_boxes.append(Box{title, text});
        return QMessageBox::Ok;
    });
}

void TestCanvasUpload::init()
{
    m_boxes.clear();
    Utilities::saveCurrentDevice(kQ54);
    // No address file unless a test writes one, so rows "without an address" hold by default.
    QFile::remove(OVDeviceAddress::filePath());
}

// The singletons go while the application still runs: torn down among the
// program's statics, after it, they crashed the program now and then.
void TestCanvasUpload::cleanupTestCase()
{
    // The responder captures `this`, so it is cleared before the test object goes.
    CustomMessageBox::setResponder({});
    OVProfileManager::release();
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestCanvasUpload::cleanup()
{
    // Undoes the build id startNetwork forces, for tests that do not use the network.
    OVCoreConfiguration::overrideBuildIdForTesting(QString());
    // Servers and the keypad are dropped after every test; each test starts its own, the key
    // server on a fresh port.
    m_keyServer.reset();
    m_listServer.reset();
    m_keypad.reset();
}

OVDeviceDisplayWidget *TestCanvasUpload::openQ54(OVActionCanvasWidget &canvas)
{
    // Assigning destroys any session left from earlier in the same test.
    m_keypad = std::make_unique<KeypadControl::Session>();
    // Null when the keypad does not come up within kWait; callers QVERIFY the result.
    if (!m_keypad->start(kQ54, kQ54Vid, kQ54Pid, "UPLOAD1", kWait))
        return nullptr;
    canvas.updateCurrentWidgetDisplay(kQ54, QString(), false);
    OVDeviceDisplayWidget *view = canvas.getCurrentDisplayWidget();
    if (!view)
        return nullptr;
    // The lambda asks the view to open the device; openDevice reports whether the session's device
    // got opened within kWait.
    const bool opened = KeypadControl::Session::openDevice(view->getCurrentDevice(), kQ54, [&] {
        view->openDevice(kQ54Vid, kQ54Pid, QString(), -1, -1);
    }, kWait);
    return opened ? view : nullptr;
}

QJsonObject TestCanvasUpload::storedProfile()
{
    // The reply is base64 of the stored profile's JSON; an empty or unparsable reply gives an
    // empty object, so callers poll until it contains "Keys".
    const QString reply = KeypadControl::command(m_keypad->control, "profile", kWait);
    return QJsonDocument::fromJson(QByteArray::fromBase64(reply.toLatin1())).object();
}

bool TestCanvasUpload::makeProfileWithFolders()
{
    OVProfileManager *profiles = OVProfileManager::instance();
    // Both folder profiles are created under the main profile's name; the grandchild is reached
    // only through the folder key in the child.
    m_main = profiles->createProfile(kQ54, QString());
    m_child = profiles->createFolderActionProfile(kQ54, m_main.profileName);
    ProfileData grandchild = profiles->createFolderActionProfile(kQ54, m_main.profileName);
    // Saved grandchild first, then child, then main, then made current; the && chain stops at the
    // first failure.
    return !m_child.profileName.isEmpty() && !grandchild.profileName.isEmpty()
        && setKeys(grandchild, {{"0,0", ViewPages::imageAction("G", Qt::black)}})
        && setKeys(m_child, {{"0,0", ViewPages::imageAction("C", Qt::blue)},
                             {"1,0", folderKey(grandchild.profileName)}})
        && setKeys(m_main, {{"0,0", ViewPages::imageAction("A", Qt::red)},
                            {"1,0", folderKey(m_child.profileName)},
                            {"2,0", QJsonDocument::fromJson(kBrokenImageKey).object()}})
        && Utilities::saveDeviceConfig(kQ54, m_main.profileName, m_main.profilePath);
}

void TestCanvasUpload::uploadsTheProfileWithItsFolders_data()
{
    QTest::addColumn<QByteArray>("address");
    // Second argument of the progress signal: 7 when a real address goes up, 6 otherwise; an empty
    // "{}" document counts as no address and stores a null Address.
    QTest::addColumn<int>("records");
    QTest::newRow("with an address")
        << QByteArray(R"({"IP Address":"192.168.1.20","MAC":"AA:BB:CC:DD:EE:FF"})") << 7;
    QTest::newRow("without an address") << QByteArray() << 6;
    QTest::newRow("empty address document") << QByteArray("{}") << 6;
}

void TestCanvasUpload::uploadsTheProfileWithItsFolders()
{
    QFETCH(QByteArray, address);
    QFETCH(int, records);
    // The empty row writes nothing, keeping the file init removed.
    if (!address.isEmpty()) {
        QFile file(OVDeviceAddress::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(address);
    }
    QVERIFY(makeProfileWithFolders());
    OVActionCanvasWidget canvas(nullptr);
    OVDeviceDisplayWidget *view = openQ54(canvas);
    QVERIFY(view);
    QSignalSpy progress(&canvas, &OVActionCanvasWidget::sigShowUploadProgressDialog);
    QSignalSpy log(&canvas, &OVActionCanvasWidget::sigPrintLog);
    QSignalSpy uploaded(view->getCurrentDevice(), &OVDevice::sigLogoUploaded);

    // The progress signal is counted right after this call, so it is emitted during it; the upload
    // itself finishes later, signalled by sigLogoUploaded.
    canvas.sendSettingsToDevice();

    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.first(),
             (QList<QVariant>{QVariant::fromValue(view->getCurrentDevice()), records}));
    QVERIFY(uploaded.wait(kWait));
    QJsonObject stored;
    // Polled, because the keypad may answer "profile" before the upload is stored.
    QTRY_VERIFY_WITH_TIMEOUT((stored = storedProfile()).contains("Keys"), kWait);
    const QJsonArray keys = stored.value("Keys").toArray();
    const auto location = [](const QString &position) {
        return Utilities::getLocationByCoordinates(kQ54, position);
    };
    // The folder's keys follow the folder key; a folder inside it adds no more.
    const int inFolder = location("1,0") + 1;
    const QList<QPair<QString, int>> expected = {
        {"0,0", 1}, {"1,0", 1}, {"0,0", inFolder}, {"1,0", inFolder}, {"2,0", 1}};
    QCOMPARE(keys.size(), expected.size());
    // Each key's Action is a JSON string; its Position, the key's Index and its KeyLocation are
    // checked in upload order.
    for (int i = 0; i < keys.size(); ++i) {
        const QJsonObject key = keys.at(i).toObject();
        const QJsonObject action =
            QJsonDocument::fromJson(key.value("Action").toString().toUtf8()).object();
        QCOMPARE(action.value("Position").toString(), expected[i].first);
        QCOMPARE(key.value("Index").toInt(), expected[i].second);
        QCOMPARE(key.value("KeyLocation").toInt(), location(expected[i].first));
    }
    // The first key is the red "A" image sent as base64 JPEG; the centre pixel test allows for
    // JPEG loss.
    const QImage image = QImage::fromData(
        QByteArray::fromBase64(keys.at(0).toObject().value("Image").toString().toLatin1()), "JPG");
    QVERIFY(!image.isNull());
    QVERIFY(qRed(image.pixel(image.width() / 2, image.height() / 2)) > 200);
    // A key whose image cannot be drawn goes up without one, after a log line.
    QCOMPARE(keys.at(4).toObject().value("Image").toString(), QString());
    // Exactly one log line over the whole upload, from the broken key alone.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().first().toString(), QString("Cannot get the icon data"));
    // Compact, the members in the order the keypad reads them.
    QCOMPARE(keys.at(4).toObject().value("Action").toString(),
             QString(R"({"Position":"2,0","Name":"Broken","Settings":{"k":"v"},"State":0,)"
                     R"("States":[{"Image":"data:image/png;base64,AAAA"}],)"
                     R"("UUID":"com.example.upload.broken"})"));
    // With an address, the stored Address equals the file's bytes as written.
    if (records == 7)
        QCOMPARE(stored.value("Address").toString().toUtf8(), address);
    else
        QVERIFY(stored.value("Address").isNull());
    QVERIFY(m_boxes.isEmpty());
}

void TestCanvasUpload::uploadNeedsTheModelAViewAnOpenDeviceAndKeys_data()
{
    QTest::addColumn<QString>("currentModel");
    QTest::addColumn<bool>("showView");
    QTest::addColumn<bool>("openDevice");
    QTest::addColumn<bool>("keys");
    QTest::addColumn<QString>("boxText");
    // The view is opened for kQ54, then another model is made current: nothing goes up and no box
    // shows.
    QTest::newRow("another model") << "TamblinDidaVur" << true << true << true << QString();
    // Neither a view nor a keypad exists, and a box asks to connect the device.
    QTest::newRow("no view shown") << kQ54 << false << false << true
                                   << "Make sure your device is connected!";
    // The view is shown but its device was never opened: nothing goes up, silently.
    QTest::newRow("device closed") << kQ54 << true << false << true << QString();
    // The main profile's Actions are emptied; a box asks for keys first.
    QTest::newRow("empty profile") << kQ54 << true << true << false
                                   << "Please Configure Related Operations First, Save Again!";
}

void TestCanvasUpload::uploadNeedsTheModelAViewAnOpenDeviceAndKeys()
{
    QFETCH(QString, currentModel);
    QFETCH(bool, showView);
    QFETCH(bool, openDevice);
    QFETCH(bool, keys);
    QFETCH(QString, boxText);
    QVERIFY(makeProfileWithFolders());
    if (!keys)
        QVERIFY(setKeys(m_main, {}));
    OVActionCanvasWidget canvas(nullptr);
    // openDevice implies a shown view; showView alone shows it without starting a keypad.
    if (openDevice)
        QVERIFY(openQ54(canvas));
    else if (showView)
        canvas.updateCurrentWidgetDisplay(kQ54, QString(), false);
    QSignalSpy progress(&canvas, &OVActionCanvasWidget::sigShowUploadProgressDialog);
    // Set after the view exists, so "another model" opens kQ54 yet sends with another model
    // current.
    Utilities::saveCurrentDevice(currentModel);

    canvas.sendSettingsToDevice();

    QCOMPARE(progress.size(), 0);
    QCOMPARE(m_boxes.size(), boxText.isEmpty() ? 0 : 1);
    if (!boxText.isEmpty()) {
        QCOMPARE(m_boxes.first().title, QString("Tips"));
        QCOMPARE(m_boxes.first().text, boxText);
    }
    // Only a started session has a command log: no code containing UPLOAD and no PROFILE_KEY means
    // nothing reached the keypad.
    if (openDevice) {
        const QStringList log = KeypadControl::commandLog(m_keypad->control, kWait);
        QVERIFY(KeypadControl::codes(log).filter("UPLOAD").isEmpty());
        QVERIFY(!KeypadControl::codes(log).contains("PROFILE_KEY"));
    }
}

bool TestCanvasUpload::startNetwork(OVActionCanvasWidget &canvas, const QByteArray &list,
                                    bool trusted)
{
    // An edition that knows the models of the 5548 vendor id.
    OVCoreConfiguration::overrideBuildIdForTesting("ORVANE");
    m_listServer = std::make_unique<TestHttpsServer>();
    // trusted=false serves with a certificate outside the trusted test authority.
    if (!m_listServer->start(trusted))
        return false;
    m_listServer->serve(kListPath, list);
    // Admission reads this base URL from the config; the list itself sits at kListPath under it.
    writeListServer(m_listServer->baseUrl());
    m_keyServer = std::make_unique<OVTcpServer>();
    // As the main window wires them.
    connect(m_keyServer.get(), &OVTcpServer::sigClientConnected, &canvas,
            &OVActionCanvasWidget::onTcpClientConnected);
    connect(m_keyServer.get(), &OVTcpServer::sigClientDisconnected, &canvas,
            &OVActionCanvasWidget::onTcpClientDisconnected);
    // Port 0 lets the system pick a free port, which helloFrom reads back through serverPort().
    return m_keyServer->start(QHostAddress::LocalHost, 0, 4);
}

std::unique_ptr<QTcpSocket> TestCanvasUpload::helloFrom(const QString &vid, const QString &pid,
                                                        const QString &deviceId)
{
    // Null when the connection fails within kWait; otherwise the hello is already written and
    // flushed.
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, m_keyServer->serverPort());
    if (!client->waitForConnected(kWait))
        return nullptr;
    const QJsonObject hello{{"event", "hello"}, {"VID", vid}, {"PID", pid}, {"DeviceID", deviceId}};
    // One compact JSON object per line; the newline ends the message.
    client->write(QJsonDocument(hello).toJson(QJsonDocument::Compact) + '\n');
    client->flush();
    return client;
}

void TestCanvasUpload::listedClientsGoToTheViewOfTheirModel()
{
    OVActionCanvasWidget canvas(nullptr);
    QVERIFY(startNetwork(canvas, R"({"DeviceList":[{"VID":"0100","PID":"1000","DeviceID":"A"},)"
                                 R"({"VID":"5548","PID":"6670","DeviceID":"SAMBREX"}]})"));
    QSignalSpy admitted(m_keyServer.get(), &OVTcpServer::sigClientConnected);
    QSignalSpy log(&canvas, &OVActionCanvasWidget::sigPrintLog);
    // The same ids as the hello's "5548" and "6670", so the admitted client's view belongs to this
    // model.
    const QString model = OVCoreConfiguration::getDeviceByVidPid(0x5548, 0x6670);
    QCOMPARE(model, QString("Orvane[Q51S]"));

    std::unique_ptr<QTcpSocket> first = helloFrom("5548", "6670", "SAMBREX");
    QVERIFY(first);
    // Greeted, then the page: the view holds no keys yet.
    const QList<QByteArray> greeting = readLines(*first, 2);
    QCOMPARE(greeting.value(0), QByteArray("{\"event\":\"passHello\"}\n"));
    QCOMPARE(greeting.value(1), QByteArray("{\"event\":\"clearAllDisplay\"}\n"));

    OVDeviceDisplayWidget *view = nullptr;
    // The admitted client gets a view created for its model; it is found by device UUID among the
    // canvas's children.
    for (OVDeviceDisplayWidget *candidate : canvas.findChildren<OVDeviceDisplayWidget *>()) {
        if (candidate->getCurrentDeviceUUID() == model)
            view = candidate;
    }
    QVERIFY(view);
    QCOMPARE(view->getCurrentTcpClient(), admitted.first().first().value<QTcpSocket *>());
    QVERIFY(view->isHidden()); // the current device is not "SAMBREX"
    QVERIFY2(log.size() > 0, "no log line");
    QCOMPARE(log.first().first().toString(),
             QString("Network keypad 5548:6670 (SAMBREX) is in the test-device list: admitted"));

    // A second client of the model takes the view over; the list is not
    // fetched again for it.
    std::unique_ptr<QTcpSocket> second = helloFrom("5548", "6670", "SAMBREX");
    QVERIFY(second);
    QCOMPARE(readLines(*second, 1).value(0), QByteArray("{\"event\":\"passHello\"}\n"));
    QCOMPARE(view->getCurrentTcpClient(), admitted.last().first().value<QTcpSocket *>());
    QCOMPARE(canvas.findChildren<OVDeviceDisplayWidget *>().size(), 1);
    QCOMPARE(m_listServer->requestCount(), 1);

    second->disconnectFromHost();
    // Closing the second, current client clears the view's client.
    QTRY_COMPARE_WITH_TIMEOUT(view->getCurrentTcpClient(), nullptr, kWait);
}

void TestCanvasUpload::clientsTheListDoesNotAdmitAreClosed_data()
{
    const QByteArray listed = R"({"DeviceList":[{"VID":"5548","PID":"6670","DeviceID":"SAMBREX"}]})";
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("deviceId");
    QTest::newRow("not listed") << listed << true << "OTHER";
    // DeviceID is matched case-sensitively.
    QTest::newRow("differs in case") << listed << true << "sambrex";
    // A body that is not JSON, DeviceList as an object, numeric ids, and an untrusted certificate
    // each reject the client like an unlisted one.
    QTest::newRow("list not JSON") << QByteArray("<html>busy</html>") << true << "SAMBREX";
    QTest::newRow("list of the wrong form") << QByteArray(R"({"DeviceList":{"VID":"5548"}})")
                                            << true << "SAMBREX";
    QTest::newRow("entry values not strings")
        << QByteArray(R"({"DeviceList":[{"VID":5548,"PID":6670,"DeviceID":"SAMBREX"}]})") << true
        << "SAMBREX";
    QTest::newRow("server not trusted") << listed << false << "SAMBREX";
}

void TestCanvasUpload::clientsTheListDoesNotAdmitAreClosed()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, trusted);
    QFETCH(QString, deviceId);
    OVActionCanvasWidget canvas(nullptr);
    QVERIFY(startNetwork(canvas, list, trusted));

    std::unique_ptr<QTcpSocket> client = helloFrom("5548", "6670", deviceId);
    QVERIFY(client);
    QSignalSpy closed(client.get(), &QTcpSocket::disconnected);

    // Closed by the server without a single byte, and no view is created.
    QVERIFY(closed.wait(kWait));
    QVERIFY(client->readAll().isEmpty());
    QVERIFY(canvas.findChildren<OVDeviceDisplayWidget *>().isEmpty());
}

void TestCanvasUpload::admissionDoesNotBlockTheGuiThread()
{
    OVActionCanvasWidget canvas(nullptr);
    QVERIFY(startNetwork(canvas, R"({"DeviceList":[{"VID":"5548","PID":"6670","DeviceID":"X"}]})"));
    // The list request stays unanswered until release(), keeping admission waiting on the
    // download.
    m_listServer->hold();
    // A plain QTcpServer supplies an accepted socket to hand straight to the slot, bypassing
    // OVTcpServer and its signals.
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, plain.serverPort());
    QVERIFY(plain.waitForNewConnection(kWait));
    QTcpSocket *accepted = plain.nextPendingConnection();

    QElapsedTimer call;
    call.start();
    // Called directly so its own duration can be timed.
    canvas.onTcpClientConnected(accepted, "5548", "6670", "X");
    const qint64 elapsed = call.elapsed();

    // The held list would keep a waiting call for the whole download
    // timeout; a loaded machine still returns far sooner.
    QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
    // The request did reach the server, so the admission is pending on the held list, not skipped.
    QTRY_COMPARE_WITH_TIMEOUT(m_listServer->requestCount(), 1, kWait);
    // Not admitted while the list is on its way; the event loop runs meanwhile.
    QVERIFY(!QTest::qWaitFor([&] { return client.bytesAvailable() > 0; }, 200));
    // Once the list arrives and names "X", the client is admitted and greeted.
    m_listServer->release();
    QCOMPARE(readLines(client, 1).value(0), QByteArray("{\"event\":\"passHello\"}\n"));
}

QTEST_MAIN(TestCanvasUpload)
#include "tst_canvasupload.moc"
