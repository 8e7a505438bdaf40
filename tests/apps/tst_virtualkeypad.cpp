/*
 * Drives the VirtualKeypad program from outside, through two local sockets. init starts a headless
 * keypad in a new XDG_RUNTIME_DIR for every test function, and cleanup kills it and removes the
 * folder. The device socket is played by Host, which cuts outgoing messages into fixed-size
 * reports and reassembles incoming reports into messages. The control socket, reached through
 * KeypadControl, queries the keypad's state, log and shown images, and makes it send key events.
 * Host::sync orders the checks: once its GET_INFO is answered, control queries see the effect of
 * every earlier host command. Data-driven rows cover key mapping per model, ignored commands,
 * control replies and option checks.
 */
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>

#include "keypadcontrol.h"
#include "ovlibrary/device/ovdeviceprotocol.h"

using OVDeviceProtocol::Message;

namespace {

constexpr int kReportSize = 512; // the default model's
// One bound shared by every socket wait, process wait and QTRY timeout in this file.
constexpr int kWaitMs = 5000;
// The serial is part of both socket file names and is also returned in the GET_INFO reply.
const QString kSerial = QStringLiteral("VKTEST42");

// The test's side of the device socket: it plays the host.
class Host
{
public:
    // Returns false if the connection is not made within kWaitMs. The third host in
    // dropsHostOnGarbageAndServesTheNext ignores this result.
    bool connectTo(const QString &path)
    {
        m_socket.connectToServer(path);
        return m_socket.waitForConnected(kWaitMs);
    }

    void send(const Message &message)
    {
        // encode yields as many reports as the payload needs. All of them are written before the
        // flush, so they reach the keypad in order.
        for (const QByteArray &report : OVDeviceProtocol::encode(message, kReportSize))
            m_socket.write(report);
        m_socket.flush();
    }

    // Writes bytes without encoding them, so the keypad can be fed data it cannot decode.
    void sendRaw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    // The next message from the keypad, or code 0 when none came in time.
    Message next()
    {
        // The loop is skipped when the decoder already holds a message from an earlier read.
        // Otherwise it stops when a message is complete, the deadline passes, or no data arrives
        // in the remaining time.
        QDeadlineTimer deadline(kWaitMs);
        while (!m_decoder.hasMessage() && !deadline.hasExpired()) {
            if (m_socket.bytesAvailable() == 0
                && !m_socket.waitForReadyRead(int(deadline.remainingTime())))
                break;
            m_pending.append(m_socket.readAll());
            // Only whole reports are fed to the decoder. A partial report stays in m_pending until
            // the rest arrives, and bytes after a completed message stay buffered for the next
            // call.
            while (m_pending.size() >= kReportSize) {
                m_decoder.feed(m_pending.left(kReportSize));
                m_pending.remove(0, kReportSize);
            }
        }
        return m_decoder.hasMessage() ? m_decoder.take() : Message{};
    }

    // A GET_INFO answered means every earlier command has been handled.
    bool sync()
    {
        send(Message{OVDeviceProtocol::GetInfo, 0, 0, {}});
        // Any other first message fails the sync, for example a key event that has not been read
        // yet. Tests therefore read events with next before they sync.
        return next().code == OVDeviceProtocol::Info;
    }

