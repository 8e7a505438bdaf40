/*
 * Tests OVDevice, OVDeviceTransport and OVDeviceWatcher against FakeKeypad, which listens on a
 * local socket served from the test's own event loop. FakeKeypad decodes the host's reports with
 * the protocol Decoder and can answer with encoded messages or raw bytes. initTestCase first
 * points XDG_RUNTIME_DIR at a temporary directory, before any keypad exists. Most tests then open
 * an OVDevice through openOn, which waits for the write thread and for the keypad to accept the
 * link. They then compare what the keypad decoded, or what the device signalled, with what is
 * expected. cleanup destroys the device before the keypad after every test.
 */
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/device/ovdeviceprotocol.h"
#include "ovlibrary/device/ovdevicetransport.h"
#include "ovlibrary/device/ovdevicewatcher.h"

using namespace OVDeviceProtocol;

namespace {

// Every fake keypad uses this pair; as decimals they are 256 and 4096, the numbers the JSON in
// connectedDevicesListTheVirtualKeypad is compared with.
constexpr int Vid = 0x0100;
constexpr int Pid = 0x1000;

// A keypad on the documented socket, served from the test's own event loop.
class FakeKeypad : public QObject
{
public:
    FakeKeypad(const QString &serial, int reportSize)
        : m_reportSize(reportSize), m_decoder(reportSize)
    {
        // The folder must exist before the socket path inside it can be bound.
        ensureVirtualKeypadFolder();
        m_path = QDir(virtualKeypadFolder()).filePath(virtualKeypadSocketName(Vid, Pid, serial));
        // Removes a socket file left at this path, so listen can bind again;
        // replacedKeypadIsOpenedAtOnce reuses the same serial and path.
        QLocalServer::removeServer(m_path);
        m_listening = m_server.listen(m_path);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            // Each new connection overwrites m_peer, so only the latest host is read from and
            // written to.
            m_peer = m_server.nextPendingConnection();
            connect(m_peer, &QLocalSocket::readyRead, this, &FakeKeypad::readReports);
            // Set once when the host closes its end, and never reset; tests poll it to see that
            // the device dropped its link.
            connect(m_peer, &QLocalSocket::disconnected, this, [this] { m_hostLeft = true; });
        });
    }

    bool isListening() const { return m_listening; }
    bool isConnected() const { return m_peer != nullptr; }
    bool hostLeft() const { return m_hostLeft; }
    // False while no host has connected.
    bool hasUnreadBytes() const { return m_peer && m_peer->bytesAvailable() > 0; }
    QString decoderError() const { return m_decoder.error(); }

    // What the host sent, without its opening GET_INFO.
    QList<Message> received() const
    {
        // Drops every GetInfo, not only the first, so index 0 of the result is the first other
        // message the host sent.
        QList<Message> messages;
        for (const Message &m : m_received)
            if (m.code != GetInfo)
                messages.append(m);
        return messages;
    }
    bool gotInfoRequest() const
    {
        // Looks at the unfiltered list, because received() hides exactly these messages.
        return std::any_of(m_received.cbegin(), m_received.cend(), [](const Message &m) { return m.code == GetInfo; });
    }
    QList<quint8> receivedCodes() const
    {
        // Built from received(), so GetInfo codes never appear here either.
        QList<quint8> codes;
        for (const Message &m : received())
            codes.append(m.code);
        return codes;
    }

    // Holds the host's reports in the socket, so its write thread blocks.
    void pauseReading()
    {
        // Needs a connected peer, because m_peer is dereferenced. m_paused stops readReports from
        // draining, and the one-report read buffer leaves the rest in the kernel socket buffer
        // until it fills.
        m_paused = true;
        m_peer->setReadBufferSize(m_reportSize);
    }
    void resumeReading()
    {
        m_paused = false;
        // A read buffer size of 0 means no limit. readReports is called at once to decode what
        // piled up during the pause, without waiting for the next readyRead.
        m_peer->setReadBufferSize(0);
        readReports();
    }

    void send(const Message &message)
    {
        // encode splits the message into reports of m_reportSize bytes, the same framing the
        // host's decoder expects.
        for (const QByteArray &report : encode(message, m_reportSize))
            m_peer->write(report);
        m_peer->flush();
    }
    void sendRaw(const QByteArray &bytes)
    {
        // Writes the bytes as they are, with no framing, so tests can feed the host malformed
        // input.
        m_peer->write(bytes);
        m_peer->flush();
    }
    void hangUp()
    {
        // abort drops the link without flushing, and closing the server stops it accepting a new
        // connection on this path.
        m_peer->abort();
        m_server.close();
    }
    void stop() { m_server.close(); }

private:
    void readReports()
    {
        // Reads only whole reports; a partial report stays in the socket until the rest arrives.
        // One report can complete several messages or none, since a long message spans many
        // reports.
        while (!m_paused && m_peer->bytesAvailable() >= m_reportSize) {
            m_decoder.feed(m_peer->read(m_reportSize));
            while (m_decoder.hasMessage())
                m_received.append(m_decoder.take());
        }
    }

    // Tests pass the same size to openOn, so the host and this decoder frame the stream alike.
    int m_reportSize;
    Decoder m_decoder;
    QString m_path;
    QLocalServer m_server;
    QLocalSocket *m_peer = nullptr;
    bool m_listening = false;
    bool m_paused = false;
    bool m_hostLeft = false;
    QList<Message> m_received;
};

