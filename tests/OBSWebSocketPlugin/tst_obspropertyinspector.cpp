// The OBS panel's editor and lists against a stand-in OBS Studio: the
// options the drop-downs offer, what a choice writes into a key's settings,
// and renames reaching the keys on the pages.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include "OBSWebSocketPlugin/obspropertyinspector.h"
#include "OBSWebSocketPlugin/obsdropdownselectbutton.h"
#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "fakeobsserver.h"
#include "menuanswer.h"
#include "recordingkeychain.h"
#include "testsupport.h"

namespace {

using namespace OVBuiltInActions;

// Tests OBSPropertyInspector's editor widgets and their option lists against a FakeObsServer
// scripted by scriptObs. connectPanel connects through the connection window as a user would,
// waits until the handshake has asked for the group members and mute states, then calls sync. sync
// sends a CurrentSceneCollectionChanged event with a new name and waits for the collection label
// to show it, which means every earlier frame has been handled. Tests drive the panel through
// updatePropertyInspectorDisplay, willAppear, keyDown and its select slots, read the drop-down
// buttons by object name, use requests() to see what the server received and let MenuAnswer pick
// menu entries.
constexpr int kWait = 10000;

QJsonObject item(const QString &name, int id, bool group = false)
{
    // Every item built here is shown (sceneItemEnabled true).
    return {{"sourceName", name}, {"sceneItemId", id}, {"isGroup", group},
            {"sceneItemEnabled", true}};
}

QJsonObject input(const QString &name, const QString &kind)
{
    return {{"inputName", name}, {"inputKind", kind}};
}

// Collection "Show"; scenes A and B, each holding group G (members M1, M2)
// and then source S; inputs Mic (audio, no mute state asked for), Music
// (audio, mute state asked for) and Logo (neither).
void scriptObs(FakeObsServer &server, bool answerGroups)
{
    // One item list answers every scene and one member list answers every group, so both A and B
    // hold G and S, and each group holds M1 and M2.
    server.answer("GetSceneCollectionList", {{"currentSceneCollectionName", "Show"},
                                             {"sceneCollections", QJsonArray{"Show", "Rehearsal"}}});
    server.answer("GetSceneList",
                  {{"currentProgramSceneName", "A"},
                   {"scenes", QJsonArray{QJsonObject{{"sceneIndex", 0}, {"sceneName", "A"}},
                                         QJsonObject{{"sceneIndex", 1}, {"sceneName", "B"}}}}});
    server.answer("GetSceneItemList", {{"sceneItems", QJsonArray{item("G", 1, true), item("S", 2)}}});
    // Without group answers the group requests stay pending, which
    // itemListAnswerWithAnotherIdChangesNothing relies on.
    if (answerGroups)
        server.answer("GetGroupSceneItemList", {{"sceneItems", QJsonArray{item("M1", 3), item("M2", 4)}}});
    server.answer("GetInputList", {{"inputs", QJsonArray{input("Mic", "coreaudio_input_capture"),
                                                         input("Music", "ffmpeg_source"),
                                                         input("Logo", "image_source"),
                                                         input("Desktop", "pulse_output_capture")}}});
    // Every mute request gets the same muted answer.
    server.answer("GetInputMute", {{"inputMuted", true}});
}

// The "d" of every request of that type the server received, oldest first.
QList<QJsonObject> requests(const FakeObsServer &server, const QString &type)
{
    QList<QJsonObject> found;
    for (const QString &frame : server.frames()) {
        const QJsonObject message = QJsonDocument::fromJson(frame.toUtf8()).object();
        const QJsonObject d = message.value("d").toObject();
        // Op 6 marks a request; a frame that does not parse gives op 0 and is skipped.
        if (message.value("op").toInt() == 6 && d.value("requestType").toString() == type)
            found << d;
    }
    return found;
}

QString answerFrame(const QString &type, const QString &requestId, const QJsonObject &data)
{
    const QJsonObject d{{"requestType", type},
                        {"requestId", requestId},
                        {"requestStatus", QJsonObject{{"result", true}, {"code", 100}}},
                        {"responseData", data}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"op", 7}, {"d", d}}).toJson());
}

// context -> settings of every sigSetSettings, in one object.
QJsonObject announced(const QSignalSpy &spy)
{
    QJsonObject byContext;
    // A later call for the same context overwrites an earlier one, so only the last settings per
    // context survive; callers compare the spy's size separately to catch repeats.
    for (const QList<QVariant> &call : spy)
        byContext.insert(call.at(0).toString(), call.at(1).toJsonObject());
    return byContext;
}

} // namespace

