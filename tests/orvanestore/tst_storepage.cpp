// Our store page in the store window, end to end: the page connects to the
// bridge with this run's token, loads its catalogue from a loopback HTTP
// server, and its buttons drive real requests. A confirmed plugin install
// is downloaded by the page, unpacked into the plugins folder, recorded in
// the store cache and loaded, and the page says so; an install that fails
// says why. Closing the window frees the page and its renderer process. The user's questions are answered through the message box
// seam, and what the page shows is read back from it.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "OVCommon/src/utilities.h"
#include "orvanestore/ovstore.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "testhttpserver.h"
#include "testmain.h"
#include "testsupport.h"
#include "urlrecorder.h"

#include <memory>

#include <unistd.h>

namespace {

using namespace TestSupport;

// Drives the store window's page from C++ by running JavaScript in its view and reading the DOM
// back, while a local HTTP server plays the catalogue and download host. initTestCase builds the
// served archives and catalogue, puts a plugin and its cache record on disk, points the config at
// the catalogue and opens the store; every slot after it shares that one store, its view, the
// recorded URLs and the scripted answer in m_answer. Qt runs the slots in declared order, and
// later ones depend on earlier ones: the reopen test replaces m_view, and installs change the
// installed list the failure rows compare against.
constexpr int kStartWait = 20000; // the first page starts the web engine
constexpr int kWait = 10000;
// Extra response header sent with every served file, so the store page, loaded from another
// origin, may fetch the catalogue and archives.
const QByteArray kAnyPage = "Access-Control-Allow-Origin: *\r\n";
// Bytes served as the sound; they are only compared back once saved in the audio folder.
const QByteArray kSound = "ID3 not really a sound, but served as one";

// A JavaScript string literal of `text`.
QString jsString(const QString &text)
{
    // A one-element JSON array, compacted, is the text quoted and escaped in brackets. Stripping
    // the first and last byte leaves the quoted string: text He said "hi" becomes ["He said
    // \"hi\""] and then "He said \"hi\"".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A catalogue entry. The homepage key is added only when one is given, and it becomes the item's
// web link that the links test clicks as #plugins-0 a.web.
QJsonObject item(const QString &title, const QString &url, const QString &homepage = QString())
{
    QJsonObject entry{{"title", title}, {"url", url}, {"description", "A " + title}};
    if (!homepage.isEmpty())
        entry.insert("homepage", homepage);
    return entry;
}

// The store cache's record of `fileName` in `module`.
QJsonObject cacheRecord(const QString &module, const QString &fileName)
{
    // Reads the cache file's array for the module, such as "plugins". The result is an empty
    // object when the module has no record with that file name, which the declined-install test
    // relies on.
    const QJsonArray records = readObject(OVStoreCacheHandler::cacheFilePath()).value(module).toArray();
    for (const QJsonValue &record : records) {
        if (record.toObject().value("fileName").toString() == fileName)
            return record.toObject();
    }
    return {};
}

bool sameFolder(const QString &a, const QString &b)
{
    // Compares paths after cleaning, so "/x/plugins/" and "/x/plugins" match whatever form the
    // store reports.
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// The web engine's renderer processes that run below this one (the engine
// forks them from a helper process of its own).
QList<qint64> rendererProcesses()
{
    const QHash<qint64, qint64> parents = TestSupport::processParents();
    // Walks up the parent chain until it meets this process or reaches pid 1 or below. A pid
    // missing from the map yields 0 and also stops the walk. For example, renderer 300 with helper
    // 200 under test process 100 returns true at 100.
    const auto below = [&parents](qint64 pid) {
        for (qint64 up = parents.value(pid); up > 1; up = parents.value(up)) {
            if (up == ::getpid())
                return true;
        }
        return false;
    };
    QList<qint64> renderers;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        // The engine writes its arguments back as one line.
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(it.key()));
        // Only descendants are read. Their cmdline must carry the renderer type flag, which leaves
        // out the helper process the renderers fork from.
        if (below(it.key()) && command.open(QIODevice::ReadOnly)
            && command.readAll().contains("--type=renderer"))
            renderers << it.key();
    }
    return renderers;
}

} // namespace

class TestStorePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageShowsGreetingCacheAndCatalogue();
    void closingFreesThePageUntilItOpensAgain();
    void installDownloadsUnpacksAndLoadsThePlugin();
    void installOfAPresentPluginNeedsNoDownload();
    void declinedInstallOnlyAnswers();
    void failedInstallSaysWhy_data();
    void failedInstallSaysWhy();
    void refusedConnectionSaysWhy();
    void confirmedSoundLandsInTheAudioFolder();
    void pageButtonsAndLinksReachTheProgram_data();
    void pageButtonsAndLinksReachTheProgram();
    void catalogueOutsideTheLimitsIsRefused_data();
    void catalogueOutsideTheLimitsIsRefused();

private:
    QVariant js(const QString &script);
    QString text(const QString &selector);
    // The status line of the catalogue item of that title.
    QString status(const QString &module, const QString &title);
    // False when the page lists no such item.
    bool click(const QString &module, const QString &title, const QString &button);
    QStringList received();
    // The page's installed list as module:title, and the catalogue items
    // marked installed.
    QString installedList();
    QString installedItems();
    void serveCatalogue(const QString &path, const QJsonObject &catalogue);

    // Holds the archives built in initTestCase until they are read into the server.
    QTemporaryDir m_files;
    TestHttpServer m_http;
    // Receives every http, https and file URL the program asks the desktop to open, so links can
    // be checked without launching anything.
    UrlRecorder m_urls;
    std::unique_ptr<OVStore> m_store;
    // Raw pointer into the store's widget tree; it must be fetched again after the store closes
    // and reopens, since closing deletes the view.
    QWebEngineView *m_view = nullptr;
    // What every message box answers; each test sets it before clicking.
    CustomMessageBox::Button m_answer = QMessageBox::Ok;
    // The text of each question asked, in order; cleared only where a test counts them.
    QStringList m_questions;
};

void TestStorePage::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    clearDataFolder();
    QVERIFY(makeDataFolders());
    QVERIFY(QDir().mkpath(Utilities::getOrvanePluginsPath()));
    QVERIFY(QDir().mkpath(Utilities::getOrvaneAudioPath()));
    // Routes QDesktopServices::openUrl for these schemes to m_urls' open slot instead of the
    // system.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &m_urls, "open");
    // Answers each message box with m_answer and records its text, so confirmations need no user.
    CustomMessageBox::setResponder([this](QMessageBox::Icon, const QString &, const QString &text) {
        m_questions << text;
        return m_answer;
    });

    QVERIFY(m_http.start());
    const QString base = m_http.baseUrl();
    const QString archive = m_files.filePath("x.ovPlugin.zip");
    // A valid plugin archive; its tool.js content is compared after unpacking.
    QVERIFY(writeArchive(archive, {{"x.ovPlugin/manifest.json", R"({"Name": "Example Tool", "Actions": []})"},
                                   {"x.ovPlugin/code/tool.js", "// the tool"}}));
    m_http.serve("/files/x.ovPlugin.zip", readBytes(archive), "application/zip", kAnyPage);
    const QString broken = m_files.filePath("b.ovPlugin.zip");
    // An archive whose second entry climbs out of its folder; the page must report it refused and
    // nothing may land in the plugins folder.
    QVERIFY(writeArchive(broken, {{"b.ovPlugin/manifest.json", "{}"}, {"b.ovPlugin/../../evil", "x"}}));
    m_http.serve("/files/b.ovPlugin.zip", readBytes(broken), "application/zip", kAnyPage);
    m_http.serve("/files/beep.mp3", kSound, "audio/mpeg", kAnyPage);
    // Seven items, but the page is expected to list six: the file: URL entry is the one left out
    // as unusable. y, z and m archives are never served.
    serveCatalogue("/catalogue.json",
                   {{"plugins", QJsonArray{item("Example Tool", base + "/files/x.ovPlugin.zip",
                                                "https://example.invalid/tool"),
                                           item("Present Tool", base + "/files/y.ovPlugin.zip"),
                                           item("Declined Tool", base + "/files/z.ovPlugin.zip"),
                                           item("Broken Tool", base + "/files/b.ovPlugin.zip"),
                                           item("Missing Tool", base + "/files/m.ovPlugin.zip"),
                                           item("Not a web file", "file:///etc/passwd")}},
                    {"sounds", QJsonArray{item("Beep", base + "/files/beep.mp3")}},
                    {"links", QJsonArray{QJsonObject{{"title", "Help"}, {"url", "https://example.invalid/help"}}}}});

    // A plugin on this computer already, with its store record.
    QVERIFY(writeBytes(Utilities::getOrvanePluginsPath() + "/y.ovPlugin/manifest.json", "{}"));
    // Present Tool exists on disk with an install record, so the page should mark it installed and
    // later find it without downloading.
    QVERIFY(OVStoreCacheHandler::updateStoreCacheData("plugins", "Present Tool", "y.ovPlugin",
                                                      Utilities::getOrvanePluginsPath() + "/y.ovPlugin",
                                                      base + "/files/y.ovPlugin.zip", "install"));
    // Written before the store is created, so the first load already fetches this catalogue.
    QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat)
        .setValue("Store/CatalogueUrl", base + "/catalogue.json");

    m_store = std::make_unique<OVStore>(nullptr, 0);
    m_store->loadStore("discover");
    // The view exists as soon as loadStore returns; the page itself loads afterwards, hence the
    // timed waits below.
    m_view = m_store->findChild<QWebEngineView *>();
    QVERIFY(m_view);
    QTRY_COMPARE_WITH_TIMEOUT(text("#greeting dd[data-field=defaultDisplay]"), QString("discover"), kStartWait);
    // Waiting here means every test starts with the catalogue rendered and the bridge greeted.
    QTRY_COMPARE_WITH_TIMEOUT(text("#catalogueStatus"),
                              QString("Catalogue loaded: 6 items (1 unusable entry left out)"), kWait);
}

