// The property inspector's plugin page: a real web view loading the test
// plugin's page, which connects to the real plugin server with what the
// inspector passes it; the key is a slot of a real device view whose keypad
// is a headless virtual keypad, and the test plugin records what it is told.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include "keyslotfixture.h"
#include "OVCommon/src/language/languageutilities.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "core/ovcoreconfiguration.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "propertypanel/ovpropertyinspectorwidget.h"
#include "testpluginrun.h"
#include "testmain.h"
#include "testsupport.h"
#include "viewkeypad.h"
#include "ovlibrary/ui/webengineview.h"

namespace {

// Exercises the inspector's web page end to end, plus two pure helpers: the builder of the page's
// join call and the icon path resolver. initTestCase starts the test plugin once and copies the
// page into its pi folder, so every case shares one plugin and one server. init stages a fresh
// device view and inspector for each case and drains what the plugin has received so far. cleanup
// destroys them again, clears data and rewrites the manifest at version 1.0. Every wait uses
// kWait, in milliseconds, so 15 seconds.
constexpr int kWait = 15000;
const QString kModel = QString::fromLatin1(KeySlotFixture::kModel);
const QString kPosition = QString::fromLatin1(KeySlotFixture::kPosition);
const QString kAction = QStringLiteral("com.example.inspector.paged");
const QString kActionId = QStringLiteral("1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809");

// Only Version varies, so a test can put any string into the manifest and check that the page gets
// it back unchanged; PropertyInspectorPath names the page copied in initTestCase.
QJsonObject pluginManifest(const QString &version)
{
    return QJsonObject{{"Name", "inspector"},
                       {"Version", version},
                       {"CodePath", "testplugin"},
                       {"Category", "Inspected"},
                       {"PropertyInspectorPath", "pi/main.html"},
                       {"Actions", QJsonArray{QJsonObject{{"UUID", kAction}, {"Name", "Paged"}}}}};
}

// Single-line JSON, the form written to manifest.json.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Each private slot is a Qt Test case; the helpers share m_view, m_inspector and m_keypad, which
// exist only between init and cleanup.
class TestOVPropertyInspectorWeb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void callIsPlainOrRefused_data();
    void callIsPlainOrRefused();
    void pageParsesTheValuesBack_data();
    void pageParsesTheValuesBack();
    void everyLoadJoinsWithANewContext();
    void registrationReachesThePlugin();
    void releaseDeletesTheViewAtOnce();
    void iconFallsBackToResources_data();
    void iconFallsBackToResources();

private:
    // Shows the key at kPosition with `settings` and waits until its page was called.
    OVActionCanvasLabel *showKey(const QJsonObject &settings);
    // Looked up by object name on every call, so it returns null once the inspector has deleted
    // its view.
    QWebEngineView *webView() const;
    // Blocks until the asynchronous callback answers or kWait passes; on timeout it warns and
    // returns an invalid QVariant, which toBool reads as false.
    QVariant evaluate(const QString &script);
    // init calls this only to discard messages left over from earlier cases.
    QJsonArray received() { return TestPluginRun::received(kAction, kWait); }

    // Holds the plugin's files for the whole run.
    QTemporaryDir m_dir;
    QString m_pluginFolder;
    ViewKeypad m_keypad;
    // Reset in cleanup after m_inspector, which was shown a key from this view.
    std::unique_ptr<OVDeviceDisplayWidget> m_view;
    std::unique_ptr<OVPropertyInspectorWidget> m_inspector;
};

void TestOVPropertyInspectorWeb::initTestCase()
{
    // Aborts the run when no private home can be set up, as the message says it must run through
    // ctest.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY(m_dir.isValid());
    LanguageUtilities::instance(nullptr)->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    // An empty folder signals that the plugin could not be started.
    m_pluginFolder = TestPluginRun::start(m_dir.path(), "inspector.ovPlugin", OV_TEST_PLUGIN,
                                          pluginManifest("1.0"), kWait);
    QVERIFY(!m_pluginFolder.isEmpty());
    QVERIFY(QDir().mkpath(m_pluginFolder + "/pi"));
    // The inspector loads this page only when a key is shown, so copying it after the start is
    // early enough.
    QVERIFY(QFile::copy(OV_TEST_PLUGIN_PAGE, m_pluginFolder + "/pi/main.html"));
}

