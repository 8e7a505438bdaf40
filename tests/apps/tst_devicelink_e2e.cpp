// The device link end to end: OVDevice and OVDeviceWatcher in this process,
// the real VirtualKeypad program on the other end of the socket.

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QLinearGradient>
#include <QList>
#include <QLocalSocket>
#include <QPainter>
#include <QProcess>
#include <QRectF>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariant>

#include <csignal>
#include <memory>

#include "keypadcontrol.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/device/ovdevicewatcher.h"
#include "OVCommon/src/utilities.h"

namespace {

constexpr int kVid = 256;
constexpr int kPid = 4096;
constexpr int kWaitMs = 5000;
constexpr int kKeyCount = 15;
constexpr int kByteBudget = 9000;
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kSerial = QStringLiteral("VKE2E01");

// A key as a user makes one: a tile whose colour and title depend on `seed`,
// encoded the way the application encodes key images.
QByteArray keyJpeg(int seed)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 100, 100);
    background.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 200, 220));
    background.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 180, 120));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(4, 4, 92, 92), 14, 14);
    QFont font;
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, 100, 100), Qt::AlignCenter, QString::number(seed));
    painter.end();
    return Utilities::getImageByteArrayData(kModel, image, kByteBudget);
}

ImageStruct keyImageRecord(int location, const QByteArray &jpeg)
{
    ImageStruct record;
    record.type = ImageStruct::KeyImage;
    record.location = location;
    record.data = jpeg;
    return record;
}

int environmentCount(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Voluntary context switches of each thread of a process, by thread id: a
// thread that sleeps until its descriptor speaks has none. Preemptions are
// left out: a busy machine preempts a thread that woke once several times.
QHash<QString, qint64> contextSwitches(qint64 pid)
{
    QHash<QString, qint64> switches;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &thread : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + "/" + thread + "/status");
        if (!status.open(QIODevice::ReadOnly))
            continue;
        qint64 count = 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                count += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
        switches.insert(thread, count);
    }
    return switches;
}

// User and system CPU time of a process, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // utime and stime are fields 14 and 15; the command name may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

// Ids of the threads of a process.
QSet<QString> threadIds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// Time the given threads of a process have spent on a CPU, in nanoseconds.
// Exact, unlike clock ticks: a thread that does not run adds nothing, however
// busy the machine, and one that runs at all adds something.
qint64 runTimeNs(qint64 pid, const QSet<QString> &threads)
{
    qint64 total = 0;
    for (const QString &thread : threads) {
        QFile schedstat(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(thread));
        if (schedstat.open(QIODevice::ReadOnly))
            total += schedstat.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

// "thread: n" for each thread that switched during the window.
QString wakeUps(const QHash<QString, qint64> &before, const QHash<QString, qint64> &after, qint64 *total)
{
    QStringList lines;
    *total = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const qint64 delta = it.value() - before.value(it.key());
        *total += delta;
        if (delta > 0)
            lines.append(QStringLiteral("%1: %2").arg(it.key()).arg(delta));
    }
    return lines.join(", ");
}

// True once a short window passes in which the keypad does not wake up;
// tries a few windows.
bool keypadSettles(qint64 pid)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QHash<QString, qint64> before = contextSwitches(pid);
        const qint64 cpuBefore = cpuTicks(pid);
        QEventLoop window;
        QTimer::singleShot(200, &window, &QEventLoop::quit);
        window.exec();
        qint64 woken = 0;
        wakeUps(before, contextSwitches(pid), &woken);
        if (woken == 0 && cpuTicks(pid) == cpuBefore)
            return true;
    }
    return false;
}

// Whether the kernel has actually stopped the process (state T).
bool isStopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state follows the command name in parentheses.
    const int close = int(line.lastIndexOf(')'));
    return close > 0 && line.mid(close + 2, 1) == "T";
}

} // namespace

class TestDeviceLinkE2E : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void arrivesAndIsListed();
    void pageShowsExactlyTheSentImages();
    void clearAllDataDropsWhatIsQueued();
    void keyPressArrivesAsKeyEvent_data();
    void keyPressArrivesAsKeyEvent();
    void keypadGoingAwayClosesTheDevice_data();
    void keypadGoingAwayClosesTheDevice();
    void killedKeypadStartedAgainIsSeenEveryTime_data();
    void killedKeypadStartedAgainIsSeenEveryTime();
    void idleLinkDoesNotWakeUp();
    void secondHostIsTurnedAway();
    void hostThatLeftIsNotInTheWay();

