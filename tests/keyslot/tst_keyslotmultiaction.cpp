// A key's multi-action on its worker thread: the delays between items, a
// stop or the slot's end in the middle of a wait, the key events written to
// the real test plugin (testplugin/main.cpp), sound and text steps, and the
// device items on an open virtual keypad.
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <memory>

#include "keypadcontrol.h"
#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovmultiactionrun.h"
#include "ovlibrary/device/ovdevice.h"
#include "testpluginhost.h"
#include "testpluginrun.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using namespace KeySlotFixture;

namespace {

// The test plugin's action, which the keyDown and keyUp events of plugin items reach.
const QString kAction = QStringLiteral("com.example.multi.action");
// Declared in the manifest with SupportedInMultiActions false, to show how such an item is still
// sent.
const QString kUnsupported = QStringLiteral("com.example.multi.unsupported");
const QString kRoutine = QStringLiteral("com.nevric.orvane.multiactions.routine");
// The chat message item, whose signal ItemLog times.
const QString kChat = QStringLiteral("com.nevric.orvane.youtube.chatmessage");
const QString kDelay = QStringLiteral("com.nevric.orvane.multiactions.delay");
// Timeout in milliseconds for every wait on a peer or on a run.
constexpr int kWait = 10000;
// Stopping ends a wait at once; a second is far beyond that even under load.
constexpr qint64 kPrompt = 1000;

// The manifest holds the normal action plus one that declares itself unsupported in multi-actions.
QJsonObject pluginManifest()
{
    return QJsonObject{
        {"Name", "multi"},
        {"Version", "1.0"},
        {"CodePath", "testplugin"},
        {"Actions", QJsonArray{QJsonObject{{"UUID", kAction}},
                               QJsonObject{{"UUID", kUnsupported},
                                           {"SupportedInMultiActions", false}}}},
    };
}

// The Delay1 and Delay2 of an item, in milliseconds as the timing checks use them.
QJsonObject delays(int delay1, int delay2)
{
    return QJsonObject{{"Delay1", delay1}, {"Delay2", delay2}};
}

// An item that tells its receivers `message`: its time is easy to see.
QJsonObject chatItem(const QString &message, int delay1 = 1, int delay2 = 1)
{
    return QJsonObject{{"UUID", kChat},
                       {"Settings", QJsonObject{{"chatmessage", message}}},
                       {"MultiActionDelays", delays(delay1, delay2)}};
}

QJsonObject delayItem(int delay)
{
    // The item delays do not apply to a delay item.
    return QJsonObject{{"UUID", kDelay},
                       {"Settings", QJsonObject{{"delay", delay}}},
                       {"MultiActionDelays", delays(3000, 3000)}};
}

// A routine action with a fixed id whose Actions are the given items, run in their order.
ActionData routine(const QJsonArray &items)
{
    ActionData action = pluginAction(kRoutine, "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    action.Actions = items;
    return action;
}

// The chat messages of a slot's items with the time each was sent, taken
// on the worker thread as it emits.
class ItemLog
{
public:
    // A functor connected without a context object runs in the emitting thread, here the worker,
    // so the mutex guards the lists that the test thread reads.
    explicit ItemLog(OVActionCanvasLabel *slot)
    {
        m_clock.start();
        QObject::connect(slot, &OVActionCanvasLabel::sigSendYouTubeChatMessage,
                         [this](const QString &message) {
                             QMutexLocker lock(&m_mutex);
                             m_messages.append(message);
                             // The time is taken as the message is emitted, counted from when the
                             // log was made.
                             m_times.append(m_clock.elapsed());
                         });
    }
    QStringList messages()
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    // Milliseconds between the from-th and the to-th message.
    qint64 gap(int from, int to)
    {
        QMutexLocker lock(&m_mutex);
        return m_times.at(to) - m_times.at(from);
    }

private:
    QMutex m_mutex;
    QElapsedTimer m_clock;
    QStringList m_messages;
    QList<qint64> m_times;
};

// The thread a run's worker function ran on, and how often it ran.
std::atomic<QThread *> g_workerThread{nullptr};
// Reset before each row of workerFunctionRunsTheItems, which expects exactly one run.
std::atomic<int> g_workerRuns{0};

void noteWorker()
{
    g_workerThread = QThread::currentThread();
    ++g_workerRuns;
}

// Counts this process's threads from /proc/self/task, a Linux path; a finished worker brings the
// count back to where it was.
int threadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

// The plugin is started once for all tests; each test begins its own page setup and drains the
// plugin, and cleanup ends the setup and any keypad.
class TestKeySlotMultiAction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void itemsFollowTheirDelays_data();
    void itemsFollowTheirDelays();
    void nothingToRunEndsAtOnce_data();
    void nothingToRunEndsAtOnce();
    void pressDuringADelayStopsTheRun();
    void slotEndsItsWorker_data();
    void slotEndsItsWorker();
    void runnerRunsItsSnapshotAndEndsWithIt();
    void workerFunctionRunsTheItems_data();
    void workerFunctionRunsTheItems();
    void pluginItemsWriteKeyEvents();
    void soundItemsCarryTheirPosition();
    void textStepsPaste_data();
    void textStepsPaste();
    void deviceItemsReachTheKeypad_data();
    void deviceItemsReachTheKeypad();

private:
    // Places a slot, gives it a routine of the items and starts the run, returning at once while
    // the worker goes on.
    std::unique_ptr<OVActionCanvasLabel> runningSlot(const QJsonArray &items);
    // Processes what the worker posted to this thread until it has ended.
    void waitForTheEnd(OVActionCanvasLabel &slot);

    TestPluginHost m_plugin;
    Setup m_setup;
    RunningKeypad m_keypad;
};

void TestKeySlotMultiAction::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    TestSupport::startMessageLog();
    QVERIFY(m_plugin.start(QStringLiteral(OV_TEST_PLUGIN), pluginManifest(), kWait));
}