ImageStruct keyImage(int location, int size)
{
    ImageStruct record;
    record.type = ImageStruct::KeyImage;
    record.location = location;
    // Fills the payload with one letter chosen by location, so swapped images fail the payload
    // checks; keyImage(7, 3000) is 3000 bytes of 'h', and location 26 wraps back to 'a'.
    record.data = QByteArray(size, char('a' + location % 26));
    return record;
}

QByteArray le16(quint16 v)
{
    // Two bytes, low byte first; le16(300) gives 0x2C then 0x01.
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(v, b.data());
    return b;
}

} // namespace

using DeviceCall = std::function<void(OVDevice *)>;
// Registers the callable type so it can be a QTest data column in commandsBecomeMessages_data.
Q_DECLARE_METATYPE(DeviceCall)

class TestOVDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void openStartsTheWriteThread();
    void openWithoutKeypadFails();
    void replacedKeypadIsOpenedAtOnce();
    void pageArrivesCompleteAndInOrder_data();
    void pageArrivesCompleteAndInOrder();
    void pageQueuedInsideAHoldGoesOutWhenItEnds();
    void commandsBecomeMessages_data();
    void commandsBecomeMessages();
    void callsFromAnotherThreadKeepTheirOrder();
    void clearAllDataDropsWhatIsQueued();
    void keyReportBecomesKeyEvent();
    void olderInfoDoesNotOverrideBrightness_data();
    void olderInfoDoesNotOverrideBrightness();
    void pictureUploadReportsTheKeypadsAnswer_data();
    void pictureUploadReportsTheKeypadsAnswer();
    void cancelledUploadStaysSilent();
    void keypadGoneMidUploadFailsIt_data();
    void keypadGoneMidUploadFailsIt();
    void oversizedPictureIsRefused();
    void profileUploadReportsProgressByRecord();
    void garbageFromKeypadClosesOnce_data();
    void garbageFromKeypadClosesOnce();
    void keypadVanishingMidWriteCloses();
    void closeSendsDisconnectAndDropsLaterWrites();
    void connectedDevicesListTheVirtualKeypad();
    void keypadInAFolderWithSpacesIsListed();
    void watcherReportsArrivalAndRemoval();
    void watcherSeesAKeypadThatListensAfterBinding();

private:
    // Returns true only once the device is open, its write thread has started and the keypad has
    // accepted the connection.
    bool openOn(FakeKeypad &keypad, int reportSize = 512);

    // Lives for the whole run; its path stays in XDG_RUNTIME_DIR except while
    // keypadInAFolderWithSpacesIsListed swaps it out.
    QTemporaryDir m_runtime;
    std::unique_ptr<OVDevice> m_device;
    std::unique_ptr<FakeKeypad> m_keypad;
};

void TestOVDevice::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Must happen before any keypad or device builds a socket path.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestOVDevice::cleanup()
{
    // The device goes first, so it closes its link while the keypad's server and peer still exist.
    m_device.reset();
    m_keypad.reset();
}

bool TestOVDevice::openOn(FakeKeypad &keypad, int reportSize)
{
    // Fails at once instead of waiting out the timeouts on a keypad that never bound.
    if (!keypad.isListening())
        return false;
    m_device = std::make_unique<OVDevice>(nullptr, nullptr);
    // Set before opening, so the link frames its reports with this size.
    m_device->setPacketSize(reportSize);
    // The spy exists before openHidDevice, so a start signal sent during the call is still
    // counted.
    QSignalSpy started(m_device.get(), &OVDevice::sigWriteThreadHasStarted);
    if (!m_device->openHidDevice(Vid, Pid, QString(), -1, -1))
        return false;
    // Each wait allows up to two seconds. The keypad accepts the link in this thread's event loop,
    // which qWaitFor keeps running.
    return started.wait(2000) && QTest::qWaitFor([&] { return keypad.isConnected(); }, 2000);
}

void TestOVDevice::openStartsTheWriteThread()
{
    // This keypad listens the whole test, so the check below shows the empty-serial open linked to
    // just one keypad.
    FakeKeypad second("SN2", 512);
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    QVERIFY(m_device->isHidDeviceOpen());
    QCOMPARE(m_device->getVid(), Vid);
    QCOMPARE(m_device->getPid(), Pid);
    QCOMPARE(m_device->getSerialNumber(), QString("SN1")); // empty serial: the first socket
    QVERIFY(!second.isConnected());

    // Opening the open device again keeps its link.
    QSignalSpy started(m_device.get(), &OVDevice::sigWriteThreadHasStarted);
    // The same serial on an open device must succeed without starting a new write thread; the 100
    // ms wait below sees no start signal.
    QVERIFY(m_device->openHidDevice(Vid, Pid, "SN1"));
    QVERIFY(!started.wait(100));

    // As a local declared after second, it is destroyed before second when the test ends.
    OVDevice byName(nullptr, nullptr);
    QVERIFY(byName.openHidDevice(Vid, Pid, "SN2"));
    QCOMPARE(byName.getSerialNumber(), QString("SN2"));
    // The connection is accepted from the event loop, so the check is retried.
    QTRY_VERIFY_WITH_TIMEOUT(second.isConnected(), 2000);
}