private:
    bool startKeypad();
    QString control(const QString &command);
    QStringList commandLog();
    QByteArray shownImage(int location);

    QTemporaryDir m_runtime;
    QString m_socketPath;
    std::unique_ptr<OVDeviceWatcher> m_watcher;
    std::unique_ptr<QSignalSpy> m_arrived;
    std::unique_ptr<QSignalSpy> m_removed;
    std::unique_ptr<QProcess> m_keypad;
    std::unique_ptr<QLocalSocket> m_control;
    std::unique_ptr<OVDevice> m_device;
    // The threads that opening m_device started, by id.
    QSet<QString> m_linkThreads;
};

void TestDeviceLinkE2E::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // The keypad and this process must agree on the socket folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/VirtualKeypad"));
    m_socketPath = m_runtime.path() + "/orvane-keypads/0100_1000_" + kSerial + ".sock";
}

// Every test starts with a fresh keypad, seen arriving, and the device open.
void TestDeviceLinkE2E::init()
{
    m_watcher = std::make_unique<OVDeviceWatcher>();
    m_arrived = std::make_unique<QSignalSpy>(m_watcher.get(), &OVDeviceWatcher::sigDeviceArrived);
    m_removed = std::make_unique<QSignalSpy>(m_watcher.get(), &OVDeviceWatcher::sigDeviceRemoved);
    QVERIFY(startKeypad());
    QTRY_COMPARE_WITH_TIMEOUT(m_arrived->size(), 1, kWaitMs);
    QCOMPARE(m_arrived->first(), QVariantList({kVid, kPid, kSerial}));

    m_device = std::make_unique<OVDevice>(nullptr, nullptr);
    QString model = kModel;
    int packetSize = 0;
    int packetSizePlusOne = 0;
    QVERIFY(Utilities::getDevicePacketSize(model, packetSize, packetSizePlusOne));
    m_device->setPacketSize(packetSize);
    QSignalSpy started(m_device.get(), &OVDevice::sigWriteThreadHasStarted);
    const qint64 self = QCoreApplication::applicationPid();
    const QSet<QString> threadsBefore = threadIds(self);
    QVERIFY(m_device->openHidDevice(kVid, kPid, QString(), -1, -1));
    m_linkThreads = threadIds(self) - threadsBefore;
    QVERIFY(started.wait(kWaitMs));
    // The keypad has handled the opening GET_INFO: the link works both ways.
    QTRY_COMPARE_WITH_TIMEOUT(commandLog().first(), QString("GET_INFO 0 0 0"), kWaitMs);
    QCOMPARE(control("status"), QString("connected"));
}

void TestDeviceLinkE2E::cleanup()
{
    m_device.reset();
    m_control.reset();
    if (m_keypad && m_keypad->state() != QProcess::NotRunning) {
        m_keypad->terminate();
        if (!m_keypad->waitForFinished(kWaitMs))
            m_keypad->kill();
        m_keypad->waitForFinished(kWaitMs);
    }
    m_keypad.reset();
    m_arrived.reset();
    m_removed.reset();
    m_watcher.reset();
    // A killed keypad leaves its socket files behind.
    QFile::remove(m_socketPath);
    QFile::remove(m_socketPath + ".ctl");
}

bool TestDeviceLinkE2E::startKeypad()
{
    m_keypad = std::make_unique<QProcess>();
    if (!KeypadControl::start(*m_keypad, m_runtime.path(), kModel, kSerial, kWaitMs))
        return false;
    // The control socket is made last: once it answers, the keypad is ready.
    m_control = std::make_unique<QLocalSocket>();
    return KeypadControl::connect(*m_control, m_socketPath + ".ctl", kWaitMs);
}

QString TestDeviceLinkE2E::control(const QString &command)
{
    return KeypadControl::command(*m_control, command, kWaitMs);
}

QStringList TestDeviceLinkE2E::commandLog()
{
    return KeypadControl::commandLog(*m_control, kWaitMs);
}

QByteArray TestDeviceLinkE2E::shownImage(int location)
{
    return QByteArray::fromBase64(control(QString("image %1").arg(location)).toLatin1());
}

void TestDeviceLinkE2E::arrivesAndIsListed()
{
    const QJsonObject expected{{"VID", kVid}, {"PID", kPid}, {"SerialNumber", kSerial}};
    QVERIFY(OVDevice::getAllConnectedDevices().contains(expected));
    QVERIFY(m_device->isHidDeviceOpen());
    QCOMPARE(m_device->getSerialNumber(), kSerial);
    QCOMPARE(m_device->packetSize(), 512);
}