class TestOBSPropertyInspector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectionWindowOffersNoMaximise();
    void rowsPerAction_data();
    void rowsPerAction();
    void startUpFillsTheOptions();
    void listRequestsCarryIdsOfTheirOwn();
    void itemListAnswerWithAnotherIdChangesNothing_data();
    void itemListAnswerWithAnotherIdChangesNothing();
    void choicesWriteTheKeysSettings_data();
    void choicesWriteTheKeysSettings();
    void aChoiceReachesTheKeysPageEntry();
    void removingTheShownOption();
    void renamesReachTheKeysOnThePages_data();
    void renamesReachTheKeysOnThePages();
    void sceneEventsUpdateTheOptions_data();
    void sceneEventsUpdateTheOptions();
    void enableStateFollowsTheItem_data();
    void enableStateFollowsTheItem();
    void selectionWhileDisconnectedKeepsTheOptions_data();
    void selectionWhileDisconnectedKeepsTheOptions();

private:
    bool connectPanel(bool answerGroups = true);
    // Returns once the client has handled every frame sent before.
    bool sync();
    OBSDropDownSelectButton *button(const char *name) const;
    QStringList options(const char *name) const { return button(name)->getOperations(); }
    QString text(const char *name) const { return button(name)->text(); }

    RecordingKeychain m_keychain;
    std::unique_ptr<FakeObsServer> m_server;
    std::unique_ptr<OBSPropertyInspector> m_panel;
    // Numbering each sync keeps its collection name unique, so a label still showing an earlier
    // sync's name cannot satisfy the wait.
    int m_syncs = 0;
};

void TestOBSPropertyInspector::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
    OBSPropertyInspector::overrideKeychainForTesting(&m_keychain);
}

// No stored connection: a panel connects only when a test tells it to.
void TestOBSPropertyInspector::init()
{
    QFile::remove(Utilities::getOrvaneConfigPath() + "/DataCache.db");
    m_server = std::make_unique<FakeObsServer>();
    m_panel = std::make_unique<OBSPropertyInspector>(nullptr);
    // The panel is shown so that isVisible checks on its widgets can succeed.
    m_panel->show();
}

void TestOBSPropertyInspector::cleanup()
{
    m_panel.reset();
    m_server.reset();
}

OBSDropDownSelectButton *TestOBSPropertyInspector::button(const char *name) const
{
    return m_panel->findChild<OBSDropDownSelectButton *>(name);
}

// Through the connection window, as the user does; returns once the lists
// of the handshake are in, the group requests included.
bool TestOBSPropertyInspector::connectPanel(bool answerGroups)
{
    scriptObs(*m_server, answerGroups);
    if (!m_server->start())
        return false;
    QWidget *window = m_panel->getConnectionWindow();
    window->findChild<QLineEdit *>("serverIPEdit")->setText("127.0.0.1");
    window->findChild<QLineEdit *>("serverPortEdit")->setText(QString::number(m_server->port()));
    window->findChild<QLineEdit *>("serverPasswordEdit")->clear();
    window->findChild<QPushButton *>("connectButton")->click();
    // Two group requests (G in scene A and in scene B) and two mute requests (Music and Desktop)
    // mark the end of the handshake's lists.
    return QTest::qWaitFor(
               [&] {
                   return requests(*m_server, "GetGroupSceneItemList").size() == 2
                          && requests(*m_server, "GetInputMute").size() == 2;
               },
               kWait)
           && sync();
}

bool TestOBSPropertyInspector::sync()
{
    const QString name = QStringLiteral("Sync %1").arg(++m_syncs);
    m_server->sendEvent("CurrentSceneCollectionChanged", {{"sceneCollectionName", name}});
    auto *label = m_panel->findChild<QLabel *>("sceneCollectionNameLabel");
    // The wait ends once the label shows the name just sent.
    return QTest::qWaitFor([&] { return label->text() == name; }, kWait);
}

// Its size hardly changes: title and close button only.
void TestOBSPropertyInspector::connectionWindowOffersNoMaximise()
{
    const Qt::WindowFlags flags = m_panel->getConnectionWindow()->windowFlags();
    // CustomizeWindowHint makes the window use only the buttons its flags name instead of the
    // default set.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
}