void TestKeySlotMultiAction::init()
{
    QVERIFY(m_setup.begin());
    m_plugin.received(kAction, kWait); // start from nothing
}

void TestKeySlotMultiAction::cleanup()
{
    m_setup.end();
    m_keypad.stop();
}

std::unique_ptr<OVActionCanvasLabel> TestKeySlotMultiAction::runningSlot(const QJsonArray &items)
{
    auto slot = m_setup.placedSlot();
    slot->setActionData(routine(items));
    slot->startPerformMultiAction();
    return slot;
}

void TestKeySlotMultiAction::waitForTheEnd(OVActionCanvasLabel &slot)
{
    QTRY_VERIFY_WITH_TIMEOUT(!slot.isPerformingMultiAction(), kWait);
    QCoreApplication::processEvents();
}

void TestKeySlotMultiAction::itemsFollowTheirDelays_data()
{
    QTest::addColumn<QJsonArray>("items");
    QTest::addColumn<qint64>("minimumGap"); // from the first message to the last

    // From a to b the wait is a's Delay2 plus b's Delay1, 100 + 1 = 101 ms; b's Delay2 of 5000
    // comes after the last item and must not be waited.
    QTest::newRow("Delay1 then Delay2; the last item's Delay2 is not waited")
        << QJsonArray{chatItem("a", 1, 100), chatItem("b", 1, 5000)} << qint64(101);
    // a's Delay2 of 1, the delay item's 200 and b's Delay1 of 1 make 202, and the delay item's own
    // 3000s are not waited.
    QTest::newRow("a delay item waits its own delay only")
        << QJsonArray{chatItem("a"), delayItem(200), chatItem("b", 1, 5000)} << qint64(202);
    // Both delay items add nothing, leaving a's Delay2 and b's Delay1, 1 + 1 = 2.
    QTest::newRow("a delay of 0 or below waits nothing")
        << QJsonArray{chatItem("a"), delayItem(0), delayItem(-5), chatItem("b", 1, 5000)}
        << qint64(2);
    // Negative delays count as no wait, so only 0 is required as the lower bound.
    QTest::newRow("negative item delays wait nothing")
        << QJsonArray{chatItem("a", -50, -50), chatItem("b", 1, 5000)} << qint64(0);
}

void TestKeySlotMultiAction::itemsFollowTheirDelays()
{
    QFETCH(QJsonArray, items);
    QFETCH(qint64, minimumGap);
    auto slot = m_setup.placedSlot();
    slot->setActionData(routine(items));
    ItemLog log(slot.get());
    QElapsedTimer run;
    run.start();

    slot->startPerformMultiAction();
    // The run is already going when startPerformMultiAction returns.
    QVERIFY(slot->isPerformingMultiAction());
    waitForTheEnd(*slot);

    // Had b's Delay2 been waited, the run would take at least 5000 ms.
    QVERIFY2(run.elapsed() < 5000, "the last item's Delay2 was waited");
    QCOMPARE(log.messages(), (QStringList{"a", "b"}));
    const qint64 gap = log.gap(0, 1);
    // The gap must reach the row's minimum and exceed it by less than kPrompt.
    QVERIFY2(gap >= minimumGap && gap < minimumGap + kPrompt, qPrintable(QString::number(gap)));
}