void TestStorePage::cleanupTestCase()
{
    // The responder captures this object, so it is cleared before the store and its dialogs go.
    CustomMessageBox::setResponder({});
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
    // Destroying the store here, rather than with the test object, ends the page while the web
    // engine is still running.
    m_store.reset();
}

void TestStorePage::pageShowsGreetingCacheAndCatalogue()
{
    QCOMPARE(text("#connection"), QString("Connected"));
    QCOMPARE(text("#greeting dd[data-field=device]"), Utilities::getCurrentDevice());
    QCOMPARE(text("#greeting dd[data-field=version]"), QString("2.10.179.426"));
    // The store cache's install record, and the item it marks.
    QCOMPARE(installedList(), QString("plugins:Present Tool"));
    QCOMPARE(installedItems(), QString("Present Tool"));
    QCOMPARE(js("Array.from(document.querySelectorAll('.item .title')).map(e => e.textContent).join()").toString(),
             QString("Example Tool,Present Tool,Declined Tool,Broken Tool,Missing Tool,Beep"));
    QCOMPARE(received(), QStringList{"Received hello"});
}

// A closed store keeps only its bridge; opening it again builds the page
// anew, which connects again.
void TestStorePage::closingFreesThePageUntilItOpensAgain()
{
    // Proves that a renderer exists before the close, so its absence later means the close freed
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(!rendererProcesses().isEmpty(), kWait);
    QVERIFY(m_store->isPageConnected());

    m_store->close();

    QTRY_VERIFY_WITH_TIMEOUT(!m_store->findChild<QWebEngineView *>(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(rendererProcesses().isEmpty(), kWait);
    // The bridge outlives the page but must notice that the page's socket is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!m_store->isPageConnected(), kWait);

    m_store->loadStore("tutorials");
    // The old pointer was deleted with the closed page's view.
    m_view = m_store->findChild<QWebEngineView *>();
    QVERIFY(m_view);
    QTRY_COMPARE_WITH_TIMEOUT(text("#greeting dd[data-field=defaultDisplay]"), QString("tutorials"), kStartWait);
    QCOMPARE(text("#connection"), QString("Connected"));
    QVERIFY(m_store->isPageConnected());
    QVERIFY(m_store->isVisible());
    QVERIFY(!rendererProcesses().isEmpty());
}

void TestStorePage::installDownloadsUnpacksAndLoadsThePlugin()
{
    QSignalSpy loaded(m_store.get(), &OVStore::sigLoadPlugin);
    QSignalSpy shown(m_store.get(), &OVStore::sigShowRedownloadedPlugin);
    m_answer = QMessageBox::Ok;
    m_questions.clear();

    QVERIFY(click("plugins", "Example Tool", "add"));

    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, kWait);
    QCOMPARE(loaded.first().at(0).toString(), QString("x.ovPlugin"));
    QVERIFY(sameFolder(loaded.first().at(1).toString(), Utilities::getOrvanePluginsPath()));
    // Exactly one confirmation: the question is cleared above, and the install must not ask again
    // on its own.
    QCOMPARE(m_questions.size(), 1);
    QVERIFY(m_questions.first().contains("Example Tool"));
    QVERIFY(received().contains("Received confirmInstallPlugin \"Example Tool\""));
    QVERIFY(m_http.requests().contains("/files/x.ovPlugin.zip"));
    // The page learns the end, and its installed list follows.
    QTRY_COMPARE_WITH_TIMEOUT(status("plugins", "Example Tool"), QString("Installed"), kWait);
    // A log line with "instead" would mean the download was treated as a page rather than an
    // archive.
    QVERIFY(!text("#log").contains("instead")); // the download's frame never loaded
    QCOMPARE(installedList(), QString("plugins:Present Tool,plugins:Example Tool"));
    // Catalogue order, not install order: Example Tool precedes Present Tool in the served list.
    QCOMPARE(installedItems(), QString("Example Tool,Present Tool"));

    const QString folder = Utilities::getOrvanePluginsPath() + "/x.ovPlugin";
    QCOMPARE(readBytes(folder + "/code/tool.js"), QByteArray("// the tool"));
    const QJsonObject record = cacheRecord("plugins", "x.ovPlugin");
    QCOMPARE(record.value("operation").toString(), QString("install"));
    QCOMPARE(record.value("title").toString(), QString("Example Tool"));
    QVERIFY(sameFolder(record.value("localFile").toString(), folder));
    QVERIFY(shown.isEmpty());
}

void TestStorePage::installOfAPresentPluginNeedsNoDownload()
{
    QSignalSpy loaded(m_store.get(), &OVStore::sigLoadPlugin);
    QSignalSpy shown(m_store.get(), &OVStore::sigShowRedownloadedPlugin);
    m_answer = QMessageBox::Ok;

    QVERIFY(click("plugins", "Present Tool", "add"));

    QTRY_COMPARE_WITH_TIMEOUT(status("plugins", "Present Tool"),
                              QString("Installed: it was already on this computer"), kWait);
    // An install of something already present shows the existing plugin instead of loading it
    // anew.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().at(0).toString(), QString("y.ovPlugin"));
    QVERIFY(sameFolder(shown.first().at(1).toString(), Utilities::getOrvanePluginsPath()));
    QCOMPARE(cacheRecord("plugins", "y.ovPlugin").value("operation").toString(), QString("install"));
    QVERIFY(!m_http.requests().contains("/files/y.ovPlugin.zip"));
    QVERIFY(loaded.isEmpty());
}

void TestStorePage::declinedInstallOnlyAnswers()
{
    QSignalSpy loaded(m_store.get(), &OVStore::sigLoadPlugin);
    QSignalSpy shown(m_store.get(), &OVStore::sigShowRedownloadedPlugin);
    m_answer = QMessageBox::Cancel;
    // received() lists newest first, so the entries added since are the first size minus before.
    // With 3 before and 4 after, mid(0, 1) is just the cancel answer.
    const int before = received().size();

    QVERIFY(click("plugins", "Declined Tool", "add"));

    QTRY_COMPARE_WITH_TIMEOUT(status("plugins", "Declined Tool"), QString("Install cancelled"), kWait);
    QCOMPARE(received().mid(0, received().size() - before),
             QStringList{"Received cancelInstallPlugin \"Declined Tool\""});
    QVERIFY(!m_http.requests().contains("/files/z.ovPlugin.zip"));
    QVERIFY(!QFileInfo::exists(Utilities::getOrvanePluginsPath() + "/z.ovPlugin"));
    QVERIFY(cacheRecord("plugins", "z.ovPlugin").isEmpty());
    QVERIFY(loaded.isEmpty());
    QVERIFY(shown.isEmpty());
}

// The item says why; nothing is installed and the installed list stays.
void TestStorePage::failedInstallSaysWhy_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");

    // Fails at unpacking, after a download that did succeed.
    QTest::newRow("entry up a folder")
        << "Broken Tool"
        << "Not installed: the archive could not be unpacked: Refused entry name: b.ovPlugin/../../evil";
    // Its archive path is never served, so the page receives something other than an archive.
    QTest::newRow("no archive sent") << "Missing Tool"
                                     << "Not installed: the server sent a page instead of the archive";
}