void TestOBSPropertyInspector::rowsPerAction_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("texts"); // scene, source, mixer source
    // Every row except one gives settings for all three fields, so each row shows which fields its
    // action reads and which rows it shows.
    const QJsonObject all{{"scene", "A"}, {"sourceId", "S"}, {"mixerSourceId", "Mic"}};
    const QStringList collection{"sceneCollectionTitleLabel", "sceneCollectionNameLabel"};
    QTest::newRow("scene") << QString(kObsScene) << all
                           << collection + QStringList{"sceneTitleLabel", "sceneButton"}
                           << QStringList{"A", "", ""};
    QTest::newRow("source")
        << QString(kObsSource) << all
        << collection + QStringList{"sceneTitleLabel", "sceneButton", "sourceTitleLabel", "sourceButton"}
        << QStringList{"A", "S", ""};
    QTest::newRow("mixer audio") << QString(kObsMixerAudio) << all
                                 << collection + QStringList{"sourceTitleLabel", "mixerSourceButton"}
                                 << QStringList{"", "", "Mic"};
    // A scene of the wrong type (7) and no sourceId still show the source rows, with empty texts.
    QTest::newRow("source without its settings")
        << QString(kObsSource) << QJsonObject{{"scene", 7}}
        << collection + QStringList{"sceneTitleLabel", "sceneButton", "sourceTitleLabel", "sourceButton"}
        << QStringList{"", "", ""};
    // Keys without editor rows, OBS or not, show none of the listed widgets.
    QTest::newRow("record") << QString(kObsRecord) << all << QStringList() << QStringList{"", "", ""};
    QTest::newRow("not an OBS action") << "com.example.other" << all << QStringList()
                                       << QStringList{"", "", ""};
}

// A mixer key is shown first: its rows must go when the next key has none.
void TestOBSPropertyInspector::rowsPerAction()
{
    QFETCH(QString, uuid);
    QFETCH(QJsonObject, settings);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, texts);
    m_panel->updatePropertyInspectorDisplay(kObsMixerAudio, "before", {{"mixerSourceId", "Old"}});
    m_panel->updatePropertyInspectorDisplay(uuid, "key", settings);
    auto *editor = m_panel->findChild<QWidget *>("editorWidget");
    QStringList visible;
    for (const char *name : {"sceneCollectionTitleLabel", "sceneCollectionNameLabel",
                             "sceneCollectionButton", "sceneTitleLabel", "sceneButton",
                             "sourceTitleLabel", "sourceButton", "mixerSourceButton"}) {
        // isVisibleTo(editor) checks visibility relative to the editor, whatever the window around
        // it shows.
        if (editor->findChild<QWidget *>(name)->isVisibleTo(editor))
            visible << name;
    }
    QCOMPARE(visible, shown);
    // Texts are checked only for the buttons the row's action shows.
    if (uuid == kObsScene || uuid == kObsSource)
        QCOMPARE(text("sceneButton"), texts.at(0));
    if (uuid == kObsSource)
        QCOMPARE(text("sourceButton"), texts.at(1));
    if (uuid == kObsMixerAudio)
        QCOMPARE(text("mixerSourceButton"), texts.at(2));
}

void TestOBSPropertyInspector::startUpFillsTheOptions()
{
    QVERIFY(connectPanel());
    m_panel->updatePropertyInspectorDisplay(kObsSource, "key", {{"scene", "A"}, {"sourceId", "S"}});
    QCOMPARE(options("sceneButton"), (QStringList{"A", "B"}));
    // Group members follow their group, and sources shared by A and B appear only once.
    QCOMPARE(options("sourceButton"), (QStringList{"G", "M1", "M2", "S"}));
    // Logo, an image source, is not offered; the audio inputs keep the order OBS sent them.
    QCOMPARE(options("mixerSourceButton"), (QStringList{"Mic", "Music", "Desktop"}));
    QCOMPARE(options("sceneCollectionButton"), (QStringList{"Show", "Rehearsal"}));
    QCOMPARE(text("sceneButton"), QString("A"));
    QCOMPARE(text("sourceButton"), QString("S"));
    QVERIFY(m_panel->findChild<QWidget *>("editorWidget")->isVisible());
}