    bool waitForClose()
    {
        // Returns at once when the socket is already unconnected, as after a connect that never
        // succeeded.
        if (m_socket.state() == QLocalSocket::UnconnectedState)
            return true;
        QDeadlineTimer deadline(kWaitMs);
        // Keeps reading and throws the data away. The reads are what let the socket notice that
        // the keypad closed its end, and data still arriving cannot hold up the wait.
        while (!deadline.hasExpired() && m_socket.state() != QLocalSocket::UnconnectedState) {
            m_socket.waitForReadyRead(int(deadline.remainingTime()));
            m_socket.readAll();
        }
        return m_socket.state() == QLocalSocket::UnconnectedState;
    }

private:
    QLocalSocket m_socket;
    QByteArray m_pending;
    // Must use the same report size that next uses to cut m_pending.
    OVDeviceProtocol::Decoder m_decoder{kReportSize};
};

// Pictures large enough to span several reports, different per location.
QByteArray noisyJpeg(int seed)
{
    // Random noise compresses badly, which keeps the JPEG larger than three reports (checked in
    // showsStagedImagesOnFinish). The fixed seed gives the same bytes on every call, so a picture
    // made in a data function has the size of the one sent later. Green is seed * 15: 225 for seed
    // 15, while 99 gives 1485, which qRgb cuts to its low byte.
    QImage image(100, 100, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(int(random.bounded(256)), seed * 15, int(random.bounded(256))));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

} // namespace

class TestVirtualKeypad : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsStagedImagesOnFinish();
    void reportsStateAndAnswersUploads();
    void clickSendsKeyEvents_data();
    void clickSendsKeyEvents();
    void keyEventsFollowTheModel_data();
    void keyEventsFollowTheModel();
    void dropsHostOnGarbageAndServesTheNext();
    void killClosesHostSocket();
    void stopRemovesSockets_data();
    void stopRemovesSockets();
    void oddCommandsAreIgnoredAsDocumented_data();
    void oddCommandsAreIgnoredAsDocumented();
    void controlRepliesAsDocumented_data();
    void controlRepliesAsDocumented();
    void optionsAreCheckedAsDocumented_data();
    void optionsAreCheckedAsDocumented();

private:
    bool startKeypad(const QStringList &options = {});
    QString control(const QString &command);
    QStringList commandLog();

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QProcess> m_keypad;
    std::unique_ptr<QLocalSocket> m_control;
    QString m_socketPath;
    QString m_controlPath;
};

// A new runtime folder for each test function, so socket files from one test never meet the next.
// The name has the form vid_pid_serial, using the ids 0100 and 1000 that the keypad starts with
// when no ids are given.
void TestVirtualKeypad::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    m_socketPath = m_runtime->path() + "/orvane-keypads/0100_1000_" + kSerial + ".sock";
    m_controlPath = m_socketPath + ".ctl";
    QVERIFY(startKeypad());
}

// Closes the control socket first, then stops the process and waits for it. The folder is removed
// last, once nothing uses it any more.
void TestVirtualKeypad::cleanup()
{
    m_control.reset();
    if (m_keypad && m_keypad->state() != QProcess::NotRunning) {
        m_keypad->kill();
        m_keypad->waitForFinished(kWaitMs);
    }
    m_keypad.reset();
    m_runtime.reset();
}

bool TestVirtualKeypad::startKeypad(const QStringList &options)
{
    // Replaces m_keypad; callers stop the previous keypad before calling again. Forwarding stderr
    // puts the keypad's messages into the test output.
    m_keypad = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", m_runtime->path());
    m_keypad->setProcessEnvironment(environment);
    m_keypad->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The VirtualKeypad binary must sit in the same folder as the test executable.
    m_keypad->start(QCoreApplication::applicationDirPath() + "/VirtualKeypad",
                    QStringList{"--headless", "--serial", kSerial} + options);
    if (!m_keypad->waitForStarted(kWaitMs))
        return false;
    // The control socket is made last: once it answers, the keypad is ready.
    m_control = std::make_unique<QLocalSocket>();
    return KeypadControl::connect(*m_control, m_controlPath, kWaitMs);
}

QString TestVirtualKeypad::control(const QString &command)
{
    return KeypadControl::command(*m_control, command, kWaitMs);
}

QStringList TestVirtualKeypad::commandLog()
{
    return KeypadControl::commandLog(*m_control, kWaitMs);
}

