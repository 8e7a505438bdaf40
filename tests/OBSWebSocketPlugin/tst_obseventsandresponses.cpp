// Events and request answers from a loopback stand-in for OBS Studio, and
// the signals they become.
#include <QJsonDocument>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "fakeobsserver.h"
#include "testsupport.h"

namespace {

// Runs an OBSWebSocketClient against a FakeObsServer on loopback and checks which client signals
// each incoming frame turns into. The helpers in the anonymous namespace build compact frames in
// the obs-websocket shape: op 5 for events and op 7 for request answers. SignalLog puts a
// QSignalSpy on every signal OBSWebSocketClient declares itself. emittedFor sends one frame and
// then a marker answer, and waits for the marker's signal so the frame before it has been handled.
// init connects a new client and waits for sigHelloFinished before each test, and cleanup destroys
// the client before the server.
constexpr int kWait = 10000;

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString eventFrame(const QString &type, const QJsonObject &data)
{
    // Only the event type and its data vary from row to row; eventIntent is always 1.
    return compact({{"op", 5}, {"d", QJsonObject{{"eventType", type}, {"eventIntent", 1}, {"eventData", data}}}});
}

QString responseFrame(const QString &type, const QString &id, const QJsonObject &data, bool result = true)
{
    // A success carries code 100 and a refusal code 600, so the result flag and the code always
    // agree in these frames.
    QJsonObject d{{"requestType", type}, {"requestId", id},
                  {"requestStatus", QJsonObject{{"result", result}, {"code", result ? 100 : 600}}}};
    // With empty data the responseData key is left out entirely, which is how the "mute answer
    // refused" row sends an answer with no data at all.
    if (!data.isEmpty())
        d.insert("responseData", data);
    return compact({{"op", 7}, {"d", d}});
}

} // namespace

// Every signal the client emits, by name, with the arguments that have
// plain types, in the order they came.
class SignalLog : public QObject
{
public:
    // Counting from methodOffset rather than 0 leaves out the methods of base classes, such as
    // QObject's destroyed signal, so only signals declared by the client class itself are logged.
    explicit SignalLog(OBSWebSocketClient *client)
    {
        const QMetaObject *meta = client->metaObject();
        for (int index = meta->methodOffset(); index < meta->methodCount(); ++index) {
            const QMetaMethod method = meta->method(index);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // Each spy records from the moment it is built, so the log holds only emissions made
            // after it was constructed; the spies are heap objects that the destructor deletes.
            auto *spy = new QSignalSpy(client, method);
            m_spies.append({QString::fromLatin1(method.name()), spy});
        }
    }
    ~SignalLog() override
    {
        for (const auto &entry : std::as_const(m_spies))
            delete entry.second;
    }
    // "name(arg, arg)" of each emission so far, signals in declaration order.
    QStringList entries() const
    {
        QStringList lines;
        for (const auto &[name, spy] : m_spies) {
            // Emissions are grouped by signal and not by time: every emission of an
            // earlier-declared signal is listed before any emission of a later one.
            for (const QList<QVariant> &arguments : *spy) {
                QStringList shown;
                // A QStringList argument is joined with '|', so an empty element shows as an empty
                // gap ("Main||Alt"), bools print as true or false, and types that cannot become a
                // QString show as "<TypeName>".
                for (const QVariant &argument : arguments)
                    shown << (argument.typeId() == QMetaType::QStringList ? argument.toStringList().join('|')
                              : argument.canConvert<QString>() ? argument.toString()
                                                               : QString("<%1>").arg(argument.typeName()));
                lines << QString("%1(%2)").arg(name, shown.join(", "));
            }
        }
        return lines;
    }

private:
    // One entry per client signal, in meta-object order, each pairing the signal's name with the
    // spy this object owns.
    QList<QPair<QString, QSignalSpy *>> m_spies;
};

class TestOBSEventsAndResponses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)"); }
    void init();
    void cleanup();
    void framesBecomeSignals_data();
    void framesBecomeSignals();
    void stoppedRecordingIsNotPausedEither();
    void listsKeepTheirOrder();

private:
    QStringList emittedFor(const QString &frame);

    std::unique_ptr<FakeObsServer> m_server;
    std::unique_ptr<OBSWebSocketClient> m_client;
};

// Each test gets a fresh server on its own port and a client that has finished its handshake, so
// no state carries over between rows.
void TestOBSEventsAndResponses::init()
{
    m_server = std::make_unique<FakeObsServer>();
    QVERIFY(m_server->start());
    m_client = std::make_unique<OBSWebSocketClient>();
    m_client->setWebSocketServerHost("127.0.0.1");
    m_client->setWebSocketServerPort(m_server->port());
    // The spy exists before the connection starts, so a hello that finishes quickly is still
    // caught.
    QSignalSpy hello(m_client.get(), &OBSWebSocketClient::sigHelloFinished);
    m_client->connectToOBSStudioWebSocketServer();
    QVERIFY(hello.wait(kWait));
}