// A keypad that went away and came back before the link read the hang-up:
// opening it again must not keep the dead link.
void TestOVDevice::replacedKeypadIsOpenedAtOnce()
{
    FakeKeypad first("SN1", 512);
    QVERIFY(first.isListening());
    QString error;
    // Opens the transport alone, without an OVDevice, to watch its hang-up detection directly.
    std::unique_ptr<OVDeviceTransport> transport =
        OVDeviceTransport::open(Vid, Pid, "SN1", 512, &error);
    QVERIFY2(transport, qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(first.isConnected(), 2000);
    QVERIFY(!transport->peerHungUp());
    first.hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(transport->peerHungUp(), 2000);
    // Destroys the transport before the device test reuses the same socket path.
    transport.reset();

    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    // The keypad drops the link and stops listening; then a new keypad binds the same path before
    // the device reads the hang-up.
    m_keypad->hangUp();
    m_keypad->stop();
    FakeKeypad second("SN1", 512);
    QVERIFY(second.isListening());
    // The device still counts as open on SN1 here; success is shown only by the new keypad
    // receiving a connection.
    QVERIFY(m_device->openHidDevice(Vid, Pid, "SN1", -1, -1));
    QTRY_VERIFY_WITH_TIMEOUT(second.isConnected(), 2000);
}

void TestOVDevice::openWithoutKeypadFails()
{
    OVDevice device(nullptr, nullptr);
    QSignalSpy log(&device, &OVDevice::sigPrintLog);
    QVERIFY(!device.openHidDevice(0x1234, 0x5678, "nobody"));
    QVERIFY(!device.isHidDeviceOpen());
    // A failed open logs exactly one line.
    QCOMPARE(log.size(), 1);
    device.addClearAllCommand(); // dropped without blocking
}

void TestOVDevice::pageArrivesCompleteAndInOrder_data()
{
    QTest::addColumn<int>("reportSize");
    QTest::newRow("64") << 64;
    QTest::newRow("512") << 512;
    // 64-byte reports make each image span many reports; 1024 bytes make fewer, larger ones.
    QTest::newRow("1024") << 1024;
}

void TestOVDevice::pageArrivesCompleteAndInOrder()
{
    QFETCH(int, reportSize);
    m_keypad = std::make_unique<FakeKeypad>("SN1", reportSize);
    QVERIFY(openOn(*m_keypad, reportSize));

    m_device->addClearAllCommand();
    // Payloads grow from 900 to 13500 bytes, so at every report size most images cross report
    // boundaries.
    for (int location = 1; location <= 15; ++location)
        m_device->appendSendData(keyImage(location, 900 * location), false);
    m_device->addFinishCommand();
    // One key the way a key slot sends it.
    m_device->appendSendData({keyImage(7, 3000), m_device->getFinishCommand()}, false);

    // 19 = ClearAll + 15 images + Finish + the location-7 image + its Finish.
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad->received().size(), 19, 5000);
    const QList<Message> got = m_keypad->received();
    QCOMPARE(got.first().code, quint8(ClearAll));
    for (int location = 1; location <= 15; ++location) {
        // Index 0 holds ClearAll, so image n sits at index n.
        const Message &m = got.at(location);
        QCOMPARE(m.code, quint8(KeyImage));
        QCOMPARE(m.argA, quint16(location));
        QCOMPARE(m.payload, keyImage(location, 900 * location).data);
    }
    QCOMPARE(got.at(16).code, quint8(Finish));
    QCOMPARE(got.at(17).argA, quint16(7));
    QCOMPARE(got.at(18).code, quint8(Finish));
    // An empty decoder error means every report was framed and numbered correctly.
    QVERIFY(m_keypad->decoderError().isEmpty());
}

// A key's release holds the writer's wake while it is handled; a page it
// turns to must still go out as soon as the page is queued, with the key's
// own image ahead of it.
void TestOVDevice::pageQueuedInsideAHoldGoesOutWhenItEnds()
{
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));

    // This outer hold lasts to the end of the test, so everything below is checked while it is
    // still active.
    const OVDevice::QueuedTogether release(m_device.get());
    m_device->appendSendData({keyImage(15, 2000), m_device->getFinishCommand()}, false);
    {
        const OVDevice::QueuedTogether page(m_device.get());
        m_device->addClearAllCommand();
        for (int location = 1; location <= 15; ++location)
            m_device->appendSendData(keyImage(location, 700), false);
        m_device->addFinishCommand();
    }

    // The inner page hold ended above, but release is still held: 2 messages for key 15, then
    // ClearAll, 15 images and Finish, 19 in all.
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad->received().size(), 19, 5000);
    const QList<Message> got = m_keypad->received();
    QCOMPARE(got.at(0).argA, quint16(15));
    QCOMPARE(got.at(0).payload.size(), 2000);
    QCOMPARE(got.at(1).code, quint8(Finish));
    QCOMPARE(got.at(2).code, quint8(ClearAll));
    for (int location = 1; location <= 15; ++location)
        QCOMPARE(got.at(2 + location).argA, quint16(location));
    QCOMPARE(got.at(18).code, quint8(Finish));
}