// Mic is an audio option but its kind gets no mute request; Logo neither;
// the Linux desktop capture gets one.
void TestOBSPropertyInspector::listRequestsCarryIdsOfTheirOwn()
{
    QVERIFY(connectPanel());
    QSet<QString> ids;
    QStringList asked;
    for (const char *type : {"GetSceneItemList", "GetGroupSceneItemList", "GetInputMute"}) {
        for (const QJsonObject &request : requests(*m_server, type)) {
            ids << request.value("requestId").toString();
            const QJsonObject data = request.value("requestData").toObject();
            // Each request names either a scene or an input, so concatenating the two gives
            // whichever one it carries.
            asked << QString("%1 %2").arg(type, data.value("sceneName").toString()
                                                    + data.value("inputName").toString());
        }
    }
    QCOMPARE(asked, (QStringList{"GetSceneItemList A", "GetSceneItemList B",
                                 "GetGroupSceneItemList G", "GetGroupSceneItemList G",
                                 "GetInputMute Music", "GetInputMute Desktop"}));
    // Six requests with six distinct ids: no two list requests share an id.
    QCOMPARE(ids.size(), 6);
    QVERIFY(!ids.contains(QString()));
}

// The group answers are held back here, so a group request is still pending.
void TestOBSPropertyInspector::itemListAnswerWithAnotherIdChangesNothing_data()
{
    QTest::addColumn<QString>("whose");
    QTest::newRow("never issued") << "none";
    QTest::newRow("already answered") << "GetSceneItemList";
    QTest::newRow("pending for a group") << "GetGroupSceneItemList";
}

void TestOBSPropertyInspector::itemListAnswerWithAnotherIdChangesNothing()
{
    QFETCH(QString, whose);
    // Without group answers the options hold only G and S, and the group requests stay open.
    QVERIFY(connectPanel(false));
    m_panel->updatePropertyInspectorDisplay(kObsSource, "key", {{"scene", "A"}});
    QCOMPARE(options("sourceButton"), (QStringList{"G", "S"}));
    // "none" uses an id the client never issued; the other rows reuse the id of the first request
    // of that type.
    const QString id = whose == "none" ? QStringLiteral("no-such-request")
                                       : requests(*m_server, whose).first().value("requestId").toString();
    m_server->sendText(answerFrame("GetSceneItemList", id,
                                   {{"sceneItems", QJsonArray{item("X", 9)}}}));
    QVERIFY(sync());
    // The foreign answer adds no X in any of the three cases, and the scene options are untouched
    // too.
    QCOMPARE(options("sourceButton"), (QStringList{"G", "S"}));
    QCOMPARE(options("sceneButton"), (QStringList{"A", "B"}));
}

void TestOBSPropertyInspector::choicesWriteTheKeysSettings_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<int>("pick");
    QTest::addColumn<QJsonObject>("written"); // empty: nothing announced
    QTest::addColumn<QString>("sourceText");
    const QJsonObject sourceKey{{"scene", "A"}, {"sourceId", "S"}};
    // Pick 1 on the scene button is B; every written object carries the current collection,
    // "Show".
    QTest::newRow("scene key, scene B")
        << QString(kObsScene) << QJsonObject{{"scene", "A"}} << "sceneButton" << 1
        << QJsonObject{{"sceneCollection", "Show"}, {"scene", "B"}} << "";
    // The written settings keep sourceId S, while the source button's text is cleared.
    QTest::newRow("source key, scene B: the source is chosen anew")
        << QString(kObsSource) << sourceKey << "sceneButton" << 1
        << QJsonObject{{"sceneCollection", "Show"}, {"scene", "B"}, {"sourceId", "S"}} << "";
    QTest::newRow("source key, group member M1")
        << QString(kObsSource) << sourceKey << "sourceButton" << 1
        << QJsonObject{{"sceneCollection", "Show"}, {"scene", "A"}, {"sourceId", "M1"}} << "M1";
    QTest::newRow("mixer key, Music")
        << QString(kObsMixerAudio) << QJsonObject{{"mixerSourceId", "Mic"}} << "mixerSourceButton"
        << 1 << QJsonObject{{"sceneCollection", "Show"}, {"mixerSourceId", "Music"}} << "";
    // Pick 3 on the source options G, M1, M2, S is S, the entry already shown, so nothing is
    // announced and the text stays S.
    QTest::newRow("the shown entry") << QString(kObsSource) << sourceKey << "sourceButton" << 3
                                     << QJsonObject() << "S";
}