void TestOVPropertyInspectorWeb::cleanupTestCase()
{
    OVPluginManager::release();
    OVPluginServer::release();
}

void TestOVPropertyInspectorWeb::init()
{
    ProfileData page;
    // Puts an empty profile page for kModel on the virtual keypad into m_view.
    QVERIFY(ViewPages::stage(m_keypad, m_view, page, kModel));
    m_inspector = std::make_unique<OVPropertyInspectorWidget>(nullptr);
    received();
}

void TestOVPropertyInspectorWeb::cleanup()
{
    // The inspector goes first because it still holds the page opened for a key of m_view.
    m_inspector.reset();
    m_view.reset();
    m_keypad.stop();
    OVProfileManager::release();
    TestSupport::clearDataFolder();
    // pageParsesTheValuesBack overwrites the manifest, so the next case starts again from version
    // 1.0.
    QVERIFY(TestSupport::writeBytes(m_pluginFolder + "/manifest.json",
                                    compact(pluginManifest("1.0"))));
}

QWebEngineView *TestOVPropertyInspectorWeb::webView() const
{
    return m_inspector->findChild<QWebEngineView *>("PropertyInspectorWebView");
}

QVariant TestOVPropertyInspectorWeb::evaluate(const QString &script)
{
    QVariant result;
    bool answered = false;
    webView()->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        answered = true;
    });
    // qWaitFor keeps processing events, which lets the callback run.
    if (!QTest::qWaitFor([&] { return answered; }, kWait))
        qWarning() << "no answer to" << script;
    return result;
}

OVActionCanvasLabel *TestOVPropertyInspectorWeb::showKey(const QJsonObject &settings)
{
    // Returns null at whichever step fails, so callers need only QVERIFY(key).
    OVActionCanvasLabel *key = ViewPages::slotAt(*m_view, kPosition);
    if (!key)
        return nullptr;
    ActionData action = KeySlotFixture::pluginAction(kAction, kActionId);
    action.Settings = settings;
    key->setActionData(action);
    m_inspector->showActionPropertyInspectorWidget(key);
    // A non-empty inspector context shows the inspector has begun loading the page for this key.
    if (!webView() || !QTest::qWaitFor([&] { return !key->getPropertyInspectorContext().isEmpty(); }, kWait))
        return nullptr;
    // The page leaves joinArguments null until its join function has been called.
    if (!QTest::qWaitFor([&] { return evaluate("joinArguments !== null").toBool(); }, kWait))
        return nullptr;
    return key;
}

// An empty start marks a call that must be refused: a context holding an apostrophe, or an empty
// context. The action picks which connect function is named, so the shortcut action gets a
// different one.
void TestOVPropertyInspectorWeb::callIsPlainOrRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("start");
    QTest::newRow("plugin action") << kAction << "AB-12"
                                   << "connectOrvaneSocket('4321','AB-12','registerPropertyInspector','";
    QTest::newRow("shortcut action") << "com.vmix.shortcuts.shortcut" << "AB-12"
                                     << "connectSocket('4321','AB-12','registerPropertyInspector','";
    QTest::newRow("context with apostrophe") << kAction << "AB');alert(1);//" << "";
    QTest::newRow("empty context") << kAction << "" << "";
}