void TestDeviceLinkE2E::pageShowsExactlyTheSentImages()
{
    QHash<int, QByteArray> sent;
    m_device->addClearAllCommand();
    for (int location = 1; location <= kKeyCount; ++location) {
        sent.insert(location, keyJpeg(location));
        QVERIFY(sent[location].startsWith("\xFF\xD8"));
        m_device->appendSendData(keyImageRecord(location, sent[location]), false);
    }
    m_device->addFinishCommand();

    QTRY_COMPARE_WITH_TIMEOUT(control("images"), QString("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"), kWaitMs);
    QCOMPARE(QSet<QByteArray>(sent.cbegin(), sent.cend()).size(), kKeyCount);
    for (int location = 1; location <= kKeyCount; ++location)
        QCOMPARE(shownImage(location), sent[location]);

    m_device->addClearCommand(7);
    QTRY_COMPARE_WITH_TIMEOUT(control("images"), QString("1 2 3 4 5 6 8 9 10 11 12 13 14 15"), kWaitMs);
    QCOMPARE(shownImage(7), QByteArray());
    QCOMPARE(shownImage(8), sent[8]);
    QVERIFY(m_device->isHidDeviceOpen());
}

// The keypad is stopped (SIGSTOP) so that the socket fills up and the write
// thread blocks with most of the images still queued; clearAllData() then
// has something to drop no matter how fast the machine is.
void TestDeviceLinkE2E::clearAllDataDropsWhatIsQueued()
{
    const int rounds = 10; // 150 images, far more than the socket holds
    QList<QByteArray> queued;
    for (int i = 0; i < rounds * kKeyCount; ++i)
        queued.append(keyJpeg(100 + i));
    const int logBefore = int(commandLog().size());

    QVERIFY(::kill(pid_t(m_keypad->processId()), SIGSTOP) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(isStopped(m_keypad->processId()), kWaitMs);
    for (int i = 0; i < queued.size(); ++i)
        m_device->appendSendData(keyImageRecord(i % kKeyCount + 1, queued.at(i)), false);
    m_device->clearAllData();
    m_device->addFinishCommand();
    QVERIFY(::kill(pid_t(m_keypad->processId()), SIGCONT) == 0);

    QTRY_COMPARE_WITH_TIMEOUT(commandLog().last(), QString("FINISH 0 0 0"), kWaitMs);
    const QStringList log = commandLog().mid(logBefore);
    const int sent = int(log.size()) - 1;
    QVERIFY2(sent < queued.size(), "clearAllData dropped nothing");
    // What went out is a prefix of the queue, every image whole.
    for (int i = 0; i < sent; ++i)
        QCOMPARE(log.at(i), QString("KEY_IMAGE %1 0 %2").arg(i % kKeyCount + 1).arg(queued.at(i).size()));
    // Each key shows the last of its images that went out, if any did.
    for (int location = 1; location <= kKeyCount; ++location) {
        QByteArray expected;
        for (int i = location - 1; i < sent; i += kKeyCount)
            expected = queued.at(i);
        QCOMPARE(shownImage(location), expected);
    }
    QVERIFY(shownImage(kKeyCount) != queued.last());
    QVERIFY(m_device->isHidDeviceOpen());
    QCOMPARE(control("status"), QString("connected"));
}

void TestDeviceLinkE2E::keyPressArrivesAsKeyEvent_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<bool>("asClick");
    QTest::newRow("top left, click") << 11 << true;
    QTest::newRow("top left, press then release") << 11 << false;
    QTest::newRow("bottom right, click") << 5 << true;
}