void TestOBSEventsAndResponses::cleanup()
{
    // The client goes first, while its server still exists.
    m_client.reset();
    m_server.reset();
}

// The frame, then a marker answer whose signal shows everything before it
// has been handled.
QStringList TestOBSEventsAndResponses::emittedFor(const QString &frame)
{
    // The log is built before the frame is sent so that everything the frame triggers is captured.
    SignalLog log(m_client.get());
    QSignalSpy marker(m_client.get(), &OBSWebSocketClient::sigGetRecordDirectory);
    m_server->sendText(frame);
    // Both frames travel over one socket in order, so once the marker's signal arrives, the test
    // frame ahead of it has been processed too.
    m_server->sendText(responseFrame("GetRecordDirectory", "marker", {{"recordDirectory", "/r"}}));
    // On timeout a single sentinel entry comes back, which matches no expected list, so the row
    // fails rather than passing with an empty list.
    if (!marker.wait(kWait))
        return {"<marker missing>"};
    QStringList entries = log.entries();
    // The marker's own emission is dropped, leaving only what the frame under test produced.
    entries.removeAll("sigGetRecordDirectory(marker, /r)");
    return entries;
}

void TestOBSEventsAndResponses::framesBecomeSignals_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QStringList>("emitted");
    const QString stopped = "OBS_WEBSOCKET_OUTPUT_STOPPED";
    // A refused answer still emits, with the request id and false as the mute state.
    QTest::newRow("mute answer refused") << responseFrame("GetInputMute", "m1", {}, false)
                                         << QStringList{"sigGetInputMute(m1, false)"};
    // An empty request id is passed through as an empty first argument.
    QTest::newRow("mute answer") << responseFrame("GetInputMute", "", {{"inputMuted", true}})
                                 << QStringList{"sigGetInputMute(, true)"};
    // An answer can arrive and emit none of the client's own signals.
    QTest::newRow("answer nobody reads") << responseFrame("ToggleRecord", "t", {{"outputActive", true}}) << QStringList();
    // Request types are matched case-sensitively, so the lower-case spelling emits nothing.
    QTest::newRow("type in other case") << responseFrame("getinputmute", "x", {{"inputMuted", true}}) << QStringList();
    // An op 7 frame with no requestType emits nothing.
    QTest::newRow("no request type") << compact({{"op", 7}, {"d", QJsonObject{{"requestId", "x"}}}}) << QStringList();
    // The bare number 3 among the names becomes an empty element rather than being dropped, so the
    // joined list reads "Main||Alt".
    QTest::newRow("collections") << responseFrame("GetSceneCollectionList", "c", {{"currentSceneCollectionName", "Main"},
                                                                            {"sceneCollections", QJsonArray{"Main", 3, "Alt"}}})
                                 << QStringList{"sigGetSceneCollectionList(c, Main, Main||Alt)"};
    QTest::newRow("virtual camera") << responseFrame("GetVirtualCamStatus", "v", {{"outputActive", true}})
                                    << QStringList{"sigGetVirtualCamStatus(v, true)"};
    // RECONNECTED is reported as streaming (true), while STARTING in the next row emits nothing.
    QTest::newRow("stream reconnected") << eventFrame("StreamStateChanged", {{"outputState", "OBS_WEBSOCKET_OUTPUT_RECONNECTED"}})
                                        << QStringList{"sigOBSStreamStateChanged(true)"};
    QTest::newRow("stream starting") << eventFrame("StreamStateChanged", {{"outputState", "OBS_WEBSOCKET_OUTPUT_STARTING"}})
                                     << QStringList();
    QTest::newRow("record paused") << eventFrame("RecordStateChanged", {{"outputState", "OBS_WEBSOCKET_OUTPUT_PAUSED"}})
                                   << QStringList{"sigOBSPauseStateChanged(true)"};
    QTest::newRow("virtual camera stopped") << eventFrame("VirtualcamStateChanged", {{"outputState", stopped}})
                                            << QStringList{"sigOBSVirtualcamStateChanged(false)"};
    // With no eventData at all, sigSceneCreated still fires, with false for the group flag and an
    // empty name.
    QTest::newRow("scene created, no data") << compact({{"op", 5}, {"d", QJsonObject{{"eventType", "SceneCreated"}}}})
                                            << QStringList{"sigSceneCreated(false, )"};
    // The two rename signals order their arguments differently: scenes give the old name first,
    // inputs the new name first.
    QTest::newRow("scene renamed: old first") << eventFrame("SceneNameChanged", {{"oldSceneName", "A"}, {"sceneName", "B"}})
                                              << QStringList{"sigSceneNameChanged(A, B)"};
    QTest::newRow("input renamed: new first") << eventFrame("InputNameChanged", {{"oldInputName", "A"}, {"inputName", "B"}})
                                              << QStringList{"sigInputNameChanged(B, A)"};
    QTest::newRow("preview scene") << eventFrame("CurrentPreviewSceneChanged", {{"sceneName", "P"}})
                                   << QStringList{"sigCurrenePreviewSceneChanged(P)"};
    QTest::newRow("volume") << eventFrame("InputVolumeChanged", {{"inputName", "Mic"}, {"inputVolumeDb", -6.5}, {"inputVolumeMul", 0.5}})
                            << QStringList{"sigInputVolumeChanged(Mic, -6.5, 0.5)"};
    // 4294967296 is 2^32, one past the largest 32-bit unsigned value; the client reports item id 0
    // instead of a wrapped or truncated value.
    QTest::newRow("item created, id too large")
        << eventFrame("SceneItemCreated", {{"sceneItemId", 4294967296.0}, {"sceneItemIndex", 2}, {"sceneName", "S"}, {"sourceName", "Cam"}})
        << QStringList{"sigSceneItemCreated(0, 2, S, Cam)"};
    QTest::newRow("item locked") << eventFrame("SceneItemLockStateChanged", {{"sceneItemId", 7}, {"sceneItemLocked", true}, {"sceneName", "S"}})
                                 << QStringList{"sigSceneItemLockStateChanged(7, true, S)"};
    QTest::newRow("studio mode") << eventFrame("StudioModeStateChanged", {{"studioModeEnabled", true}})
                                 << QStringList{"sigOBSStudioModeStateChanged(true)"};
    QTest::newRow("screenshot") << eventFrame("ScreenshotSaved", {{"savedScreenshotPath", "/tmp/s.png"}})
                                << QStringList{"sigScreenshotSaved(/tmp/s.png)"};
    // Volume meter events produce no signal.
    QTest::newRow("dropped event") << eventFrame("InputVolumeMeters", {{"inputs", QJsonArray{}}}) << QStringList();
    // Event types are matched case-sensitively, like request types.
    QTest::newRow("event in other case") << eventFrame("exitstarted", {}) << QStringList();
    QTest::newRow("exit") << eventFrame("ExitStarted", {}) << QStringList{"sigExitStarted()"};
}