// Apostrophes and line separators in either object never reach the script raw.
void TestOVPropertyInspectorWeb::callIsPlainOrRefused()
{
    QFETCH(QString, action);
    QFETCH(QString, context);
    QFETCH(QString, start);
    // Apostrophe and backslash could end or bend a quoted literal, and U+2028 and U+2029 end a
    // line inside older JavaScript string literals.
    const QString hostile = QStringLiteral("a'b\\c") + QChar(0x2028) + QChar(0x2029);
    const QString call = OVPropertyInspectorWidget::propertyInspectorCall(
        action, 4321, context, QJsonObject{{"v", hostile}}, QJsonObject{{"v", hostile}});
    if (start.isEmpty()) {
        QVERIFY(call.isEmpty());
        return;
    }
    QVERIFY(call.startsWith(start));
    // Ten apostrophes are exactly the quotes around the five arguments (port, context, event name,
    // two objects); any more means one leaked from the values.
    QCOMPARE(call.count('\''), 10);
    QVERIFY(!call.contains(QChar(0x2028)) && !call.contains(QChar(0x2029)));
    QVERIFY(call.endsWith("')"));
}

// The value rows check that settings survive the round trip, including place markers a
// substitution step would consume; the last row puts script into the manifest version instead.
void TestOVPropertyInspectorWeb::pageParsesTheValuesBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("version");
    QTest::newRow("backslash and double quote") << "C:\\dir\\\"quoted\"" << "1.0";
    QTest::newRow("place markers") << "%5 %1 %%4" << "1.0";
    QTest::newRow("apostrophe, line separators")
        << QStringLiteral("it's") + QChar(0x2028) + QChar(0x2029) << "1.0";
    QTest::newRow("script in the manifest version") << "plain" << "1');document.title='pwned';//";
}

void TestOVPropertyInspectorWeb::pageParsesTheValuesBack()
{
    QFETCH(QString, value);
    QFETCH(QString, version);
    // Written before the key is shown, so the page receives this version.
    QVERIFY(TestSupport::writeBytes(m_pluginFolder + "/manifest.json",
                                    compact(pluginManifest(version))));
    OVActionCanvasLabel *key = showKey(QJsonObject{{"value", value}});
    QVERIFY(key);

    // The five strings the page was called with: port, inspector context, event name, info JSON
    // and action JSON.
    const QStringList arguments = evaluate("joinArguments").toStringList();
    QCOMPARE(arguments.size(), 5);
    QCOMPARE(arguments.at(0), QString::number(OVPluginServer::instance()->getServerPort()));
    QCOMPARE(arguments.at(1), key->getPropertyInspectorContext());
    QCOMPARE(arguments.at(2), QString("registerPropertyInspector"));
    const QJsonObject action = QJsonDocument::fromJson(arguments.at(4).toUtf8()).object();
    QCOMPARE(action.value("action").toString(), kAction);
    QCOMPARE(action.value("context").toString(), key->getContext());
    const QJsonObject payload = action.value("payload").toObject();
    QCOMPARE(payload.value("settings").toObject().value("value").toString(), value);
    // A single key, not part of a multi action.
    QCOMPARE(payload.value("isInMultiAction"), QJsonValue(false));
    QCOMPARE(payload.value("controller").toString(), key->getController());
    const QJsonObject info = QJsonDocument::fromJson(arguments.at(3).toUtf8()).object();
    QCOMPARE(info.value("plugin").toObject().value("version").toString(), version);
    // An unchanged title shows that the script in the version did not run.
    QCOMPARE(evaluate("document.title").toString(), QString("test inspector"));
}

void TestOVPropertyInspectorWeb::everyLoadJoinsWithANewContext()
{
    OVActionCanvasLabel *key = showKey(QJsonObject());
    QVERIFY(key);
    QWebEngineView *view = webView();
    // The view's container is shown and the window got an icon.
    QVERIFY(view->parentWidget()->isVisibleTo(m_inspector.get()));
    QVERIFY(!view->windowIcon().isNull());
    const QString first = key->getPropertyInspectorContext();
    QCOMPARE(evaluate("joinArguments[1]").toString(), first);

    // Reloading must produce a context different from first, and the page must join with that new
    // one.
    view->reload();
    QTRY_VERIFY_WITH_TIMEOUT(!key->getPropertyInspectorContext().isEmpty()
                                 && key->getPropertyInspectorContext() != first,
                             kWait);
    // The guard covers the moment after reload before the page sets joinArguments again.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate("joinArguments && joinArguments[1]").toString(),
                              key->getPropertyInspectorContext(), kWait);
}