// The key is on no page: the choice is announced all the same.
void TestOBSPropertyInspector::choicesWriteTheKeysSettings()
{
    QFETCH(QString, uuid);
    QFETCH(QJsonObject, settings);
    QFETCH(QString, buttonName);
    QFETCH(int, pick);
    QFETCH(QJsonObject, written);
    QFETCH(QString, sourceText);
    QVERIFY(connectPanel());
    // Sets the collection name that the written settings are expected to carry.
    m_server->sendEvent("CurrentSceneCollectionChanged", {{"sceneCollectionName", "Show"}});
    QTRY_COMPARE_WITH_TIMEOUT(m_panel->findChild<QLabel *>("sceneCollectionNameLabel")->text(),
                              QString("Show"), kWait);
    m_panel->updatePropertyInspectorDisplay(uuid, "key", settings);
    QSignalSpy changes(m_panel.get(), &OBSPropertyInspector::sigSetSettings);
    // MenuAnswer picks the entry at this index from the next menu and records each menu shown.
    MenuAnswer answer(pick);
    QTest::mouseClick(button(buttonName.toLatin1()), Qt::LeftButton);

    // Exactly one menu opens per click.
    QCOMPARE(answer.shown.size(), 1);
    QCOMPARE(changes.size(), written.isEmpty() ? 0 : 1);
    if (!written.isEmpty()) {
        QCOMPARE(changes.first().at(0).toString(), QString("key"));
        QCOMPARE(changes.first().at(1).toJsonObject(), written);
    }
    if (uuid == kObsSource)
        QCOMPARE(text("sourceButton"), sourceText);
}

// A later rename finds the key by its new choice.
void TestOBSPropertyInspector::aChoiceReachesTheKeysPageEntry()
{
    QVERIFY(connectPanel());
    m_panel->willAppear(kObsScene, "key", {{"scene", "A"}});
    m_panel->updatePropertyInspectorDisplay(kObsScene, "key", {{"scene", "A"}});
    // The choice of B must update the key's page entry: the rename from B to D then finds it and
    // announces scene D.
    m_panel->onSelectOBSScene("B");
    QSignalSpy changes(m_panel.get(), &OBSPropertyInspector::sigSetSettings);
    m_server->sendEvent("SceneNameChanged", {{"oldSceneName", "B"}, {"sceneName", "D"}});
    QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, kWait);
    QCOMPARE(changes.first().at(1).toJsonObject().value("scene").toString(), QString("D"));
}

// Dropping the shown option shows the first left; an input removed in OBS
// Studio takes its option but leaves the shown text.
void TestOBSPropertyInspector::removingTheShownOption()
{
    QVERIFY(connectPanel());
    m_panel->updatePropertyInspectorDisplay(kObsMixerAudio, "key", {{"mixerSourceId", "Mic"}});
    OBSDropDownSelectButton *mixer = button("mixerSourceButton");
    // Removing the option on display switches the text to the first option left, Music.
    mixer->removeOBSOperation("Mic");
    QCOMPARE(mixer->text(), QString("Music"));

    QSignalSpy changes(m_panel.get(), &OBSPropertyInspector::sigSetSettings);
    // Index 0 is Music, already shown, so the click announces nothing.
    MenuAnswer answer(0);
    QTest::mouseClick(mixer, Qt::LeftButton);
    QCOMPARE(answer.shown.size(), 1);
    QCOMPARE(answer.shown.first().texts, (QStringList{"Music", "Desktop"}));
    QCOMPARE(changes.size(), 0);

    m_server->sendEvent("InputRemoved", {{"inputName", "Music"}});
    // After the event Music is gone, and Mic, removed only from the button, is offered again.
    QTRY_COMPARE_WITH_TIMEOUT(mixer->getOperations(), (QStringList{"Mic", "Desktop"}), kWait);
    // The text stays Music although Music is no longer an option.
    QCOMPARE(mixer->text(), QString("Music"));
}