void TestOVDevice::commandsBecomeMessages_data()
{
    QTest::addColumn<DeviceCall>("call");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("argA");
    QTest::addColumn<int>("argB");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("clear one key") << DeviceCall([](OVDevice *d) { d->addClearCommand(7); }) << int(ClearKey) << 7
                                   << 0 << QByteArray();
    QTest::newRow("mode") << DeviceCall([](OVDevice *d) { d->addModeChangedCommand(49); }) << int(Mode) << 49 << 0
                          << QByteArray();
    QTest::newRow("direction left") << DeviceCall([](OVDevice *d) { d->sendChangeDirectionCommand(0, 1); })
                                    << int(Direction) << 0 << 1 << QByteArray();
    QTest::newRow("brightness slider") << DeviceCall([](OVDevice *d) { d->addAdjustBrightnessPack(130, false); })
                                       << int(Brightness) << 100 << 0 << QByteArray();
    QTest::newRow("keyboard down")
        << DeviceCall([](OVDevice *d) { d->addKeyboardDownCommand({{0x01, true}, {0x0E, false}}); })
        << int(KeyboardDown) << 0 << 0 << QByteArray("\x01\x01\x0E\x00", 4);
    QTest::newRow("keyboard up") << DeviceCall([](OVDevice *d) { d->addKeyboardUpCommand({{0x03, true}}); })
                                 << int(KeyboardUp) << 0 << 0 << QByteArray("\x03\x01", 2);
    QTest::newRow("lamp text") << DeviceCall([](OVDevice *d) { d->addLampControlCommand(QString("rot"), true); })
                               << int(Lamp) << 1 << 0 << QByteArray("rot");
    QTest::newRow("lamp bytes")
        << DeviceCall([](OVDevice *d) { d->addLampControlCommand(QList<unsigned char>{0, 255}, false); })
        << int(Lamp) << 0 << 0 << QByteArray("\x00\xFF", 2);
    QTest::newRow("screen-off keeps last") << DeviceCall([](OVDevice *d) { d->resetScreenOffTimer(-1); })
                                           << int(ScreenOffTime) << 0 << 0 << QByteArray(8, '\xFF');
    QTest::newRow("wake up") << DeviceCall([](OVDevice *d) { d->sendWakeUpScreenPack(); }) << int(WakeUp) << 0 << 0
                             << QByteArray();
    QTest::newRow("logo state") << DeviceCall([](OVDevice *d) { d->updateUploadLogoState(false, true); })
                                << int(LogoState) << 0 << 1 << QByteArray();
    ImageStruct region;
    region.type = ImageStruct::RegionImage;
    region.rect = QRect(10, 20, 300, 40);
    region.data = "jpeg";
    QTest::newRow("secondary-screen region")
        << DeviceCall([region](OVDevice *d) { d->appendSendData(region, false); }) << int(RegionImage) << 0 << 0
        << le16(10) + le16(20) + le16(300) + le16(40) + "jpeg";
}

void TestOVDevice::commandsBecomeMessages()
{
    QFETCH(DeviceCall, call);
    QFETCH(int, code);
    QFETCH(int, argA);
    QFETCH(int, argB);
    QFETCH(QByteArray, payload);

    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    call(m_device.get());
    // Exactly one message besides the opening GetInfo must arrive.
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad->received().size(), 1, 2000);
    const Message m = m_keypad->received().first();
    QCOMPARE(int(m.code), code);
    QCOMPARE(int(m.argA), argA);
    QCOMPARE(int(m.argB), argB);
    QCOMPARE(m.payload, payload);
}

void TestOVDevice::callsFromAnotherThreadKeepTheirOrder()
{
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    OVDevice *device = m_device.get();
    // The worker queues 50 KeyboardDown messages with key bytes 0 to 49, while this thread queues
    // 50 ClearKey messages with arguments 0 to 49 at the same time.
    std::unique_ptr<QThread> worker(QThread::create([device] {
        for (int i = 0; i < 50; ++i)
            device->addKeyboardDownCommand({{static_cast<unsigned char>(i), false}});
    }));
    worker->start();
    for (int i = 0; i < 50; ++i)
        device->addClearCommand(static_cast<unsigned char>(i));
    // Both producers are done before anything is counted.
    QVERIFY(worker->wait(5000));

    QTRY_COMPARE_WITH_TIMEOUT(m_keypad->received().size(), 100, 5000);
    int nextKey = 0;
    int nextClear = 0;
    // The two threads may interleave in any way, so each sequence is checked on its own counter;
    // any message that is not KeyboardDown is taken as a ClearKey.
    for (const Message &m : m_keypad->received()) {
        if (m.code == KeyboardDown)
            QCOMPARE(int(quint8(m.payload.at(0))), nextKey++);
        else
            QCOMPARE(int(m.argA), nextClear++);
    }
}