void TestVirtualKeypad::showsStagedImagesOnFinish()
{
    Host host;
    QVERIFY(host.connectTo(m_socketPath));
    // The keypad notices a new host on its own schedule, so status is polled until it reads
    // connected.
    QTRY_COMPARE_WITH_TIMEOUT(control("status"), QString("connected"), kWaitMs);

    QHash<int, QByteArray> sent;
    host.send(Message{OVDeviceProtocol::ClearAll, 0, 0, {}});
    for (int location = 1; location <= 15; ++location) {
        sent.insert(location, noisyJpeg(location));
        // Each picture spans more than three reports, which checks that the keypad reassembles
        // payloads spread over several reports.
        QVERIFY(sent[location].size() > 3 * kReportSize);
        host.send(Message{OVDeviceProtocol::KeyImage, quint16(location), 0, sent[location]});
    }
    QVERIFY(host.sync());
    QCOMPARE(control("images"), QString()); // staged, not shown yet

    host.send(Message{OVDeviceProtocol::Finish, 0, 0, {}});
    QVERIFY(host.sync());
    // Shown locations come back in ascending order, separated by single spaces.
    QCOMPARE(control("images"), QString("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"));
    for (int location = 1; location <= 15; ++location)
        QCOMPARE(QByteArray::fromBase64(control(QString("image %1").arg(location)).toLatin1()),
                 sent[location]);

    host.send(Message{OVDeviceProtocol::ClearKey, 7, 0, {}});
    QVERIFY(host.sync());
    QCOMPARE(control("image 7"), QString());
    QCOMPARE(control("images"), QString("1 2 3 4 5 6 8 9 10 11 12 13 14 15"));

    const QStringList log = commandLog();
    // Worked count: CLEAR_ALL, 15 KEY_IMAGE, GET_INFO from the first sync, FINISH, GET_INFO,
    // CLEAR_KEY and the last GET_INFO make 21. Each line reads "name argA argB payloadSize".
    QCOMPARE(log.size(), 1 + 15 + 1 + 1 + 1 + 1 + 1);
    QCOMPARE(log.first(), QString("CLEAR_ALL 0 0 0"));
    // CLEAR_ALL is entry 0, so the KEY_IMAGE for location n is entry n; entry 11 is location 11.
    QCOMPARE(log.at(11), QString("KEY_IMAGE 11 0 %1").arg(sent[11].size()));
    QVERIFY(log.contains("FINISH 0 0 0"));
    QCOMPARE(log.at(log.size() - 2), QString("CLEAR_KEY 7 0 0"));
    QCOMPARE(log.last(), QString("GET_INFO 0 0 0"));
}

void TestVirtualKeypad::reportsStateAndAnswersUploads()
{
    Host host;
    QVERIFY(host.connectTo(m_socketPath));
    // Brightness and Mode are sent without waiting. The keypad answers GET_INFO only after
    // handling both, so Info already carries brightness 40 in argA.
    host.send(Message{OVDeviceProtocol::Brightness, 40, 0, {}});
    host.send(Message{OVDeviceProtocol::Mode, 49, 0, {}});
    host.send(Message{OVDeviceProtocol::GetInfo, 0, 0, {}});
    const Message info = host.next();
    QCOMPARE(info.code, quint8(OVDeviceProtocol::Info));
    QCOMPARE(info.argA, quint16(40));
    const QJsonObject json = QJsonDocument::fromJson(info.payload).object();
    QCOMPARE(json.value("SerialNumber").toString(), kSerial);
    QVERIFY(!json.value("Firmware").toString().isEmpty());
    QCOMPARE(control("brightness"), QString("40"));
    QCOMPARE(control("mode"), QString("49"));

    // An upload is answered by Ack, whose argA repeats the command code and whose argB is 0.
    host.send(Message{OVDeviceProtocol::BootLogo, 1, 0, noisyJpeg(99)});
    const Message ack = host.next();
    QCOMPARE(ack.code, quint8(OVDeviceProtocol::Ack));
    QCOMPARE(ack.argA, quint16(OVDeviceProtocol::BootLogo));
    QCOMPARE(ack.argB, quint16(0));
}

void TestVirtualKeypad::clickSendsKeyEvents_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("keyCode");
    // Locations and key codes run in opposite order: location 11 is key 1, location 1 is key 11,
    // location 5 is key 15, and the middle location 8 stays 8.
    QTest::newRow("top left") << 11 << 1;
    QTest::newRow("bottom left") << 1 << 11;
    QTest::newRow("bottom right") << 5 << 15;
    QTest::newRow("middle") << 8 << 8;
}

void TestVirtualKeypad::clickSendsKeyEvents()
{
    QFETCH(int, location);
    QFETCH(int, keyCode);
    // With no host connected, the click is refused with a reply that starts with "error".
    QVERIFY(control(QString("click %1").arg(location)).startsWith("error")); // no host yet
    Host host;
    QVERIFY(host.connectTo(m_socketPath));
    QTRY_COMPARE_WITH_TIMEOUT(control("status"), QString("connected"), kWaitMs);

    QCOMPARE(control(QString("click %1").arg(location)), QString("ok"));
    // A click gives exactly two KeyEvent messages for the same code, state 1 and then state 0,
    // each without a payload.
    for (int state : {1, 0}) {
        const Message event = host.next();
        QCOMPARE(event.code, quint8(OVDeviceProtocol::KeyEvent));
        QCOMPARE(event.argA, quint16(keyCode));
        QCOMPARE(event.argB, quint16(state));
        QVERIFY(event.payload.isEmpty());
    }
    QVERIFY(control("click 16").startsWith("error")); // the model has 15 keys
}