// Keys on the pages (k1..k8) and the edited key, a source key on no page.
void TestOBSPropertyInspector::renamesReachTheKeysOnThePages_data()
{
    QTest::addColumn<QString>("eventType");
    QTest::addColumn<QJsonObject>("eventData");
    QTest::addColumn<QJsonObject>("written"); // context -> new settings
    QTest::addColumn<QJsonObject>("edited");
    QTest::addColumn<QStringList>("texts"); // scene, source, mixer source
    QTest::addColumn<QStringList>("sceneOptions");
    QTest::addColumn<QStringList>("sourceOptions");
    QTest::addColumn<QStringList>("mixerOptions");
    using O = QJsonObject;
    const O edited{{"scene", "A"}, {"sourceId", "Mic"}};
    const QStringList scenes{"A", "B"};
    const QStringList sources{"G", "M1", "M2", "S"};
    const QStringList mixers{"Mic", "Music", "Desktop"};
    // Scene A to C renames the scene of k1, k2 and k6, and k7's source A, the nested scene; k8, an
    // input also named A, is left alone.
    QTest::newRow("scene A to C")
        << "SceneNameChanged" << O{{"oldSceneName", "A"}, {"sceneName", "C"}}
        << O{{"k1", O{{"scene", "C"}}},
             {"k2", O{{"scene", "C"}, {"sourceId", "S"}}},
             {"k6", O{{"scene", "C"}, {"sourceId", "Mic"}}},
             {"k7", O{{"scene", "B"}, {"sourceId", "C"}}}}
        << O{{"scene", "C"}, {"sourceId", "Mic"}} << QStringList{"C", "Mic", "Mic"}
        << QStringList{"C", "B"} << sources << mixers;
    // B to D renames k3's and k4's scene and k7's scene, keeping k7's source A; the edited key,
    // shown on A, keeps its settings.
    QTest::newRow("scene B to D, not the shown one")
        << "SceneNameChanged" << O{{"oldSceneName", "B"}, {"sceneName", "D"}}
        << O{{"k3", O{{"scene", "D"}}},
             {"k4", O{{"scene", "D"}, {"sourceId", "G"}}},
             {"k7", O{{"scene", "D"}, {"sourceId", "A"}}}}
        << edited << QStringList{"A", "Mic", "Mic"} << QStringList{"A", "D"} << sources << mixers;
    // A group renamed through SceneNameChanged changes only keys whose source is G, here k4, and
    // replaces G in the source options.
    QTest::newRow("group G to H")
        << "SceneNameChanged" << O{{"oldSceneName", "G"}, {"sceneName", "H"}}
        << O{{"k4", O{{"scene", "B"}, {"sourceId", "H"}}}} << edited
        << QStringList{"A", "Mic", "Mic"} << scenes << QStringList{"H", "M1", "M2", "S"} << mixers;
    // An input rename reaches the mixer key k5 and the source key k6, and both the edited source
    // text and the mixer text become Voice.
    QTest::newRow("input Mic to Voice")
        << "InputNameChanged" << O{{"oldInputName", "Mic"}, {"inputName", "Voice"}}
        << O{{"k5", O{{"mixerSourceId", "Voice"}}},
             {"k6", O{{"scene", "A"}, {"sourceId", "Voice"}}}}
        << O{{"scene", "A"}, {"sourceId", "Voice"}} << QStringList{"A", "Voice", "Voice"} << scenes
        << sources << QStringList{"Voice", "Music", "Desktop"};
    // A rename of a name that no list holds announces nothing and changes no option.
    QTest::newRow("a name no list holds")
        << "SceneNameChanged" << O{{"oldSceneName", "X"}, {"sceneName", "Y"}} << O() << edited
        << QStringList{"A", "Mic", "Mic"} << scenes << sources << mixers;
}

void TestOBSPropertyInspector::renamesReachTheKeysOnThePages()
{
    QFETCH(QString, eventType);
    QFETCH(QJsonObject, eventData);
    QFETCH(QJsonObject, written);
    QFETCH(QJsonObject, edited);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, sceneOptions);
    QFETCH(QStringList, sourceOptions);
    QFETCH(QStringList, mixerOptions);
    QVERIFY(connectPanel());
    using O = QJsonObject;
    m_panel->willAppear(kObsScene, "k1", O{{"scene", "A"}});
    m_panel->willAppear(kObsSource, "k2", O{{"scene", "A"}, {"sourceId", "S"}});
    m_panel->willAppear(kObsScene, "k3", O{{"scene", "B"}});
    m_panel->willAppear(kObsSource, "k4", O{{"scene", "B"}, {"sourceId", "G"}});
    m_panel->willAppear(kObsMixerAudio, "k5", O{{"mixerSourceId", "Mic"}});
    m_panel->willAppear(kObsSource, "k6", O{{"scene", "A"}, {"sourceId", "Mic"}});
    // Scene A nested in scene B as a source.
    m_panel->willAppear(kObsSource, "k7", O{{"scene", "B"}, {"sourceId", "A"}});
    // An input that shares a scene's name.
    m_panel->willAppear(kObsMixerAudio, "k8", O{{"mixerSourceId", "A"}});
    m_panel->updatePropertyInspectorDisplay(kObsSource, "edited", {{"scene", "A"}, {"sourceId", "Mic"}});
    // Setting the mixer text directly lets the mixer button's rename be seen while the edited key
    // is a source key.
    button("mixerSourceButton")->setText("Mic");

    QSignalSpy changes(m_panel.get(), &OBSPropertyInspector::sigSetSettings);
    m_server->sendEvent(eventType, eventData);
    QVERIFY(sync());
    QCOMPARE(announced(changes), written);
    // The size check catches a context announced more than once, which announced() would hide.
    QCOMPARE(changes.size(), written.size());
    QCOMPARE((QStringList{text("sceneButton"), text("sourceButton"), text("mixerSourceButton")}), texts);
    QCOMPARE(options("sceneButton"), sceneOptions);
    QCOMPARE(options("sourceButton"), sourceOptions);
    QCOMPARE(options("mixerSourceButton"), mixerOptions);

    // The collection choice sends the edited key's settings as they are now.
    changes.clear();
    // Selecting a collection announces the edited key's whole settings, which is how they are read
    // back here.
    m_panel->onSelectOBSSceneCollection(QString());
    QCOMPARE(changes.size(), 1);
    QJsonObject now = changes.first().at(1).toJsonObject();
    // The collection entry is dropped because only the other fields are being compared.
    now.remove("sceneCollection");
    QCOMPARE(now, edited);
}