void TestStorePage::failedInstallSaysWhy()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QSignalSpy loaded(m_store.get(), &OVStore::sigLoadPlugin);
    m_answer = QMessageBox::Ok;
    // Captured before the click, so rows compare against whatever earlier tests installed.
    const QString list = installedList();
    const QStringList plugins = QDir(Utilities::getOrvanePluginsPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);

    QVERIFY(click("plugins", title, "add"));

    QTRY_COMPARE_WITH_TIMEOUT(status("plugins", title), shown, kWait);
    QCOMPARE(installedList(), list);
    QCOMPARE(QDir(Utilities::getOrvanePluginsPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), plugins);
    QVERIFY(loaded.isEmpty());
}

// The bridge closes a connection with a wrong token and says why; the page
// shows it, and connects again when it is given the right one.
void TestStorePage::refusedConnectionSaysWhy()
{
    // A 32-character token of all 'a' cannot match this run's token, so the bridge must refuse it.
    js(QStringLiteral("connectSocket(%1, %2, %3)")
           .arg(jsString(QString::number(m_store->getServerPort())), jsString(QString(32, 'a')),
                jsString(OVStore::catalogueUrl())));

    QTRY_COMPARE_WITH_TIMEOUT(text("#connection"),
                              QString("Not connected: Orvane closed the connection (wrong token)"), kWait);
    // connectScript carries the right token, so running it reconnects the same page without
    // reloading it.
    js(m_store->connectScript());
    QTRY_COMPARE_WITH_TIMEOUT(text("#connection"), QString("Connected"), kWait);
}