void TestKeySlotMultiAction::nothingToRunEndsAtOnce_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QJsonArray>("items");
    QTest::newRow("no items") << kRoutine << QJsonArray();
    // A random multi-action holding an item runs none of it and ends as fast as an empty routine.
    QTest::newRow("a random multi-action stays inert")
        << QStringLiteral("com.nevric.orvane.multiactions.random") << QJsonArray{chatItem("x")};
}

void TestKeySlotMultiAction::nothingToRunEndsAtOnce()
{
    QFETCH(QString, uuid);
    QFETCH(QJsonArray, items);
    auto slot = m_setup.placedSlot();
    ActionData action = routine(items);
    action.UUID = uuid;
    slot->setActionData(action);
    ItemLog log(slot.get());

    slot->startPerformMultiAction();
    // The run must end within kPrompt without sending anything.
    QTRY_VERIFY_WITH_TIMEOUT(!slot->isPerformingMultiAction(), int(kPrompt));

    // The next press starts a new run.
    slot->setActionData(routine({chatItem("again")}));
    slot->startPerformMultiAction();
    waitForTheEnd(*slot);
    // The log saw only "again", so neither the empty run nor the inert one emitted a message.
    QCOMPARE(log.messages(), QStringList{"again"});
}

void TestKeySlotMultiAction::pressDuringADelayStopsTheRun()
{
    auto slot = m_setup.placedSlot();
    slot->setActionData(routine({chatItem("first"), delayItem(5000), chatItem("never")}));
    ItemLog log(slot.get());
    // Counted before any run, so a worker left behind would show in the later counts.
    const int threadsBefore = threadCount();
    // Two rounds show that a stopped run leaves the slot ready to start again.
    for (int run = 1; run <= 2; ++run) {
        slot->performActionKeyDown(); // the key's press starts a run ...
        // The run-th message is "first", sent before the 5000 ms delay begins.
        QTRY_COMPARE_WITH_TIMEOUT(log.messages().size(), run, kWait);
        QVERIFY(slot->isPerformingMultiAction());
        QElapsedTimer stopping;
        stopping.start();

        slot->performActionKeyDown(); // ... and the next press, inside the delay, stops it

        // Back within the stop's wait: the worker has ended.
        QVERIFY2(stopping.elapsed() < kPrompt, qPrintable(QString::number(stopping.elapsed())));
        // The stop returns with the run ended, and the worker thread is gone shortly after.
        QVERIFY(!slot->isPerformingMultiAction());
        QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threadsBefore, kWait);
    }
    // Each run began again from the first item.
    QCOMPARE(log.messages(), (QStringList{"first", "first"}));
}

void TestKeySlotMultiAction::slotEndsItsWorker_data()
{
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<bool>("restartFirst");
    // The slot is destroyed in three states: waiting in a run, after a stop, and after a second
    // start while running.
    QTest::newRow("destroyed while waiting") << false << false;
    QTest::newRow("stopped, then destroyed") << true << false;
    QTest::newRow("restarted, then destroyed") << false << true;
}