// `sourceOptions` right after the event, `storedSources` once the key is
// selected again and the options are rebuilt from the item table.
void TestOBSPropertyInspector::sceneEventsUpdateTheOptions_data()
{
    QTest::addColumn<QString>("eventType");
    QTest::addColumn<QJsonObject>("eventData");
    QTest::addColumn<QStringList>("sceneOptions");
    QTest::addColumn<QStringList>("sourceOptions");
    QTest::addColumn<QStringList>("storedSources");
    using O = QJsonObject;
    const QStringList scenes{"A", "B"};
    const QStringList sources{"G", "M1", "M2", "S"};
    // A new scene is added at the end of the scene options; the source options are not touched.
    QTest::newRow("scene created goes last")
        << "SceneCreated" << O{{"sceneName", "N"}, {"isGroup", false}}
        << QStringList{"A", "B", "N"} << sources << sources;
    // Removing scene A leaves its button text but clears its stored items, so selecting the key
    // again offers no sources.
    QTest::newRow("shown scene removed")
        << "SceneRemoved" << O{{"sceneName", "A"}, {"isGroup", false}} << QStringList{"B"}
        << sources << QStringList();
    // A group created in the program scene A reaches the stored items (at the end) but not the
    // options on display.
    QTest::newRow("group created in the program scene")
        << "SceneCreated" << O{{"sceneName", "G2"}, {"isGroup", true}} << scenes << sources
        << QStringList{"G", "M1", "M2", "S", "G2"};
    // Removing group G also takes its members M1 and M2, both now and after reselection.
    QTest::newRow("group removed with its members")
        << "SceneRemoved" << O{{"sceneName", "G"}, {"isGroup", true}} << scenes << QStringList{"S"}
        << QStringList{"S"};
    QTest::newRow("item removed")
        << "SceneItemRemoved" << O{{"sceneName", "A"}, {"sourceName", "S"}, {"sceneItemId", 2}}
        << scenes << QStringList{"G", "M1", "M2"} << QStringList{"G", "M1", "M2"};
    // Without a source name the removal changes nothing, although the id matches S.
    QTest::newRow("item removed without a source name")
        << "SceneItemRemoved" << O{{"sceneName", "A"}, {"sceneItemId", 2}} << scenes << sources
        << sources;
    // A group removal without a name changes nothing either.
    QTest::newRow("group removed without a name")
        << "SceneRemoved" << O{{"isGroup", true}} << scenes << sources << sources;
}

void TestOBSPropertyInspector::sceneEventsUpdateTheOptions()
{
    QFETCH(QString, eventType);
    QFETCH(QJsonObject, eventData);
    QFETCH(QStringList, sceneOptions);
    QFETCH(QStringList, sourceOptions);
    QFETCH(QStringList, storedSources);
    QVERIFY(connectPanel());
    const QJsonObject key{{"scene", "A"}, {"sourceId", "S"}};
    m_panel->updatePropertyInspectorDisplay(kObsSource, "key", key);
    m_server->sendEvent(eventType, eventData);
    QVERIFY(sync());
    QCOMPARE(options("sceneButton"), sceneOptions);
    QCOMPARE(options("sourceButton"), sourceOptions);
    // The button texts keep following the key's settings whatever the event removed.
    QCOMPARE(text("sceneButton"), QString("A"));
    QCOMPARE(text("sourceButton"), QString("S"));
    // Selecting the key again rebuilds the source options from the stored items of scene A.
    m_panel->updatePropertyInspectorDisplay(kObsSource, "key", key);
    QCOMPARE(options("sourceButton"), storedSources);
}