// A sound is a file the web view could show itself: the page still hands it
// over as a download and stays.
void TestStorePage::confirmedSoundLandsInTheAudioFolder()
{
    m_answer = QMessageBox::Ok;
    const QString url = m_view->url().toString();

    QVERIFY(click("sounds", "Beep", "add"));

    const QString saved = Utilities::getOrvaneAudioPath() + "/beep.mp3";
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(saved), kSound, kWait);
    QCOMPARE(status("sounds", "Beep"), QString("Downloaded beep.mp3"));
    // An unchanged URL shows that the page did not navigate to the sound, which the view could
    // have played itself.
    QCOMPARE(m_view->url().toString(), url);
}

void TestStorePage::pageButtonsAndLinksReachTheProgram_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("opened"); // empty: the main window is asked to show

    QTest::newRow("show Orvane") << "#showOrvane" << QString();
    QTest::newRow("sound folder") << "#openLibrary" << Utilities::getOrvaneAudioPath();
    // The first plugin item is Example Tool, whose homepage was set in initTestCase.
    QTest::newRow("item's page") << "#plugins-0 a.web" << "https://example.invalid/tool";
    QTest::newRow("catalogue link") << "#links a" << "https://example.invalid/help";
}

void TestStorePage::pageButtonsAndLinksReachTheProgram()
{
    QFETCH(QString, selector);
    QFETCH(QString, opened);
    QSignalSpy show(m_store.get(), &OVStore::sigShowOrvane);
    const qsizetype urls = m_urls.urls().size();
    const QString url = m_view->url().toString();

    js(QStringLiteral("document.querySelector(%1).click()").arg(jsString(selector)));

    if (opened.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(show.size(), 1, kWait);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_urls.urls().size(), urls + 1, kWait);
        const QUrl last = m_urls.urls().last();
        // A folder comes back as a file: URL, so its path is compared as a folder; web links
        // compare as text.
        if (last.isLocalFile())
            QVERIFY(sameFolder(last.path(), opened));
        else
            QCOMPARE(last.toString(), opened);
    }
    QCOMPARE(m_view->url().toString(), url); // links never navigate the store page
}

void TestStorePage::catalogueOutsideTheLimitsIsRefused_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");

    const auto sounds = [](int count) {
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(item(QString::number(i), QStringLiteral("https://example.invalid/%1.mp3").arg(i)));
        return QJsonDocument(QJsonObject{{"sounds", list}}).toJson(QJsonDocument::Compact);
    };
    // 500 is still accepted; 501 is one past the page's limit.
    QTest::newRow("500 items") << sounds(500) << "Catalogue loaded: 500 items";
    QTest::newRow("501 items") << sounds(501) << "Catalogue not loaded: it lists more than 500 items";
    // 1 << 20 padding bytes alone are exactly 1 MiB, so the whole body exceeds it.
    QByteArray large = R"({"sounds": [], "padding": ")" + QByteArray(1 << 20, 'x') + "\"}";
    QTest::newRow("over 1 MiB") << large << "Catalogue not loaded: the catalogue is larger than 1 MiB";
    QTest::newRow("not JSON") << QByteArray("<html>") << "Catalogue not loaded: it is not JSON";
    // A valid body with a 500 status, so only the status can make it fail.
    QTest::newRow("server error") << QByteArray("{}") << "Catalogue not loaded: the server answered 500";
}