void TestOVDevice::clearAllDataDropsWhatIsQueued()
{
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    // With the keypad not reading, the 200 images of 8000 bytes, 1.6 MB in all, cannot all leave
    // before clearAllData runs.
    m_keypad->pauseReading();
    const int queued = 200;
    for (int location = 1; location <= queued; ++location)
        m_device->appendSendData(keyImage(location, 8000), false);
    m_device->clearAllData();
    // Queued after the clear, so it must still arrive, and it marks the end of the stream.
    m_device->addFinishCommand();
    m_keypad->resumeReading();

    QTRY_VERIFY_WITH_TIMEOUT(!m_keypad->received().isEmpty() && m_keypad->received().last().code == Finish, 5000);
    const QList<Message> got = m_keypad->received();
    // Fewer than 200 images arrived ahead of the Finish.
    QVERIFY2(got.size() - 1 < queued, "clearAllData dropped nothing");
    // What did go out is a whole prefix: no message was cut.
    for (int i = 0; i < got.size() - 1; ++i) {
        // The images that did arrive are locations 1, 2, 3… in order, each with its full 8000
        // bytes.
        QCOMPARE(got.at(i).argA, quint16(i + 1));
        QCOMPARE(got.at(i).payload.size(), 8000);
    }
    QVERIFY(m_keypad->decoderError().isEmpty());
}

void TestOVDevice::keyReportBecomesKeyEvent()
{
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    // The device takes an INFO only as the answer to a GET_INFO it wrote.
    QTRY_VERIFY_WITH_TIMEOUT(m_keypad->gotInfoRequest(), 2000);
    QSignalSpy keys(m_device.get(), &OVDevice::sigHandleKeyEvents);
    // The fields are code, argA, argB and payload; here key 12 is pressed and then released.
    m_keypad->send({KeyEvent, 12, 1, {}});
    m_keypad->send({KeyEvent, 12, 0, {}});
    // argA of an INFO carries the brightness that getCurrentBrightness reports afterwards.
    m_keypad->send({Info, 40, 0, R"({"SerialNumber":"SN1","Firmware":"1.0"})"});
    m_keypad->send({0x9F, 1, 2, "from a later keypad"}); // unknown: ignored
    m_keypad->send({KeyEvent, 51, 2, {}});
    // The INFO and the unknown message add no key events, so three signals mean all five messages
    // were handled.
    QTRY_COMPARE_WITH_TIMEOUT(keys.size(), 3, 2000);
    QCOMPARE(keys.at(0), QVariantList({12, 1}));
    QCOMPARE(keys.at(1), QVariantList({12, 0}));
    QCOMPARE(keys.at(2), QVariantList({51, 2}));
    QCOMPARE(m_device->getCurrentBrightness(), 40);
    m_device->increaseBrightness(5);
    // 40 plus 5.
    QCOMPARE(m_device->getCurrentBrightness(), 45);
    QVERIFY(m_device->isHidDeviceOpen());
}

// An INFO tells the brightness as of the GET_INFO it answers; a value set
// through the link after that GET_INFO is newer and stays.
void TestOVDevice::olderInfoDoesNotOverrideBrightness_data()
{
    QTest::addColumn<int>("setFirst"); // -1: nothing set
    QTest::addColumn<QList<int>>("reported");
    QTest::addColumn<int>("sent"); // by increaseBrightness(10)
    // 37 is set after the GET_INFO, so the later INFO of 70 is ignored and increaseBrightness(10)
    // sends 47.
    QTest::newRow("set 37, late INFO 70") << 37 << QList<int>{70} << 47;
    QTest::newRow("nothing set, INFO 70") << -1 << QList<int>{70} << 80;
    // Two INFOs answer one GET_INFO; only the first counts, giving 70 + 10 = 80.
    QTest::newRow("INFO answering nothing") << -1 << QList<int>{70, 20} << 80;
    // A reported 150 is taken as 100, and raising it by 10 stays at 100.
    QTest::newRow("INFO over 100") << -1 << QList<int>{150} << 100;
}

void TestOVDevice::olderInfoDoesNotOverrideBrightness()
{
    QFETCH(int, setFirst);
    QFETCH(QList<int>, reported);
    QFETCH(int, sent);
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    QTRY_VERIFY_WITH_TIMEOUT(m_keypad->gotInfoRequest(), 2000);
    if (setFirst >= 0)
        m_device->addAdjustBrightnessPack(setFirst, false);
    QSignalSpy keys(m_device.get(), &OVDevice::sigHandleKeyEvents);
    for (int percent : reported)
        m_keypad->send({Info, quint16(percent), 0, "{}"});
    m_keypad->send({KeyEvent, 1, 1, {}}); // handled after the INFOs
    // The key event is sent after the INFOs, so its signal shows they have been handled.
    QVERIFY(keys.wait(2000));

    m_device->increaseBrightness(10);
    QCOMPARE(m_device->getCurrentBrightness(), sent);
    const auto lastSent = [this] {
        const QList<Message> got = m_keypad->received();
        // Gives -1 until the last message the keypad decoded is a Brightness.
        return got.isEmpty() || got.last().code != Brightness ? -1 : int(got.last().argA);
    };
    QTRY_COMPARE_WITH_TIMEOUT(lastSent(), sent, 2000);
    // The optional first set adds one Brightness message to the one sent by increaseBrightness.
    QCOMPARE(m_keypad->receivedCodes().count(Brightness), setFirst >= 0 ? 2 : 1);
}