// A source key press shows a hidden item or hides a shown one; inside a
// group the request names the group.
void TestOBSPropertyInspector::enableStateFollowsTheItem_data()
{
    QTest::addColumn<QJsonObject>("eventData"); // empty: no event
    QTest::addColumn<QString>("source");
    QTest::addColumn<QJsonObject>("request");
    using O = QJsonObject;
    // With no event, S is known as shown, so a press hides it.
    QTest::newRow("shown source") << O() << "S"
                                  << O{{"sceneName", "A"}, {"sceneItemId", 2}, {"sceneItemEnabled", false}};
    QTest::newRow("source hidden in OBS")
        << O{{"sceneName", "A"}, {"sceneItemId", 2}, {"sceneItemEnabled", false}} << "S"
        << O{{"sceneName", "A"}, {"sceneItemId", 2}, {"sceneItemEnabled", true}};
    // M1 is item 3 inside G, so the request names the group G as its scene.
    QTest::newRow("group member hidden in OBS")
        << O{{"sceneName", "G"}, {"sceneItemId", 3}, {"sceneItemEnabled", false}} << "M1"
        << O{{"sceneName", "G"}, {"sceneItemId", 3}, {"sceneItemEnabled", true}};
    // Read as a group's member, it would match every item outside a group.
    QTest::newRow("event without a scene")
        << O{{"sceneItemId", 2}, {"sceneItemEnabled", false}} << "S"
        << O{{"sceneName", "A"}, {"sceneItemId", 2}, {"sceneItemEnabled", false}};
}

void TestOBSPropertyInspector::enableStateFollowsTheItem()
{
    QFETCH(QJsonObject, eventData);
    QFETCH(QString, source);
    QFETCH(QJsonObject, request);
    QVERIFY(connectPanel());
    if (!eventData.isEmpty())
        m_server->sendEvent("SceneItemEnableStateChanged", eventData);
    // The sync runs even without an event, so the start-up frames are handled before the press.
    QVERIFY(sync());
    m_panel->keyDown(kObsSource, {{"scene", "A"}, {"sourceId", source}}, false);
    // The request reaches the server asynchronously, hence the retrying compare.
    QTRY_COMPARE_WITH_TIMEOUT(requests(*m_server, "SetSceneItemEnabled").size(), 1, kWait);
    QCOMPARE(requests(*m_server, "SetSceneItemEnabled").first().value("requestData").toObject(), request);
}

// Connected, the options follow the key's scene; disconnected they stay.
void TestOBSPropertyInspector::selectionWhileDisconnectedKeepsTheOptions_data()
{
    QTest::addColumn<bool>("disconnect");
    QTest::addColumn<QStringList>("sourceOptions");
    // Connected, selecting a key on the unknown scene "Nope" leaves no source options.
    QTest::newRow("connected") << false << QStringList();
    QTest::newRow("disconnected") << true << QStringList{"G", "M1", "M2", "S"};
}

void TestOBSPropertyInspector::selectionWhileDisconnectedKeepsTheOptions()
{
    QFETCH(bool, disconnect);
    QFETCH(QStringList, sourceOptions);
    QVERIFY(connectPanel());
    m_panel->updatePropertyInspectorDisplay(kObsSource, "key", {{"scene", "A"}, {"sourceId", "S"}});
    if (disconnect) {
        QSignalSpy state(m_panel.get(), &OBSPropertyInspector::sigConnectionStateChanges);
        m_server->dropConnection();
        // The panel must report the loss before the next selection, so that the selection is made
        // while disconnected.
        QVERIFY(state.wait(kWait));
        QCOMPARE(state.first().first().toBool(), false);
    }
    m_panel->updatePropertyInspectorDisplay(kObsSource, "other", {{"scene", "Nope"}, {"sourceId", "X"}});
    // The texts follow the key's settings even though no option matches them.
    QCOMPARE(text("sceneButton"), QString("Nope"));
    QCOMPARE(text("sourceButton"), QString("X"));
    QCOMPARE(options("sourceButton"), sourceOptions);
}

QTEST_MAIN(TestOBSPropertyInspector)
#include "tst_obspropertyinspector.moc"