void TestStorePage::catalogueOutsideTheLimitsIsRefused()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    // One path per row, such as "/catalogue-501-items.json", so each row's catalogue is served
    // separately.
    const QString path = QStringLiteral("/catalogue-%1.json").arg(QTest::currentDataTag()).replace(' ', '-');
    m_http.serve(path, body, "application/json", kAnyPage,
                 QTest::currentDataTag() == QByteArray("server error") ? "500 Internal Server Error" : "200 OK");
    QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat)
        .setValue("Store/CatalogueUrl", m_http.baseUrl() + path);

    // Reload reads the new URL from the config written above. The connection check after it shows
    // that the reloaded page reconnects.
    m_store->reloadStore();

    QTRY_COMPARE_WITH_TIMEOUT(text("#catalogueStatus"), shown, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(text("#connection"), QString("Connected"), kWait);
}

QVariant TestStorePage::js(const QString &script)
{
    QVariant result;
    bool answered = false;
    // runJavaScript answers asynchronously; qWaitFor spins the event loop until the callback sets
    // answered.
    m_view->page()->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        answered = true;
    });
    // On timeout the result stays an invalid QVariant, which callers turn into an empty string, an
    // empty list or false.
    if (!QTest::qWaitFor([&] { return answered; }, kWait))
        qWarning() << "no answer to" << script;
    return result;
}

QString TestStorePage::text(const QString &selector)
{
    // Returns null in JavaScript, and so an empty string here, when nothing matches the selector.
    return js(QStringLiteral("(e => e ? e.textContent : null)(document.querySelector(%1))").arg(jsString(selector)))
        .toString();
}

QString TestStorePage::status(const QString &module, const QString &title)
{
    return js(QStringLiteral("(Array.from(document.querySelectorAll('#' + %1 + ' .item'))"
                             ".find(e => e.querySelector('.title').textContent === %2) || {querySelector: () => null})"
                             ".querySelector('.status')?.textContent ?? null")
                  .arg(jsString(module), jsString(title)))
        .toString();
}

bool TestStorePage::click(const QString &module, const QString &title, const QString &button)
{
    // Clicks the button whose class is the given name, such as button.add, inside the first item
    // of that title in the module's section.
    return js(QStringLiteral("(e => e ? (e.querySelector('button.' + %3).click(), true) : false)("
                          "Array.from(document.querySelectorAll('#' + %1 + ' .item'))"
                          ".find(e => e.querySelector('.title').textContent === %2))")
               .arg(jsString(module), jsString(title), jsString(button)))
        .toBool();
}

// The answers the page logged, newest first.
QStringList TestStorePage::received()
{
    return js("Array.from(document.querySelectorAll('#log li')).map(e => e.textContent)"
              ".filter(t => t.startsWith('Received'))")
        .toStringList();
}

QString TestStorePage::installedList()
{
    // Each entry becomes module:title, joined by commas, for example "plugins:Present
    // Tool,plugins:Example Tool"; the title is the entry's first child node only.
    return js("Array.from(document.querySelectorAll('#installed li'))"
              ".map(e => e.dataset.module + ':' + e.firstChild.textContent).join()")
        .toString();
}

QString TestStorePage::installedItems()
{
    // Document order follows the catalogue, not the order of installs.
    return js("Array.from(document.querySelectorAll('.item.installed .title'))"
              ".map(e => e.textContent).join()")
        .toString();
}

void TestStorePage::serveCatalogue(const QString &path, const QJsonObject &catalogue)
{
    // The indented form of the JSON; only the body size matters for the limits, and those rows
    // serve their own bodies.
    m_http.serve(path, QJsonDocument(catalogue).toJson(), "application/json", kAnyPage);
}

OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestStorePage)

#include "tst_storepage.moc"