void TestOVDevice::pictureUploadReportsTheKeypadsAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("expected");
    // SIGNAL builds the string form that QSignalSpy accepts, so each row can name a different
    // result signal.
    QTest::newRow("done") << 0 << QByteArray(SIGNAL(sigLogoUploaded()));
    QTest::newRow("failed") << 1 << QByteArray(SIGNAL(sigLogoUploadError()));
    QTest::newRow("too large") << 2 << QByteArray(SIGNAL(sigExceededLogoSizeLimit()));
}

void TestOVDevice::pictureUploadReportsTheKeypadsAnswer()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, expected);

    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    QSignalSpy maximum(m_device.get(), &OVDevice::sigSetUploadProgressMaxSize);
    QSignalSpy progress(m_device.get(), &OVDevice::sigUpdateLogoUploadProgress);
    QSignalSpy result(m_device.get(), expected.constData());

    ImageStruct logo;
    logo.type = ImageStruct::BootLogo;
    logo.location = 1;
    logo.data = QByteArray(20000, 'L');
    // Passes true as the second argument, the same value keypadGoneMidUploadFailsIt passes when it
    // expects an upload error on hang-up.
    m_device->appendSendData({logo, m_device->getFinishCommand()}, true);
    // 2 = the BootLogo message and its Finish.
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad->received().size(), 2, 2000);
    QCOMPARE(m_keypad->received().first().code, quint8(BootLogo));
    QCOMPARE(m_keypad->received().first().payload, logo.data);
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 2000);
    // Before the keypad answers, the reported progress stays below the maximum.
    QVERIFY(progress.last().at(0).toInt() < maximum.first().at(0).toInt());

    m_keypad->send({Progress, 1, 4, {}});
    // argB carries the keypad's result code; rows use 0, 1 and 2, one for each expected signal.
    m_keypad->send({Ack, BootLogo, quint16(answer), {}});
    QVERIFY(result.wait(2000));
    // The keypad's Progress message sets the maximum to its argB of 4 and the progress to its argA
    // of 1.
    QCOMPARE(maximum.last().at(0).toInt(), 4);
    QCOMPARE(progress.last().at(0).toInt(), 1);
}

void TestOVDevice::cancelledUploadStaysSilent()
{
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    QSignalSpy uploaded(m_device.get(), &OVDevice::sigLogoUploaded);
    QSignalSpy keys(m_device.get(), &OVDevice::sigHandleKeyEvents);
    ImageStruct picture;
    picture.type = ImageStruct::Screensaver;
    picture.location = 2;
    picture.data = QByteArray(3000, 'S');
    m_device->appendSendData({picture, m_device->getFinishCommand()}, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad->received().size(), 2, 2000);

    // Cancelled after the picture has gone out and before the keypad's ACK arrives.
    m_device->cancelUpload();
    m_keypad->send({Ack, Screensaver, 0, {}});
    m_keypad->send({KeyEvent, 1, 1, {}}); // read after the ACK
    QVERIFY(keys.wait(2000));
    // The ACK for a cancelled upload emits no sigLogoUploaded.
    QCOMPARE(uploaded.size(), 0);
}

void TestOVDevice::keypadGoneMidUploadFailsIt_data()
{
    QTest::addColumn<bool>("uploading");
    QTest::newRow("awaiting the answer") << true;
    QTest::newRow("idle") << false;
}

void TestOVDevice::keypadGoneMidUploadFailsIt()
{
    QFETCH(bool, uploading);
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    QSignalSpy failed(m_device.get(), &OVDevice::sigLogoUploadError);
    QSignalSpy closed(m_device.get(), &OVDevice::sigClosedHidDeviceConnection);
    ImageStruct picture;
    picture.type = ImageStruct::BootLogo;
    picture.data = QByteArray(3000, 'L');
    QSignalSpy uploaded(m_device.get(), &OVDevice::sigLogoUploaded);
    m_device->appendSendData({picture, m_device->getFinishCommand()}, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad->received().size(), 2, 2000);
    // In the idle row the upload is finished by a successful ACK before the keypad hangs up.
    if (!uploading) {
        m_keypad->send({Ack, BootLogo, 0, {}});
        QVERIFY(uploaded.wait(2000));
    }

    m_keypad->hangUp();

    QVERIFY(closed.wait(2000));
    // Only an upload still waiting for its answer reports an error when the link closes.
    QCOMPARE(failed.size(), uploading ? 1 : 0);
}

void TestOVDevice::oversizedPictureIsRefused()
{
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    QSignalSpy exceeded(m_device.get(), &OVDevice::sigExceededLogoSizeLimit);
    ImageStruct picture;
    picture.type = ImageStruct::AnimatedImage;
    picture.location = 1;
    // One byte more than MaxPayload.
    picture.data = QByteArray(int(MaxPayload) + 1, 'G');
    m_device->appendSendData({picture, m_device->getFinishCommand()}, false);
    QVERIFY(exceeded.wait(2000));
    // The picture is refused before sending, so only its Finish reaches the keypad.
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad->receivedCodes(), QList<quint8>{Finish}, 2000);
}