// The page registers with the server; the view finds the key by the
// context and the key tells its plugin.
void TestOVPropertyInspectorWeb::registrationReachesThePlugin()
{
    // The connect stands in for the wiring that lets the view find the key by context and tell its
    // plugin.
    QSignalSpy registered(OVPluginServer::instance(), &OVPluginServer::sigRegisterPropertyInspector);
    connect(OVPluginServer::instance(), &OVPluginServer::sigRegisterPropertyInspector,
            m_view.get(), &OVDeviceDisplayWidget::propertyInspectorDidAppear);
    OVActionCanvasLabel *key = showKey(QJsonObject());
    QVERIFY(key);
    QTRY_COMPARE_WITH_TIMEOUT(registered.size(), 1, kWait);
    // First argument of the first emission.
    QCOMPARE(registered.first().first().toString(), key->getPropertyInspectorContext());

    QJsonArray told;
    // Messages are collected into told across retries, since received() is also the call init uses
    // to drain earlier messages.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QJsonValue &message : received())
                told.append(message);
            return TestPluginRun::eventsOf(told).contains("propertyInspectorDidAppear");
        }(),
        kWait);
    // Every such event must carry the key's own context, not the inspector's.
    for (const QJsonValue &message : told) {
        if (message.toObject().value("event") == "propertyInspectorDidAppear")
            QCOMPARE(message.toObject().value("context").toString(), key->getContext());
    }
    // Unhooks the view so nothing reaches it after cleanup resets m_view.
    disconnect(OVPluginServer::instance(), nullptr, m_view.get(), nullptr);
}

void TestOVPropertyInspectorWeb::releaseDeletesTheViewAtOnce()
{
    QVERIFY(showKey(QJsonObject()));
    QPointer<QWebEngineView> view = webView();
    QVERIFY(view);
    // The view must be gone without processing events, so the guarded pointer is already null.
    m_inspector->showSelectActionTipsWidget();
    QVERIFY(view.isNull());
    QVERIFY(m_inspector->currentPropertyInspectorUrl().isEmpty());
    // A second call with no view open must not create one.
    m_inspector->showSelectActionTipsWidget();
    QCOMPARE(webView(), nullptr);
}

void TestOVPropertyInspectorWeb::iconFallsBackToResources_data()
{
    // A path under CoreConfiguration beside the program falls back to
    // ../Resources/CoreConfiguration; with the program in /app/bin,
    // /app/bin/./CoreConfiguration/App-logo.png becomes
    // /app/Resources/CoreConfiguration/App-logo.png. A missing file or an empty path yields an
    // empty string.
    const QString program = QCoreApplication::applicationDirPath();
    const QString resources = QDir::cleanPath(program + "/../Resources/CoreConfiguration");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("used");
    QTest::newRow("existing file") << resources + "/App-logo.png" << resources + "/App-logo.png";
    QTest::newRow("beside the program")
        << program + "/./CoreConfiguration/App-logo.png" << resources + "/App-logo.png";
    QTest::newRow("nowhere") << program + "/CoreConfiguration/missing.png" << "";
    QTest::newRow("none") << "" << "";
}

void TestOVPropertyInspectorWeb::iconFallsBackToResources()
{
    QFETCH(QString, given);
    QFETCH(QString, used);
    QCOMPARE(WebEngineView::usableIconPath(given), used);
}

// The web engine needs a GUI application with shared OpenGL contexts.
OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestOVPropertyInspectorWeb)

#include "tst_ovpropertyinspectorwidgetweb.moc"