// Keys of the models that Orvane clicks on every event send one click per
// press; raw events go out as given. Every row's model has 512-byte reports.
void TestVirtualKeypad::keyEventsFollowTheModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("events"); // "code state"

    // The press-and-release model answers a click with 1 then 0, and a release with 0 alone. The
    // clicking model sends one event with state 2 for a click or a press, and nothing for a
    // release. Raw events pass through unchanged; the code 0x91 is read as hex, giving 145.
    QTest::newRow("press and release model: click") << "Hesk-YV4" << "click 11"
                                                    << QStringList{"1 1", "1 0"};
    QTest::newRow("press and release model: release") << "Hesk-YV4" << "release 11"
                                                      << QStringList{"1 0"};
    QTest::newRow("clicking model: click") << "Orvane[Q51S]" << "click 5" << QStringList{"5 2"};
    QTest::newRow("clicking model: press") << "Orvane[Q51S]" << "press 5" << QStringList{"5 2"};
    QTest::newRow("clicking model: release") << "Orvane[Q51S]" << "release 5" << QStringList();
    QTest::newRow("raw knob code in hex") << "Hesk-YV7" << "raw 0x91 1" << QStringList{"145 1"};
    QTest::newRow("raw, any state") << "Orvane[Q51S]" << "raw 65535 7" << QStringList{"65535 7"};
}

void TestVirtualKeypad::keyEventsFollowTheModel()
{
    QFETCH(QString, model);
    QFETCH(QString, command);
    QFETCH(QStringList, events);
    // Quits the keypad that init started and starts one with the row's model. Passing 0x0100 and
    // 0x1000 keeps the socket name that init computed.
    QCOMPARE(control("quit"), QString("ok"));
    QVERIFY(m_keypad->waitForFinished(kWaitMs));
    QVERIFY(startKeypad({"--model", model, "--vid", "0x0100", "--pid", "0x1000"}));
    Host host;
    QVERIFY(host.connectTo(m_socketPath));
    QTRY_COMPARE_WITH_TIMEOUT(control("status"), QString("connected"), kWaitMs);

    QCOMPARE(control(command), QString("ok"));
    // Sent right after the command as an end marker. The loop stops at the marker, so an empty
    // expected list (a release on the clicking model) passes without waiting out a timeout. If the
    // marker never comes, next returns code 0 after kWaitMs and ends the loop.
    QCOMPARE(control("raw 999 9"), QString("ok")); // marks the end
    QStringList received;
    for (Message event = host.next(); event.code == OVDeviceProtocol::KeyEvent
                                      && !(event.argA == 999 && event.argB == 9);
         event = host.next())
        received.append(QStringLiteral("%1 %2").arg(event.argA).arg(event.argB));
    QCOMPARE(received, events);
}

void TestVirtualKeypad::dropsHostOnGarbageAndServesTheNext()
{
    Host first;
    QVERIFY(first.connectTo(m_socketPath));
    QVERIFY(first.sync());
    // One whole report of 0xAB bytes, which does not decode as a message. The keypad must drop
    // this host but keep running.
    first.sendRaw(QByteArray(kReportSize, char(0xAB)));
    QVERIFY(first.waitForClose());
    QCOMPARE(m_keypad->state(), QProcess::Running);
    QTRY_COMPARE_WITH_TIMEOUT(control("status"), QString("disconnected"), kWaitMs);

    Host second;
    QVERIFY(second.connectTo(m_socketPath));
    QVERIFY(second.sync());
    // One host at a time: a third is turned away, the second keeps working.
    Host third;
    // The result is not checked: the keypad may accept the connection and then close it at once.
    third.connectTo(m_socketPath);
    QVERIFY(third.waitForClose());
    QVERIFY(second.sync());
}

void TestVirtualKeypad::killClosesHostSocket()
{
    Host host;
    QVERIFY(host.connectTo(m_socketPath));
    QVERIFY(host.sync());
    // A kill leaves the socket file behind, and the restarted keypad must still serve at the same
    // path.
    m_keypad->kill();
    QVERIFY(host.waitForClose());
    QVERIFY(m_keypad->waitForFinished(kWaitMs));

    // A keypad started again takes over the stale socket file.
    QVERIFY(startKeypad());
    Host next;
    QVERIFY(next.connectTo(m_socketPath));
    QVERIFY(next.sync());
}