void TestOVDevice::profileUploadReportsProgressByRecord()
{
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    QSignalSpy maximum(m_device.get(), &OVDevice::sigSetUploadProgressMaxSize);
    QSignalSpy progress(m_device.get(), &OVDevice::sigUpdateLogoUploadProgress);
    QSignalSpy uploaded(m_device.get(), &OVDevice::sigLogoUploaded);

    const QByteArray action = R"({"Position":"0,0","Name":"A","Settings":{},"State":0,"States":[],"UUID":"x"})";
    const ImageStruct first{ImageStruct::ProfileKey, 1, 3, 0, "jpg1", QRect(), false, action, {}};
    const ImageStruct inFolder{ImageStruct::ProfileKey, 4, 5, 0, {}, QRect(), false, "{}", {}};
    const ImageStruct address{ImageStruct::NetworkAddress, 0, 0, 0, {}, QRect(), false, R"({"MAC":"m"})", {}};
    // The list ends with the upload-finished record, which gives four records in all.
    m_device->insertSettings({first, inFolder, address, m_device->getUploadFinishedCommand()});

    // uploaded is emitted once all records have been written.
    QVERIFY(uploaded.wait(2000));
    // Reported once written; the keypad here reads in this thread, maybe later.
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad->receivedCodes(),
                              (QList<quint8>{ProfileKey, ProfileKey, NetworkAddress, UploadFinished}), 2000);
    const Message key = m_keypad->received().first();
    QCOMPARE(key.argA, quint16(1));
    QCOMPARE(key.argB, quint16(3));
    // A ProfileKey payload starts with the JSON length as four little-endian bytes, followed by
    // the JSON and then the image data.
    QCOMPARE(qFromLittleEndian<quint32>(key.payload.constData()), quint32(action.size()));
    QCOMPARE(key.payload.mid(4), action + "jpg1");
    // A record with no image still goes out, carrying its own location.
    QCOMPARE(m_keypad->received().at(1).argA, quint16(4));
    QCOMPARE(m_keypad->received().at(2).payload, address.jsonData);
    // One maximum of 4, one per record, and three progress steps ending at 3.
    QCOMPARE(maximum.size(), 1);
    QCOMPARE(maximum.first().at(0).toInt(), 4);
    QCOMPARE(progress.size(), 3);
    QCOMPARE(progress.last().at(0).toInt(), 3);
}

void TestOVDevice::garbageFromKeypadClosesOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A full 512-byte report of filler that does not parse as a report.
    QTest::newRow("not a report") << QByteArray(512, 'x');
    QByteArray outOfOrder = encode({KeyEvent, 1, 1, {}}, 512).first();
    outOfOrder[4] = 3; // sequence 3 opens no message
    QTest::newRow("out of order") << outOfOrder;
    // An INFO with a 600-byte payload needs two 512-byte reports; only the first is sent, then a
    // report that opens a new message cuts it off.
    QByteArray half = encode({Info, 1, 0, QByteArray(600, '{')}, 512).first();
    QTest::newRow("message cut off") << half + encode({KeyEvent, 1, 1, {}}, 512).first();
}

void TestOVDevice::garbageFromKeypadClosesOnce()
{
    QFETCH(QByteArray, bytes);
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    QSignalSpy closed(m_device.get(), &OVDevice::sigClosedHidDeviceConnection);
    QSignalSpy notified(m_device.get(), &OVDevice::sigSoftwareNotification);
    QSignalSpy log(m_device.get(), &OVDevice::sigPrintLog);

    m_keypad->sendRaw(bytes);
    // Each row of bad input must close the link.
    QVERIFY(closed.wait(2000));
    QVERIFY(!m_device->isHidDeviceOpen());
    // Exactly one notification, carrying the device itself.
    QCOMPARE(notified.size(), 1);
    QCOMPARE(notified.first().at(0).value<OVDevice *>(), m_device.get());
    QVERIFY(!log.isEmpty());
    QVERIFY(log.last().at(0).toString().contains("protocol error"));
    // The device also closes its end of the socket.
    QTRY_VERIFY_WITH_TIMEOUT(m_keypad->hostLeft(), 2000);
    // A write queued after the close must not cause a second close signal; processEvents delivers
    // any queued signals before the count.
    m_device->addClearAllCommand();
    QCoreApplication::processEvents();
    QCOMPARE(closed.size(), 1);
}

void TestOVDevice::keypadVanishingMidWriteCloses()
{
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    QSignalSpy closed(m_device.get(), &OVDevice::sigClosedHidDeviceConnection);
    m_keypad->pauseReading();
    // A 4 MiB image cannot fit in the socket while the keypad is paused, so the write thread is
    // still writing when the keypad hangs up.
    m_device->appendSendData(keyImage(1, 4 * 1024 * 1024), false);
    QTRY_VERIFY_WITH_TIMEOUT(m_keypad->hasUnreadBytes(), 2000); // the write has begun
    m_keypad->hangUp();
    // The close must come within one second even though the write had blocked.
    QVERIFY(closed.wait(1000));
    QVERIFY(!m_device->isHidDeviceOpen());
    QCoreApplication::processEvents();
    // Events are processed first, so a late second close signal would be counted.
    QCOMPARE(closed.size(), 1);
}