void TestDeviceLinkE2E::keyPressArrivesAsKeyEvent()
{
    QFETCH(int, location);
    QFETCH(bool, asClick);
    QSignalSpy keys(m_device.get(), &OVDevice::sigHandleKeyEvents);
    if (asClick) {
        QCOMPARE(control(QString("click %1").arg(location)), QString("ok"));
    } else {
        QCOMPARE(control(QString("press %1").arg(location)), QString("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(keys.size(), 1, kWaitMs);
        QCOMPARE(control(QString("release %1").arg(location)), QString("ok"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(keys.size(), 2, kWaitMs);
    const int code = keys.at(0).at(0).toInt();
    QCOMPARE(Utilities::mapToSoftwareLocation(kModel, code), location);
    QCOMPARE(keys.at(0), QVariantList({code, 1}));
    QCOMPARE(keys.at(1), QVariantList({code, 0}));
}

void TestDeviceLinkE2E::keypadGoingAwayClosesTheDevice_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("terminated") << int(SIGTERM);
    QTest::newRow("killed") << int(SIGKILL);
}

void TestDeviceLinkE2E::keypadGoingAwayClosesTheDevice()
{
    QFETCH(int, signal);
    QSignalSpy closed(m_device.get(), &OVDevice::sigClosedHidDeviceConnection);
    QVERIFY(::kill(pid_t(m_keypad->processId()), signal) == 0);
    QVERIFY(closed.wait(1000));
    QVERIFY(!m_device->isHidDeviceOpen());
    QTRY_COMPARE_WITH_TIMEOUT(m_keypad->state(), QProcess::NotRunning, kWaitMs);

    const QVariantList gone{kVid, kPid, kSerial};
    const QJsonObject listed{{"VID", kVid}, {"PID", kPid}, {"SerialNumber", kSerial}};
    QTRY_COMPARE_WITH_TIMEOUT(m_removed->size(), 1, 1000);
    if (m_removed->size() == 1)
        QCOMPARE(m_removed->first(), gone);
    QVERIFY(!OVDevice::getAllConnectedDevices().contains(listed));
    QCoreApplication::processEvents();
    QCOMPARE(closed.size(), 1);
}

// A keypad killed and started again at once, as often as
// ORVANE_TEST_RESTARTS says (default 100): each death is a removal, each
// start an arrival. With the device open, its link's death makes the
// watcher look at once, and the device opened again on each arrival, as
// the application does, serves a page after the last start. Without one,
// the watcher tells the new keypad from the old by its socket alone.
void TestDeviceLinkE2E::killedKeypadStartedAgainIsSeenEveryTime_data()
{
    QTest::addColumn<bool>("deviceOpen");
    QTest::newRow("device open") << true;
    QTest::newRow("watcher only") << false;
}

void TestDeviceLinkE2E::killedKeypadStartedAgainIsSeenEveryTime()
{
    QFETCH(bool, deviceOpen);
    const int restarts = environmentCount("ORVANE_TEST_RESTARTS", 100);
    std::unique_ptr<QSignalSpy> closed;
    if (deviceOpen) {
        closed = std::make_unique<QSignalSpy>(m_device.get(), &OVDevice::sigClosedHidDeviceConnection);
        connect(m_watcher.get(), &OVDeviceWatcher::sigDeviceArrived, m_device.get(),
                [this](int vid, int pid, const QString &serial) { m_device->openHidDevice(vid, pid, serial, -1, -1); });
    } else {
        m_device.reset();
    }
    for (int round = 1; round <= restarts; ++round) {
        QVERIFY(::kill(pid_t(m_keypad->processId()), SIGKILL) == 0);
        QVERIFY(m_keypad->waitForFinished(kWaitMs));
        QVERIFY(startKeypad());
        QTRY_COMPARE_WITH_TIMEOUT(m_arrived->size(), 1 + round, kWaitMs);
        QCOMPARE(m_removed->size(), round);
        QCOMPARE(m_removed->last(), QVariantList({kVid, kPid, kSerial}));
        QCOMPARE(m_arrived->last(), QVariantList({kVid, kPid, kSerial}));
        if (deviceOpen) {
            QTRY_COMPARE_WITH_TIMEOUT(control("status"), QString("connected"), kWaitMs);
            QVERIFY(m_device->isHidDeviceOpen());
        }
    }
    if (!deviceOpen)
        return;
    QCOMPARE(closed->size(), restarts);

    m_device->addClearAllCommand();
    for (int location = 1; location <= kKeyCount; ++location)
        m_device->appendSendData(keyImageRecord(location, keyJpeg(location)), false);
    m_device->addFinishCommand();
    QTRY_COMPARE_WITH_TIMEOUT(control("images"), QString("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"), kWaitMs);
    QCOMPARE(shownImage(kKeyCount), keyJpeg(kKeyCount));
}

// An open device, a watcher and the keypad, all idle, for
// ORVANE_TEST_IDLE_SECONDS (default 3): no thread of either process wakes
// up, and neither the keypad nor the link's threads use CPU time. This
// process wakes once, for the timer that ends the window; the clock ticks
// charged to it as a whole are not asked, as on a busy machine that one wake
// can be charged a tick or two.
void TestDeviceLinkE2E::idleLinkDoesNotWakeUp()
{
    const int seconds = environmentCount("ORVANE_TEST_IDLE_SECONDS", 3);
    const qint64 keypad = m_keypad->processId();
    const qint64 self = QCoreApplication::applicationPid();
    QVERIFY(!m_linkThreads.isEmpty());
    QCOMPARE(control("status"), QString("connected"));
    // The keypad may still be finishing the reply on a busy machine: the
    // window starts once it has been quiet for a moment.
    QVERIFY(keypadSettles(keypad));

    const QHash<QString, qint64> keypadBefore = contextSwitches(keypad);
    const QHash<QString, qint64> selfBefore = contextSwitches(self);
    const qint64 keypadCpuBefore = cpuTicks(keypad);
    const qint64 linkRunBefore = runTimeNs(self, m_linkThreads);
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const qint64 linkRunNs = runTimeNs(self, m_linkThreads) - linkRunBefore;
    const QHash<QString, qint64> selfAfter = contextSwitches(self);
    const qint64 keypadCpu = cpuTicks(keypad) - keypadCpuBefore;
    const QHash<QString, qint64> keypadAfter = contextSwitches(keypad);

    qint64 keypadWakeUps = 0;
    qint64 selfWakeUps = 0;
    const QString keypadThreads = wakeUps(keypadBefore, keypadAfter, &keypadWakeUps);
    const QString selfThreads = wakeUps(selfBefore, selfAfter, &selfWakeUps);
    qInfo("%d s idle: keypad %lld wake-ups, %lld ticks; host %lld wake-ups (%s), link threads %lld ns", seconds,
          keypadWakeUps, keypadCpu, selfWakeUps, qPrintable(selfThreads), linkRunNs);
    QVERIFY2(keypadWakeUps == 0, qPrintable(keypadThreads));
    QVERIFY2(selfWakeUps <= 2, qPrintable(selfThreads));
    QCOMPARE(keypadCpu, 0);
    QCOMPARE(linkRunNs, 0);
    QCOMPARE(control("status"), QString("connected"));
    QVERIFY(m_device->isHidDeviceOpen());
}

// One host at a time: a second one is let in and closed at once, and the
// first keeps its link.
void TestDeviceLinkE2E::secondHostIsTurnedAway()
{
    OVDevice second(nullptr, nullptr);
    QSignalSpy closed(&second, &OVDevice::sigClosedHidDeviceConnection);
    QVERIFY(second.openHidDevice(kVid, kPid, kSerial, -1, -1));
    QVERIFY(closed.wait(kWaitMs));
    QVERIFY(!second.isHidDeviceOpen());

    QSignalSpy keys(m_device.get(), &OVDevice::sigHandleKeyEvents);
    QCOMPARE(control("click 8"), QString("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(keys.size(), 2, kWaitMs);
    QVERIFY(m_device->isHidDeviceOpen());
}

// A host that closed its end before the next one connects has let go of the
// keypad, even when the keypad reads the hang-up and the newcomer together
// (as after a sleep, when the same program closes and opens again at once).
void TestDeviceLinkE2E::hostThatLeftIsNotInTheWay()
{
    const auto keypadPid = pid_t(m_keypad->processId());
    QCOMPARE(::kill(keypadPid, SIGSTOP), 0);
    m_device->closeHidDevice();
    OVDevice next(nullptr, nullptr);
    next.setPacketSize(m_device->packetSize());
    QSignalSpy closed(&next, &OVDevice::sigClosedHidDeviceConnection);
    const bool opened = next.openHidDevice(kVid, kPid, kSerial, -1, -1);
    QCOMPARE(::kill(keypadPid, SIGCONT), 0);
    QVERIFY(opened);
    // Its opening GET_INFO read shows the keypad took the newcomer; a click
    // handled before that would go to the old host, or to none.
    QTRY_COMPARE_WITH_TIMEOUT(commandLog().count(QStringLiteral("GET_INFO 0 0 0")), 2, kWaitMs);

    QSignalSpy keys(&next, &OVDevice::sigHandleKeyEvents);
    QCOMPARE(control("click 8"), QString("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(keys.size(), 2, kWaitMs);
    QVERIFY(next.isHidDeviceOpen());
    QVERIFY(closed.isEmpty());
}

QTEST_MAIN(TestDeviceLinkE2E)
#include "tst_devicelink_e2e.moc"