void TestVirtualKeypad::stopRemovesSockets_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("quit command") << "quit";
    QTest::newRow("SIGTERM") << "SIGTERM";
    QTest::newRow("SIGINT") << "SIGINT";
}

void TestVirtualKeypad::stopRemovesSockets()
{
    QFETCH(QString, how);
    Host host;
    QVERIFY(host.connectTo(m_socketPath));
    QVERIFY(host.sync());
    QVERIFY(QFileInfo::exists(m_socketPath));
    const QFileInfo folder(QFileInfo(m_socketPath).path());
    // The socket folder must give no read, write or search right to group or others.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QVERIFY(!(folder.permissions() & others));

    // Each of the three ways must end with exit code 0 and a normal exit, close the host's socket,
    // and remove both socket files.
    if (how == "quit")
        QCOMPARE(control("quit"), QString("ok"));
    else
        ::kill(pid_t(m_keypad->processId()), how == "SIGTERM" ? SIGTERM : SIGINT);
    QVERIFY(m_keypad->waitForFinished(kWaitMs));
    QCOMPARE(m_keypad->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_keypad->exitCode(), 0);
    QVERIFY(host.waitForClose());
    QVERIFY(!QFileInfo::exists(m_socketPath));
    QVERIFY(!QFileInfo::exists(m_controlPath));
}

// docs/device-protocol.md, "Unknown codes and values out of range": each
// is ignored, logged with its payload size, and the host stays connected.
void TestVirtualKeypad::oddCommandsAreIgnoredAsDocumented_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("argA");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("logLine");
    // Logged as "code argA argB payloadSize"; an unknown code is written in hex, so 0x55 with argA
    // 1 and 3 bytes gives "0x55 1 0 3". After BRIGHTNESS 150 the queried value is 100, and after
    // MODE 7 it is 50. KEY_IMAGE at location 0 or 16, both outside 1 to 15, leaves no image shown.
    QTest::newRow("unknown code") << 0x55 << 1 << QByteArray("abc") << "images" << "" << "0x55 1 0 3";
    QTest::newRow("BRIGHTNESS 150") << int(OVDeviceProtocol::Brightness) << 150 << QByteArray() << "brightness"
                                    << "100" << "BRIGHTNESS 150 0 0";
    QTest::newRow("MODE 7") << int(OVDeviceProtocol::Mode) << 7 << QByteArray() << "mode" << "50" << "MODE 7 0 0";
    // The same seed gives the same bytes as the payload the test sends, so the size in the
    // expected log line matches.
    const QByteArray jpeg = noisyJpeg(3);
    const QString imageLine = QString(" 0 %1").arg(jpeg.size());
    QTest::newRow("KEY_IMAGE 0") << int(OVDeviceProtocol::KeyImage) << 0 << jpeg << "images" << ""
                                 << "KEY_IMAGE 0" + imageLine;
    QTest::newRow("KEY_IMAGE 16") << int(OVDeviceProtocol::KeyImage) << 16 << jpeg << "images" << ""
                                  << "KEY_IMAGE 16" + imageLine;
}

void TestVirtualKeypad::oddCommandsAreIgnoredAsDocumented()
{
    QFETCH(int, code);
    QFETCH(int, argA);
    QFETCH(QByteArray, payload);
    QFETCH(QString, query);
    QFETCH(QString, reply);
    QFETCH(QString, logLine);
    Host host;
    QVERIFY(host.connectTo(m_socketPath));
    host.send(Message{quint8(code), quint16(argA), 0, payload});
    // FINISH follows, so an image that had been wrongly staged would now be shown and caught by
    // the images query.
    host.send(Message{OVDeviceProtocol::Finish, 0, 0, {}});
    QVERIFY(host.sync()); // still connected, later commands handled
    QCOMPARE(control(query), reply);
    const QStringList log = commandLog();
    // The log ends with the odd command, then FINISH, then the sync's GET_INFO, so the odd command
    // is the third entry from the end. value returns an empty string for a short log, which fails
    // the compare instead of reading out of range.
    QCOMPARE(log.value(log.size() - 3), logLine);
    QCOMPARE(control("status"), QString("connected"));
}