void TestOVDevice::closeSendsDisconnectAndDropsLaterWrites()
{
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(openOn(*m_keypad));
    QSignalSpy closed(m_device.get(), &OVDevice::sigClosedHidDeviceConnection);
    m_device->appendSendData(keyImage(1, 100), false);
    m_device->sendDisconnectCommand();
    // Closing is synchronous: the closed signal has already been sent by the next line.
    m_device->closeHidDevice();
    QVERIFY(!m_device->isHidDeviceOpen());
    QCOMPARE(closed.size(), 1);

    // Writes after the close are dropped.
    m_device->appendSendData(keyImage(2, 100), false);
    m_device->increaseBrightness(5);
    QTRY_VERIFY_WITH_TIMEOUT(m_keypad->hostLeft(), 2000);
    const QList<quint8> codes = m_keypad->receivedCodes();
    QVERIFY(!codes.isEmpty());
    QCOMPARE(codes.last(), quint8(Disconnect));
    // At most the first image and the Disconnect arrive, and the Disconnect is last.
    QVERIFY(codes.size() <= 2);
    m_device->closeHidDevice();
    // Closing again sends no second signal.
    QCOMPARE(closed.size(), 1);
}

void TestOVDevice::connectedDevicesListTheVirtualKeypad()
{
    m_keypad = std::make_unique<FakeKeypad>("SN1", 512);
    QVERIFY(m_keypad->isListening());
    // A file that only looks like a keypad is not one.
    QFile fake(QDir(virtualKeypadFolder()).filePath(virtualKeypadSocketName(Vid, Pid, "plain")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.close();

    // The same Vid and Pid, written as decimals.
    const QJsonObject expected{{"VID", 256}, {"PID", 4096}, {"SerialNumber", "SN1"}};
    const QList<QJsonObject> devices = OVDevice::getAllConnectedDevices();
    // On failure the message shows how many devices were listed.
    QVERIFY2(devices.contains(expected), qPrintable(QString::number(devices.size())));
    for (const QJsonObject &device : devices)
        QVERIFY(device.value("SerialNumber").toString() != "plain");
    QFile::remove(fake.fileName());
}

void TestOVDevice::keypadInAFolderWithSpacesIsListed()
{
    // The kernel's socket table ends each line with the bound path, spaces
    // and all.
    QTemporaryDir spaced(QDir::tempPath() + "/run time XXXXXX");
    QVERIFY(spaced.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(spaced.path()));
    // Puts back the suite's runtime folder when the test leaves, even when a QVERIFY returns
    // early.
    auto restore = qScopeGuard([this] { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())); });

    m_keypad = std::make_unique<FakeKeypad>("SP1", 512);
    QVERIFY(m_keypad->isListening());
    const QJsonObject expected{{"VID", Vid}, {"PID", Pid}, {"SerialNumber", "SP1"}};
    // Listing and opening must both work with a path that contains spaces.
    QVERIFY(OVDevice::getAllConnectedDevices().contains(expected));
    QVERIFY(openOn(*m_keypad));
    QCOMPARE(m_device->getSerialNumber(), QString("SP1"));
}

void TestOVDevice::watcherReportsArrivalAndRemoval()
{
    OVDeviceWatcher watcher;
    QSignalSpy arrived(&watcher, &OVDeviceWatcher::sigDeviceArrived);
    QSignalSpy removed(&watcher, &OVDeviceWatcher::sigDeviceRemoved);

    auto keypad = std::make_unique<FakeKeypad>("W1", 512);
    QVERIFY(keypad->isListening());
    // The watcher reports the new keypad once, with vid, pid and serial as its arguments.
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 2000);
    QCOMPARE(arrived.first(), QVariantList({Vid, Pid, QString("W1")}));

    keypad->stop();
    QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 1, 2000);
    QCOMPARE(removed.first(), QVariantList({Vid, Pid, QString("W1")}));
    // Stopping the keypad reports only a removal, with no second arrival.
    QCOMPARE(arrived.size(), 1);
}

// Binding makes the socket file, listening changes nothing in the folder:
// the watcher must look again by itself.
void TestOVDevice::watcherSeesAKeypadThatListensAfterBinding()
{
    OVDeviceWatcher watcher;
    QSignalSpy arrived(&watcher, &OVDeviceWatcher::sigDeviceArrived);
    ensureVirtualKeypadFolder();
    const QByteArray path = QFile::encodeName(QDir(virtualKeypadFolder()).filePath(virtualKeypadSocketName(Vid, Pid, "LB1")));
    // The address is zeroed, so the copied path ends in a NUL.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    // A raw bound socket leaves its file behind, so the guard closes the descriptor and unlinks
    // the path when the test leaves.
    auto closeSocket = qScopeGuard([fd, path] {
        ::close(fd);
        ::unlink(path.constData());
    });
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    QVERIFY(!arrived.wait(100)); // seen, but nobody listens yet
    // Listening changes nothing in the folder, so the arrival below depends on the watcher
    // checking again by itself.
    QCOMPARE(::listen(fd, 1), 0);
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, 2000);
    QCOMPARE(arrived.first(), QVariantList({Vid, Pid, QString("LB1")}));
}

// Runs under a QCoreApplication with no GUI; the .moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(TestOVDevice)
#include "tst_ovdevice.moc"