void TestOBSEventsAndResponses::framesBecomeSignals()
{
    QFETCH(QString, frame);
    QFETCH(QStringList, emitted);
    // The whole list is compared, so an extra, missing or differently formatted emission fails the
    // row.
    QCOMPARE(emittedFor(frame), emitted);
}

void TestOBSEventsAndResponses::stoppedRecordingIsNotPausedEither()
{
    // QString::arg on a bool prints 0 or 1, so entries read "record 0" and "pause 0".
    QStringList order;
    connect(m_client.get(), &OBSWebSocketClient::sigOBSRecordStateChanged, this,
            [&](bool on) { order << QString("record %1").arg(on); });
    connect(m_client.get(), &OBSWebSocketClient::sigOBSPauseStateChanged, this,
            [&](bool on) { order << QString("pause %1").arg(on); });
    // The returned log is not needed; emittedFor is called for its wait on the marker, after which
    // both lambdas have run.
    emittedFor(eventFrame("RecordStateChanged", {{"outputState", "OBS_WEBSOCKET_OUTPUT_STOPPED"}}));
    // A STOPPED record event must give two signals, record off and then pause off, in that order.
    QCOMPARE(order, (QStringList{"record 0", "pause 0"}));
}

// Lists come in the order OBS Studio sent them; elements of the wrong kind
// give empty values rather than being dropped.
void TestOBSEventsAndResponses::listsKeepTheirOrder()
{
    QSignalSpy inputs(m_client.get(), &OBSWebSocketClient::sigGetInputList);
    // The reindex event is sent after the input list, so its arrival on this spy shows the input
    // list answer was handled as well.
    QSignalSpy items(m_client.get(), &OBSWebSocketClient::sigSceneItemListReindexed);
    m_server->sendText(responseFrame("GetInputList", "i", {{"inputs", QJsonArray{QJsonObject{{"inputName", "Zed"}}, 5,
                                                                           QJsonObject{{"inputName", "Alpha"}}}}}));
    m_server->sendText(eventFrame("SceneItemListReindexed", {{"sceneItems", QJsonArray{}}, {"sceneName", "S"}}));
    QVERIFY(items.wait(kWait));
    QCOMPARE(inputs.size(), 1);
    // The list is the second signal argument, read back as QList<OBSInput>.
    const auto list = inputs.first().at(1).value<QList<OBSInput>>();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].inputName(), "Zed");
    // The bare 5 keeps its place as an input with an empty name, so positions 0 and 2 still hold
    // Zed and Alpha.
    QCOMPARE(list[1].inputName(), "");
    QCOMPARE(list[2].inputName(), "Alpha");
    // An empty sceneItems array gives an empty list, and the scene name arrives as the second
    // argument.
    QCOMPARE(items.first().at(0).value<QList<OBSSceneItem>>().size(), 0);
    QCOMPARE(items.first().at(1).toString(), "S");
}

QTEST_MAIN(TestOBSEventsAndResponses)
#include "tst_obseventsandresponses.moc"