void TestVirtualKeypad::controlRepliesAsDocumented_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
    // Locations outside 1 to 15 get the same error for image, press and click, and a key with no
    // image answers with an empty reply. Raw arguments must be unsigned 16-bit numbers, so 65536
    // and -1 are refused, and raw with one argument counts as an unknown command.
    QTest::newRow("image 99") << "image 99" << "error no key at location 99";
    QTest::newRow("press 99") << "press 99" << "error no key at location 99";
    QTest::newRow("image 0") << "image 0" << "error no key at location 0";
    QTest::newRow("click 16") << "click 16" << "error no key at location 16";
    QTest::newRow("image 15, blank") << "image 15" << "";
    QTest::newRow("not a number") << "image x" << "error not a location: x";
    QTest::newRow("press without host") << "press 1" << "error no host connected";
    QTest::newRow("raw without host") << "raw 0x30 1" << "error no host connected";
    QTest::newRow("raw, code not a number") << "raw x 1" << "error not a 16-bit number: x";
    QTest::newRow("raw, state too large") << "raw 1 65536" << "error not a 16-bit number: 65536";
    QTest::newRow("raw, negative") << "raw -1 1" << "error not a 16-bit number: -1";
    QTest::newRow("raw without state") << "raw 1" << "error unknown command";
    QTest::newRow("unknown command") << "shine 1" << "error unknown command";
}

void TestVirtualKeypad::controlRepliesAsDocumented()
{
    QFETCH(QString, command);
    QFETCH(QString, reply);
    // No host is connected in this test, so press and raw get the no-host error.
    QCOMPARE(control(command), reply);
}

void TestVirtualKeypad::optionsAreCheckedAsDocumented_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output"); // on stderr when refused, else on stdout
    QTest::addColumn<bool>("refused");
    // A refused run exits with code 1 and writes its message to stderr; an accepted run prints a
    // line to stdout. 256 is the decimal form of 0x0100, so decimal ids work too. The serial
    // becomes part of the socket file name, as init shows.
    QTest::newRow("ids of no model") << QStringList{"--vid", "0x1234", "--pid", "0x5678"}
                                     << "no model has this USB id; give --model" << true;
    QTest::newRow("ids of a known model") << QStringList{"--vid", "256", "--pid", "0x1000"}
                                          << "TamblinDidaVur on" << false;
    QTest::newRow("vid alone") << QStringList{"--vid", "0x0100"} << "give --vid and --pid together" << true;
    QTest::newRow("unknown model") << QStringList{"--model", "NoSuch", "--vid", "1", "--pid", "2"}
                                   << "no model NoSuch" << true;
    QTest::newRow("other model without ids") << QStringList{"--model", "Hesk-YV7"}
                                             << "give --vid and --pid for the model Hesk-YV7" << true;
    QTest::newRow("lamp accessory") << QStringList{"--lamp"} << "lamp-control accessory on" << false;
    QTest::newRow("lamp with ids") << QStringList{"--lamp", "--vid", "1", "--pid", "2"}
                                   << "--lamp takes no --model, --vid or --pid" << true;
    QTest::newRow("serial with a slash") << QStringList{"--serial", "a/b"} << "a serial has 1 to 64" << true;
}

void TestVirtualKeypad::optionsAreCheckedAsDocumented()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(bool, refused);
    QProcess keypad;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Shares the runtime folder of init's keypad but uses the serial VKOPT1, so the socket names
    // do not clash.
    environment.insert("XDG_RUNTIME_DIR", m_runtime->path());
    keypad.setProcessEnvironment(environment);
    keypad.start(QCoreApplication::applicationDirPath() + "/VirtualKeypad",
                 QStringList{"--headless", "--serial", "VKOPT1"} + arguments);
    if (refused) {
        QVERIFY(keypad.waitForFinished(kWaitMs));
        QCOMPARE(keypad.exitCode(), 1);
        QVERIFY2(keypad.readAllStandardError().contains(output.toUtf8()), qPrintable(output));
        return;
    }
    QByteArray printed;
    // Output is added up across polls, because each readAllStandardOutput call removes what it
    // returns and the line may arrive in pieces.
    QTRY_VERIFY_WITH_TIMEOUT((printed += keypad.readAllStandardOutput()).contains(output.toUtf8()), kWaitMs);
    // Ends the accepted run here; init's own keypad is stopped by cleanup.
    keypad.terminate();
    QVERIFY(keypad.waitForFinished(kWaitMs));
}

QTEST_GUILESS_MAIN(TestVirtualKeypad)
#include "tst_virtualkeypad.moc"