void TestKeySlotMultiAction::slotEndsItsWorker()
{
    QFETCH(bool, stopFirst);
    QFETCH(bool, restartFirst);
    const int threadsBefore = threadCount();
    auto slot = m_setup.placedSlot();
    // Both long waits keep the run waiting well past the time the test takes.
    slot->setActionData(routine({chatItem("first", 5000, 5000), delayItem(5000)}));
    ItemLog log(slot.get());
    slot->startPerformMultiAction();
    QTRY_COMPARE_WITH_TIMEOUT(log.messages().size(), 1, kWait);
    if (stopFirst)
        slot->stopPerformMultiAction();
    if (restartFirst)
        slot->startPerformMultiAction();
    QElapsedTimer destroying;
    destroying.start();

    // Destroying the slot must end its worker in the middle of the wait within kPrompt, and the
    // thread count must return.
    slot.reset();

    QVERIFY2(destroying.elapsed() < kPrompt, qPrintable(QString::number(destroying.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threadsBefore, kWait);
}

// A runner needs no more of its key than the snapshot: the items are the
// snapshot's, whatever the key holds, and the runner going away ends its
// worker in the middle of a wait.
void TestKeySlotMultiAction::runnerRunsItsSnapshotAndEndsWithIt()
{
    const int threadsBefore = threadCount();
    auto slot = m_setup.placedSlot();
    slot->setActionData(routine({chatItem("the key's own")}));
    ItemLog log(slot.get());
    // A runner of its own, started from a snapshot of the key whose items are then swapped.
    auto runner = std::make_unique<OVMultiActionRun>();
    const QJsonArray items{chatItem("a"), chatItem("b", 5000, 5000), chatItem("never")};

    OVMultiActionSnapshot snapshot = slot->multiActionSnapshot();
    snapshot.items = items;
    runner->start(snapshot);
    // a and b are sent, then b's Delay2 of 5000 keeps the runner waiting, so "never" is not
    // reached.
    QTRY_COMPARE_WITH_TIMEOUT(log.messages(), (QStringList{"a", "b"}), kWait);
    QVERIFY(runner->isRunning());
    // The key itself runs nothing: the run belongs to the runner.
    QVERIFY(!slot->isPerformingMultiAction());
    QElapsedTimer destroying;
    destroying.start();

    runner.reset();

    QVERIFY2(destroying.elapsed() < kPrompt, qPrintable(QString::number(destroying.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threadsBefore, kWait);
    // Ending the runner in the middle of the wait sent nothing more.
    QCOMPARE(log.messages(), (QStringList{"a", "b"}));
}

void TestKeySlotMultiAction::workerFunctionRunsTheItems_data()
{
    QTest::addColumn<int>("worker");
    QTest::addColumn<QStringList>("messages");
    // Row 0 wraps the key's worker function, row 1 the runner's perform, and row 2 does nothing;
    // the row's index picks from the array below.
    QTest::newRow("the key's worker") << 0 << QStringList{"a", "b"};
    QTest::newRow("the runner's own") << 1 << QStringList{"a", "b"};
    QTest::newRow("one that runs nothing") << 2 << QStringList{};
}

// The key's worker function does what the runner's does, on the run's own
// thread; whatever the function does, the run ends when it returns.
void TestKeySlotMultiAction::workerFunctionRunsTheItems()
{
    QFETCH(int, worker);
    QFETCH(QStringList, messages);
    // Each worker notes its thread and counts its run before doing its work, if any.
    const OVMultiActionRun::Worker workers[] = {
        [](OVMultiActionRun::Steps &run) {
            noteWorker();
            OVActionCanvasLabel::multiActionWorker(run);
        },
        [](OVMultiActionRun::Steps &run) {
            noteWorker();
            OVMultiActionRun::perform(run);
        },
        [](OVMultiActionRun::Steps &) { noteWorker(); },
    };
    g_workerThread = nullptr;
    g_workerRuns = 0;
    auto slot = m_setup.placedSlot();
    slot->setActionData(routine({chatItem("a"), chatItem("b")}));
    ItemLog log(slot.get());
    OVMultiActionRun runner;

    // The snapshot carries the key's items a and b, run by the chosen worker.
    runner.start(slot->multiActionSnapshot(), workers[worker]);

    QTRY_VERIFY_WITH_TIMEOUT(!runner.isRunning(), kWait);
    // Waits for the worker thread itself to finish after the run reports its end, so the globals
    // are final.
    runner.waitForWorkers();
    QCOMPARE(log.messages(), messages);
    QCOMPARE(g_workerRuns.load(), 1);
    // The worker ran once, and not on the test's thread.
    QVERIFY(g_workerThread.load() && g_workerThread.load() != QThread::currentThread());
}

void TestKeySlotMultiAction::pluginItemsWriteKeyEvents()
{
    const QString actionId = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QJsonObject settings{{"n", 2}};
    // Three items: a supported plugin action with id, settings and state 1; an action no plugin
    // has; and the unsupported action without an ActionID.
    const QJsonArray items{
        QJsonObject{{"UUID", kAction}, {"ActionID", actionId}, {"Settings", settings},
                    {"State", 1}, {"MultiActionDelays", delays(1, 1)}},
        QJsonObject{{"UUID", "com.example.nobody"}, {"MultiActionDelays", delays(1, 1)}},
        QJsonObject{{"UUID", kUnsupported}, {"MultiActionDelays", delays(1, 1)}},
    };
    auto slot = runningSlot(items);
    waitForTheEnd(*slot);

    // The item with no plugin sends nothing, so the four events are the press and release of the
    // first and third items.
    const QJsonArray messages = m_plugin.received(kAction, kWait).messages;
    QCOMPARE(TestPluginRun::eventsOf(messages), (QStringList{"keyDown", "keyUp", "keyDown", "keyUp"}));
    // The coordinates of the slot the fixture placed, and the device id that Utilities gives for
    // an empty string.
    const QJsonObject coordinates{{"column", 2}, {"row", 1}};
    // The first item's message carries its own ActionID as context, isInMultiAction true, its
    // settings and its state 1, with userDesiredState 0.
    QJsonObject expected{{"action", kAction},
                         {"context", actionId},
                         {"device", Utilities::getDeviceUUID(QString())},
                         {"event", "keyDown"},
                         {"payload", QJsonObject{{"coordinates", coordinates},
                                                 {"isInMultiAction", true},
                                                 {"settings", settings},
                                                 {"state", 1},
                                                 {"userDesiredState", 0}}}};
    QCOMPARE(messages.at(0).toObject(), expected);
    expected.insert("event", "keyUp");
    QCOMPARE(messages.at(1).toObject(), expected);

    // An item without ActionID gets one, saved with the page and kept.
    const QString made =
        savedAction(m_setup.page).value("Actions").toArray().at(2).toObject().value("ActionID")
            .toString();
    QVERIFY2(QRegularExpression("^[a-z0-9]{8}(-[a-z0-9]{4}){3}-[a-z0-9]{12}$").match(made).hasMatch(),
             qPrintable(made));
    // The unsupported item is still sent, under the id made for it, with state 0 and
    // userDesiredState 1.
    const QJsonObject unsupported = messages.at(2).toObject();
    QCOMPARE(unsupported.value("context").toString(), made);
    QCOMPARE(unsupported.value("payload").toObject().value("userDesiredState").toInt(), 1);
    QCOMPARE(unsupported.value("payload").toObject().value("state").toInt(), 0);
    QCOMPARE(messages.at(3).toObject().value("context").toString(), made);
    // The made id is in the slot's multi-action data as well as in the saved page.
    QCOMPARE(slot->getMultiActionData().at(2).toObject().value("ActionID").toString(), made);

    // A second run sends the third item under the same id, so the id is made only once.
    slot->startPerformMultiAction();
    waitForTheEnd(*slot);
    QCOMPARE(m_plugin.received(kAction, kWait).messages.at(2).toObject().value("context").toString(), made);
}

void TestKeySlotMultiAction::soundItemsCarryTheirPosition()
{
    // The temporary folder holds one real file, ding.wav; missing.wav is never written.
    QTemporaryDir sounds;
    const QString sound = TestSupport::writeFileIn(sounds, "ding.wav", "RIFF");
    QVERIFY(!sound.isEmpty());
    auto play = [](const QString &path) {
        return QJsonObject{{"UUID", "com.nevric.orvane.soundboard.playaudio"},
                           {"Settings", QJsonObject{{"path", path}}},
                           {"MultiActionDelays", delays(1, 1)}};
    };
    auto slot = m_setup.placedSlot();
    // The items play a missing file, a folder and the real file, at positions 0, 1 and 2.
    slot->setActionData(routine({play(sounds.filePath("missing.wav")), play(sounds.path()),
                                 play(sound)}));
    QSignalSpy started(slot.get(), &OVActionCanvasLabel::sigStartAudioPlay);
    // Clears the log so only this run's messages are counted.
    TestSupport::clearMessageLog();

    slot->startPerformMultiAction();
    waitForTheEnd(*slot);

    // Each refused item logs its own message once, and only the real file starts playing, reported
    // with the slot and its position 2.
    QCOMPARE(TestSupport::loggedCount(QStringLiteral("The audio file does not exist")), 1);
    QCOMPARE(TestSupport::loggedCount(QStringLiteral("The audio file path is not recognised")), 1);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().at(0).value<OVActionCanvasLabel *>(), slot.get());
    QCOMPARE(started.first().at(1).toInt(), 2);
}

void TestKeySlotMultiAction::textStepsPaste_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("pasted");
    // Each row stores pastedText under a different text or password action, with copy and paste
    // turned on.
    QTest::newRow("text") << "com.nevric.orvane.system.text" << "plain words"
                          << QStringList{"plain words"};
    // A password still in the page (older versions) is typed, then moved.
    QTest::newRow("password kept in the page")
        << "com.nevric.orvane.system.password" << "s3cret" << QStringList{"s3cret"};
    // An empty password stored nowhere leads to no clipboard change at all.
    QTest::newRow("password nowhere: nothing pasted")
        << "com.nevric.orvane.hardware.system.password" << "" << QStringList();
}

void TestKeySlotMultiAction::textStepsPaste()
{
    QFETCH(QString, uuid);
    QFETCH(QString, stored);
    QFETCH(QStringList, pasted);
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A known starting text, so the paste shows up as a change.
    clipboard->setText("before");
    QStringList copied;
    // A pasted password leaves the clipboard again after a while: see it come.
    QMetaObject::Connection watch = connect(clipboard, &QClipboard::dataChanged, this, [&] {
        copied.append(clipboard->text());
    });
    // The step gets a fresh ActionID each time the test runs.
    const QJsonObject step{
        {"UUID", uuid},
        {"ActionID", QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {"Settings", QJsonObject{{"pastedText", stored}, {"useCopyAndPaste", true}}}};
    // Chat items on both sides make the step run between two others.
    auto slot = runningSlot({chatItem("a"), step, chatItem("b")});
    waitForTheEnd(*slot);
    disconnect(watch);
    // Only the first change is compared: the paste itself, whatever a password clears later.
    QCOMPARE(copied.mid(0, 1), pasted);
}

void TestKeySlotMultiAction::deviceItemsReachTheKeypad_data()
{
    QTest::addColumn<bool>("destroyed");
    // The keys held by the hotkey must be released whether the run is stopped or the slot
    // destroyed.
    QTest::newRow("run stopped") << false;
    QTest::newRow("slot destroyed") << true;
}

void TestKeySlotMultiAction::deviceItemsReachTheKeypad()
{
    QFETCH(bool, destroyed);
    // Opens the headless keypad on the device; brightness and keyboard events land in its log.
    QVERIFY(m_keypad.open(*m_setup.device, kModel, QStringLiteral("KEYSLOT01"), kWait));
    const QJsonObject brightness{{"UUID", "com.nevric.orvane.device.brightness"},
                                 {"MultiActionDelays", delays(1, 1)}};
    QJsonObject lower = brightness;
    lower.insert("Settings", QJsonObject{{"actionIdx", 1}});
    QJsonObject raise = brightness;
    raise.insert("Settings", QJsonObject{{"actionIdx", 0}});
    // Control+A typed by the keypad, held for five seconds.
    const QJsonObject hotkey{
        {"UUID", "com.nevric.orvane.system.super.hotkey"},
        {"Settings", QJsonObject{{"KeyCtrl", true}, {"VKeyCode", 0}}},
        {"MultiActionDelays", delays(5000, 1)}};
    auto slot = runningSlot({lower, raise, hotkey});
    auto lines = [&](const QString &kind) {
        return m_keypad.log(kWait).filter(QRegularExpression("^" + kind + " "));
    };
    // The key down shows the hotkey is held, after both brightness items have run.
    QTRY_COMPARE_WITH_TIMEOUT(lines("KEYBOARD_DOWN").size(), 1, kWait);
    const QStringList levels = lines("BRIGHTNESS");
    QCOMPARE(levels.size(), 2);
    // The second level, from actionIdx 0, is 5 above the first, from actionIdx 1.
    QCOMPARE(levels.at(1).split(' ').at(1).toInt() - levels.at(0).split(' ').at(1).toInt(), 5);

    // The keys are let go at once, not after the five seconds.
    if (destroyed)
        slot.reset();
    else
        slot->stopPerformMultiAction();
    // The key up must come within twice kPrompt, long before the hotkey's Delay1 of 5000 would
    // end.
    QTRY_COMPARE_WITH_TIMEOUT(lines("KEYBOARD_UP").size(), 1, int(kPrompt) * 2);
}

QTEST_MAIN(TestKeySlotMultiAction)
#include "tst_keyslotmultiaction.moc"
