// The store window: the page's requests are asked about and answered over
// the bridge, and confirmed installs, removals and deletions change the
// plugins, icons and audio folders and the store cache; the page hears how
// each install ended.
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include "core/ovcoreconfiguration.h"
#include "orvanestore/ovstore.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "storepageclient.h"
#include "testsupport.h"
#include "urlrecorder.h"
#include "OVCommon/src/utilities.h"

#include <memory>

using namespace TestSupport;
using StorePage::envelope;
using StorePage::kWait;
using StorePage::parse;
using Page = StorePage::Client;

namespace {

// Answers the store's questions and keeps their texts.
struct Answers
{
    // Installs a responder that records each question's text and icon and returns the one fixed
    // answer; the title argument is ignored. The lambda captures this, so an Answers must outlive
    // every question asked while it is installed.
    explicit Answers(QMessageBox::StandardButton answer)
    {
        CustomMessageBox::setResponder(
            [this, answer](QMessageBox::Icon icon, const QString &, const QString &text) {
                questions << text;
                icons << icon;
                return answer;
            });
    }
    // Clearing the responder here keeps a later question from reaching a lambda whose captured
    // this no longer exists.
    ~Answers() { CustomMessageBox::setResponder({}); }
    // Both lists grow together, one entry per question, so the same index in each describes the
    // same question.
    QStringList questions;
    QList<QMessageBox::Icon> icons;
};

// Writes Store/CatalogueUrl into the INI config and syncs it, so the value is on disk before the
// store under test is built. Rows that pass an empty string store an empty URL.
void setCatalogue(const QString &url)
{
    QSettings settings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat);
    settings.setValue("Store/CatalogueUrl", url);
    settings.sync();
}

// The cache is a JSON object keyed by module, each holding an array of records. This returns the
// first record whose fileName matches, or an empty object when there is none or the module key is
// missing. For example, cacheRecord("sounds", "beep") searches the "sounds" array for fileName
// "beep".
QJsonObject cacheRecord(const QString &module, const QString &fileName)
{
    const QJsonObject cache = readObject(OVStoreCacheHandler::cacheFilePath());
    for (const QJsonValue &value : cache.value(module).toArray()) {
        if (value.toObject().value("fileName").toString() == fileName)
            return value.toObject();
    }
    return {};
}

// Hidden entries are listed too, and the result is sorted by name. Comparing it to a fixed list
// therefore catches leftover archives, unpacking folders and hidden files, in a stable order.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The trailing slash lets kServer + "x.ovPlugin.zip" form a full https URL. The rows that ask for
// a missing name pass kServer alone.
const QString kServer = "https://store.example/files/";

} // namespace

// Each test builds its own OVStore(nullptr, 0) and page client. init empties the data folder
// first, so no test sees another test's files or cache.
class TestOVStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bridgeListensWhileTheWindowStaysHidden();

    // Requests and their questions.
    void questionAndReply_data();
    void questionAndReply();
    void refusedRequests_data();
    void refusedRequests();
    void oneQuestionAtATime();
    void installOfAPluginAlreadyThere_data();
    void installOfAPluginAlreadyThere();
    void uninstallOfAnInstalledPlugin();
    void iconPackRemovalDeletesTheFolder();
    void soundDeletion_data();
    void soundDeletion();

    // Completed downloads.
    void downloadFinished_data();
    void downloadFinished();
    void archivesAreUnpackedOneAfterAnother();

private:
    // Receives every URL opened through QDesktopServices during a test. Each init replaces it with
    // a fresh recorder.
    std::unique_ptr<UrlRecorder> m_browser;
};

void TestOVStore::initTestCase()
{
    // Stops the whole run unless the private test home can be set up.
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestOVStore::init()
{
    // The data folder is cleared and rebuilt before the URL handlers are set. The plugins, icons
    // and audio folders are then created, because the tests write into them and compare their
    // contents.
    clearDataFolder();
    QVERIFY(makeDataFolders());
    m_browser = std::make_unique<UrlRecorder>();
    // Routes these four schemes to the recorder's "open" slot, so nothing the store opens reaches
    // a real browser or a file handler.
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(scheme, m_browser.get(), "open");
    for (const QString &folder : {Utilities::getOrvanePluginsPath(), Utilities::getOrvaneIconsPath(),
                                  Utilities::getOrvaneAudioPath()})
        QVERIFY(QDir().mkpath(folder));
}

void TestOVStore::cleanup()
{
    // Unsets the handlers so none still points at the recorder that the next init destroys. Also
    // clears any responder a test set directly, as oneQuestionAtATime does without Answers.
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(scheme);
    CustomMessageBox::setResponder({});
}

// The window owns the bridge, which listens from the start; the window
// stays hidden until the store is opened.
void TestOVStore::bridgeListensWhileTheWindowStaysHidden()
{
    // Built with no parent and never shown. Opening the page connects it straight to the store's
    // bridge.
    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    QVERIFY(!store.isVisible());
    QVERIFY(store.isPageConnected());
    // At this point the only message the page has received is the hello, so last() is that
    // greeting.
    QCOMPARE(page.last().value("payload")["defaultDisplay"].toString(), QString());
}


// Each request is asked about once; Ok confirms it, Cancel changes nothing
// but the reply.
void TestOVStore::questionAndReply_data()
{
    // replies is the exact event sequence expected between the two hellos. pendingIn is empty when
    // no pending download should exist, and otherwise is the expected savePath.
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QString>("pendingIn"); // the folder a pending record names

    const QString plugins = Utilities::getOrvanePluginsPath();
    const QString icons = Utilities::getOrvaneIconsPath();
    // The plugin URL ends in .ovPlugin.zip and the icon pack URL in .ovIconPack.zip; the refused
    // rows in refusedRequests_data vary these suffixes.
    const QString plugin = kServer + "x.ovPlugin.zip";
    const QString pack = kServer + "p.ovIconPack.zip";
    const QString sound = kServer + "beep.mp3";
    // A confirmed plugin install both replies and leaves one pending record whose savePath is the
    // plugins folder.
    QTest::newRow("install plugin") << "requestInstallPlugin" << "plugins" << plugin << true
                                    << QStringList{"confirmInstallPlugin"} << plugins;
    QTest::newRow("install plugin, cancelled") << "requestInstallPlugin" << "plugins" << plugin
                                               << false << QStringList{"cancelInstallPlugin"} << "";
    // Not installed from the store: the page is told it is gone.
    QTest::newRow("uninstall plugin")
        << "requestUninstallPlugin" << "plugins" << plugin << true
        << QStringList{"confirmUninstallPlugin", "uninstall"} << "";
    // A cancelled uninstall gets only the cancel reply, with no "uninstall" follow-up.
    QTest::newRow("uninstall plugin, cancelled") << "requestUninstallPlugin" << "plugins"
                                                 << plugin << false
                                                 << QStringList{"cancelUninstallPlugin"} << "";
    QTest::newRow("install icon pack") << "requestInstallIconPack" << "icons" << pack << true
                                       << QStringList{"confirmInstallIconPack"} << icons;
    QTest::newRow("install icon pack, cancelled")
        << "requestInstallIconPack" << "icons" << pack << false
        << QStringList{"cancelInstallIconPack"} << "";
    // With no such pack installed, a confirmed icon pack uninstall gets only the confirm reply.
    // Unlike the plugin row, no "uninstall" message follows.
    QTest::newRow("uninstall icon pack") << "requestUninstallIconPack" << "icons" << pack << true
                                         << QStringList{"confirmUninstallIconPack"} << "";
    QTest::newRow("uninstall icon pack, cancelled")
        << "requestUninstallIconPack" << "icons" << pack << false
        << QStringList{"cancelUninstallIconPack"} << "";
    // A confirmed sound download replies but, as pendingIn shows, leaves no pending record. Plugin
    // and icon pack installs do leave one.
    QTest::newRow("download sound") << "requestDownloadAudio" << "sounds" << sound << true
                                    << QStringList{"confirmDownloadAudio"} << "";
    QTest::newRow("download sound, cancelled") << "requestDownloadAudio" << "sounds" << sound
                                               << false << QStringList{"cancelDownloadAudio"} << "";
    QTest::newRow("delete sound") << "requestDeleteAudio" << "sounds" << sound << true
                                  << QStringList{"confirmDeleteAudio"} << "";
    QTest::newRow("delete sound, cancelled") << "requestDeleteAudio" << "sounds" << sound << false
                                             << QStringList{"cancelDeleteAudio"} << "";
}

void TestOVStore::questionAndReply()
{
    QFETCH(QString, event);
    QFETCH(QString, module);
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QFETCH(QStringList, replies);
    QFETCH(QString, pendingIn);
    // Ok rows confirm the question and Cancel rows refuse it.
    Answers answers(ok ? QMessageBox::Ok : QMessageBox::Cancel);
    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    // The URL is padded with spaces, and the record checks below expect it unpadded. The title
    // holds non-ASCII characters that must survive unchanged into the question, the reply and the
    // record.
    page.send(module, event, {{"url", " " + url + " "}, {"title", "Example «1»"}});
    QVERIFY(page.settle(store));

    // Exactly one question is asked per request, always with the Question icon.
    QCOMPARE(answers.questions.size(), 1);
    QCOMPARE(answers.icons.first(), QMessageBox::Question);
    QVERIFY(answers.questions.first().contains("Example «1»"));
    // The whole event list is compared, so an extra, missing or reordered reply fails the row.
    QCOMPARE(page.events(), QStringList{"hello"} + replies + QStringList{"hello"});
    // The first reply must name the request's module and echo its title.
    const QJsonObject reply = page.message(replies.first());
    QCOMPARE(reply.value("orvaneStoreModule").toString(), module);
    QCOMPARE(reply.value("payload").toObject().value("title").toString(), QString("Example «1»"));
    if (replies.contains("uninstall"))
        QCOMPARE(page.message("uninstall").value("orvaneStoreModule").toString(), QString("plugins"));
    // In the freshly cleared data folder no x.ovPlugin folder exists, so a confirmed plugin
    // install must report that a download is needed.
    if (event == "requestInstallPlugin" && ok)
        QCOMPARE(reply.value("payload").toObject().value("needToDownload"), QJsonValue(true));

    QCOMPARE(store.pendingDownloads().size(), pendingIn.isEmpty() ? 0 : 1);
    if (!pendingIn.isEmpty()) {
        // fileName comes from the trimmed URL. For kServer + "x.ovPlugin.zip" that gives
        // "x.ovPlugin.zip", and savePath is the folder named by pendingIn.
        const StoreDownloadData record = store.pendingDownloads().first();
        QCOMPARE(record.module, module);
        QCOMPARE(record.serverFile, url);
        QCOMPARE(record.fileName, QFileInfo(url).fileName());
        QCOMPARE(record.savePath, pendingIn);
        QCOMPARE(record.title, QString("Example «1»"));
    }
    // init removed any earlier cache file, so its absence here shows the refusal wrote nothing.
    if (!ok) // a refusal writes nothing
        QVERIFY(!QFileInfo::exists(OVStoreCacheHandler::cacheFilePath()));
}

// Names that would reach outside their folder, archives from where they may
// not come and malformed requests: no question, no change, the cancel reply
// or none.
void TestOVStore::refusedRequests_data()
{
    // The message column holds a whole envelope, so rows can also send malformed ones. An empty
    // catalogue string still writes the setting.
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("reply"); // empty: none

    // Every request built here carries the title "T", so these rows are refused for their URL
    // alone.
    const auto request = [](const QString &event, const QString &module, const QString &url) {
        return envelope(module, event, {{"url", url}, {"title", "T"}});
    };
    const QString install = "requestInstallPlugin";
    QTest::newRow("plugin over plain http")
        << request(install, "plugins", "http://store.example/x.ovPlugin.zip") << ""
        << "cancelInstallPlugin";
    // The host matches the catalogue's, but port 8001 differs from 8000, so plain http is still
    // refused. oneQuestionAtATime uses a matching host and port.
    QTest::newRow("plugin from beside the catalogue")
        << request(install, "plugins", "http://127.0.0.1:8001/x.ovPlugin.zip")
        << "http://127.0.0.1:8000/catalogue.json" << "cancelInstallPlugin";
    QTest::newRow("plugin from a local file")
        << request(install, "plugins", "file:///tmp/x.ovPlugin.zip") << "" << "cancelInstallPlugin";
    // This row lacks the .zip suffix, and the next row lacks the .ovPlugin part.
    QTest::newRow("plugin not an archive")
        << request(install, "plugins", kServer + "x.ovPlugin") << "" << "cancelInstallPlugin";
    QTest::newRow("archive of no plugin")
        << request(install, "plugins", kServer + "evil.zip") << "" << "cancelInstallPlugin";
    QTest::newRow("plugin named ..")
        << request(install, "plugins", kServer + "x.ovPlugin.zip/..") << ""
        << "cancelInstallPlugin";
    // The install module must match the name's kind: an icon pack request for a plugin archive is
    // refused.
    QTest::newRow("icon pack named as a plugin")
        << request("requestInstallIconPack", "icons", kServer + "x.ovPlugin.zip") << ""
        << "cancelInstallIconPack";
    QTest::newRow("icon pack over plain http")
        << request("requestInstallIconPack", "icons", "http://s.example/p.ovIconPack.zip") << ""
        << "cancelInstallIconPack";
    QTest::newRow("uninstall plugin ..")
        << request("requestUninstallPlugin", "plugins", kServer + "..") << ""
        << "cancelUninstallPlugin";
    QTest::newRow("uninstall icon pack without a name")
        << request("requestUninstallIconPack", "icons", kServer) << "" << "cancelUninstallIconPack";
    QTest::newRow("delete sound without a name")
        << request("requestDeleteAudio", "sounds", kServer) << "" << "cancelDeleteAudio";
    QTest::newRow("delete sound .") << request("requestDeleteAudio", "sounds", kServer + ".")
                                    << "" << "cancelDeleteAudio";
    // %2E%2E is the percent-encoded form of "..", and it is refused just as the plain form is.
    QTest::newRow("delete sound .., encoded")
        << request("requestDeleteAudio", "sounds", kServer + "%2E%2E") << "" << "cancelDeleteAudio";
    // These last three rows are malformed envelopes and expect no reply at all: a url that is not
    // a string, a missing title, and a payload that is not an object.
    QTest::newRow("url not a string")
        << envelope("sounds", "requestDeleteAudio", {{"url", 5}, {"title", "T"}}) << "" << "";
    QTest::newRow("no title")
        << envelope("plugins", install, {{"url", kServer + "x.ovPlugin.zip"}}) << "" << "";
    QJsonObject notAnObject = envelope("plugins", install);
    // Replaces the payload object with the bare string "url".
    notAnObject.insert("payload", "url");
    QTest::newRow("payload not an object") << notAnObject << "" << "";
}

void TestOVStore::refusedRequests()
{
    QFETCH(QJsonObject, message);
    QFETCH(QString, catalogue);
    QFETCH(QString, reply);
    setCatalogue(catalogue);
    // Puts a file in the audio folder, so a deletion that went wrong would change the snapshot
    // taken below.
    QVERIFY(writeBytes(Utilities::getOrvaneAudioPath() + "/keep.mp3", "sound"));
    Answers answers(QMessageBox::Ok);
    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    // The snapshot covers the whole app data location after the page opens. Any file created,
    // changed or deleted by the request makes the final comparison fail.
    const QMap<QString, QByteArray> before = treeBytes(Utilities::getAppDataLocation());
    page.send(message);
    QVERIFY(page.settle(store));
    QVERIFY(answers.questions.isEmpty());
    // The reply, when a row expects one, sits between the two hellos.
    QStringList expected{"hello", "hello"};
    if (!reply.isEmpty())
        expected.insert(1, reply);
    QCOMPARE(page.events(), expected);
    QVERIFY(store.pendingDownloads().isEmpty());
    QCOMPARE(treeBytes(Utilities::getAppDataLocation()), before);
}

// The catalogue's own server may hand out archives over plain http.
// While a question is open, another request is refused without one.
void TestOVStore::oneQuestionAtATime()
{
    // The plugin URL below uses the same host and port as this catalogue, so its plain http
    // archive is accepted.
    setCatalogue("http://127.0.0.1:8000/catalogue.json");
    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    int asked = 0;
    // While the plugin question is still open, this responder sends a sound request and waits up
    // to kWait for its cancel. The wait's result is ignored because the checks after the question
    // cover it.
    CustomMessageBox::setResponder([&](QMessageBox::Icon, const QString &, const QString &) {
        ++asked;
        page.send("sounds", "requestDownloadAudio", {{"url", kServer + "b.mp3"}, {"title", "B"}});
        [[maybe_unused]] const bool refused = QTest::qWaitFor(
            [&] { return page.events().contains("cancelDownloadAudio"); }, kWait);
        return QMessageBox::Ok;
    });
    page.send("plugins", "requestInstallPlugin",
              {{"url", "http://127.0.0.1:8000/files/x.ovPlugin.zip"}, {"title", "A"}});
    // Other messages are handled meanwhile: no marker can follow this one.
    QTRY_VERIFY_WITH_TIMEOUT(page.events().contains("confirmInstallPlugin"), kWait);
    // Only the plugin request was asked about; the sound request was refused without a question.
    QCOMPARE(asked, 1);
    // The cancel comes before the confirm because it was sent while the question was still
    // unanswered.
    QCOMPARE(page.events(), (QStringList{"hello", "cancelDownloadAudio", "confirmInstallPlugin"}));
    QCOMPARE(page.message("cancelDownloadAudio").value("payload")["title"].toString(), QString("B"));
    // The single pending download belongs to the confirmed plugin install.
    QCOMPARE(store.pendingDownloads().size(), 1);
}

// A plugin whose folder is there needs no download: it is shown again and
// recorded. A cache record without the folder is not enough. An archive
// left from before goes in any case.
void TestOVStore::installOfAPluginAlreadyThere_data()
{
    // folder writes an x.ovPlugin folder with a manifest. recorded adds an install record to the
    // cache without any folder.
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("folder there") << true << false;
    QTest::newRow("folder there and recorded") << true << true;
    QTest::newRow("only a cache record") << false << true;
}

void TestOVStore::installOfAPluginAlreadyThere()
{
    QFETCH(bool, folder);
    QFETCH(bool, recorded);
    const QString plugins = Utilities::getOrvanePluginsPath();
    if (folder)
        QVERIFY(writeBytes(plugins + "/x.ovPlugin/manifest.json", "{}"));
    if (recorded)
        QVERIFY(OVStoreCacheHandler::updateStoreCacheData("plugins", "X", "x.ovPlugin", "", "",
                                                          "install"));
    // Every row starts with a stale x.ovPlugin.zip, which must be gone afterwards.
    QVERIFY(writeBytes(plugins + "/x.ovPlugin.zip", "an earlier archive"));
    Answers answers(QMessageBox::Ok);
    OVStore store(nullptr, 0);
    QSignalSpy shown(&store, &OVStore::sigShowRedownloadedPlugin);
    Page page;
    QVERIFY(page.open(store));
    page.send("plugins", "requestInstallPlugin", {{"url", kServer + "x.ovPlugin.zip"}, {"title", "X"}});
    QVERIFY(page.settle(store));

    // No download is needed exactly when the folder exists. A cache record alone still yields
    // needToDownload true and one pending download.
    QCOMPARE(page.message("confirmInstallPlugin").value("payload")["needToDownload"].toBool(),
             !folder);
    QVERIFY(!QFileInfo::exists(plugins + "/x.ovPlugin.zip"));
    QCOMPARE(store.pendingDownloads().size(), folder ? 0 : 1);
    QCOMPARE(shown.size(), folder ? 1 : 0);
    if (!folder)
        return;
    // The signal carries the plugin folder's name and the plugins folder path.
    QCOMPARE(shown.first(), (QVariantList{"x.ovPlugin", plugins}));
    const QJsonObject record = cacheRecord("plugins", "x.ovPlugin");
    // The record made for a redownloaded plugin has an empty localFile and keeps the request's
    // serverFile.
    QCOMPARE(record.value("operation").toString(), QString("install"));
    QCOMPARE(record.value("localFile").toString(), QString());
    QCOMPARE(record.value("serverFile").toString(), kServer + "x.ovPlugin.zip");
}

void TestOVStore::uninstallOfAnInstalledPlugin()
{
    // Only a cache record is written, with no plugin folder. Unlike the unrecorded uninstall in
    // questionAndReply, no "uninstall" message follows the confirm.
    QVERIFY(OVStoreCacheHandler::updateStoreCacheData("plugins", "X", "x.ovPlugin", "", "",
                                                      "install"));
    Answers answers(QMessageBox::Ok);
    OVStore store(nullptr, 0);
    QSignalSpy uninstall(&store, &OVStore::sigUninstallPlugin);
    Page page;
    QVERIFY(page.open(store));
    page.send("plugins", "requestUninstallPlugin", {{"url", kServer + "x.ovPlugin.zip"}, {"title", "X"}});
    QVERIFY(page.settle(store));
    QCOMPARE(page.events(), (QStringList{"hello", "confirmUninstallPlugin", "hello"}));
    QCOMPARE(uninstall.size(), 1);
    // The signal names the folder x.ovPlugin, not the archive x.ovPlugin.zip from the URL.
    QCOMPARE(uninstall.first(), (QVariantList{"x.ovPlugin", Utilities::getOrvanePluginsPath()}));
}

// Gone also while the icon library is closed; its neighbours stay.
void TestOVStore::iconPackRemovalDeletesTheFolder()
{
    const QString icons = Utilities::getOrvaneIconsPath();
    // Two packs are installed; q.ovIconPack is the neighbour that must survive.
    QVERIFY(writeBytes(icons + "/p.ovIconPack/icons.json", "[]"));
    QVERIFY(writeBytes(icons + "/q.ovIconPack/icons.json", "[]"));
    Answers answers(QMessageBox::Ok);
    OVStore store(nullptr, 0);
    QSignalSpy uninstall(&store, &OVStore::sigUninstallIconPack);
    Page page;
    QVERIFY(page.open(store));
    page.send("icons", "requestUninstallIconPack", {{"url", kServer + "p.ovIconPack.zip"}, {"title", "P"}});
    QVERIFY(page.settle(store));
    QCOMPARE(page.events(), (QStringList{"hello", "confirmUninstallIconPack", "hello"}));
    QCOMPARE(uninstall.size(), 1);
    QCOMPARE(uninstall.first(), (QVariantList{"p.ovIconPack", icons}));
    // Nothing is connected to sigUninstallIconPack, yet p.ovIconPack is gone, so the store deletes
    // the folder itself.
    QCOMPARE(entriesOf(icons), QStringList{"q.ovIconPack"});
    QCOMPARE(cacheRecord("icons", "p.ovIconPack").value("operation").toString(), QString("uninstall"));
}

// The downloaded file itself goes, never a folder; the cache knows the
// sound by its name without extension.
void TestOVStore::soundDeletion_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("the downloaded file") << false;
    QTest::newRow("a folder of that name") << true;
}

void TestOVStore::soundDeletion()
{
    QFETCH(bool, folder);
    const QString audio = Utilities::getOrvaneAudioPath();
    // Depending on the row, beep.mp3 is either a file or a folder holding a file. beep, without an
    // extension, is a separate file that must stay even though the cache names the sound "beep".
    QVERIFY(writeBytes(audio + (folder ? "/beep.mp3/inside" : "/beep.mp3"), "sound"));
    QVERIFY(writeBytes(audio + "/beep", "another sound"));
    Answers answers(QMessageBox::Ok);
    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    page.send("sounds", "requestDeleteAudio", {{"url", kServer + "beep.mp3"}, {"title", "Beep"}});
    QVERIFY(page.settle(store));
    QCOMPARE(page.events(), (QStringList{"hello", "confirmDeleteAudio", "hello"}));
    // The file is deleted, but a folder of the same name is left in place.
    QCOMPARE(QFileInfo::exists(audio + "/beep.mp3"), folder);
    QVERIFY(QFileInfo::exists(audio + "/beep"));
    // The record is looked up under "beep", without the extension, and keeps the request's title.
    const QJsonObject record = cacheRecord("sounds", "beep");
    QCOMPARE(record.value("operation").toString(), QString("uninstall"));
    QCOMPARE(record.value("title").toString(), QString("Beep"));
}

// An archive is unpacked beside its target and takes its place only whole
// and of the right shape; then it is recorded and loaded, and the page gets
// the new store cache. Anything else leaves the installed folder as it was,
// records nothing, loads nothing and tells the page why.
void TestOVStore::downloadFinished_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<Entry>>("entries"); // none: not an archive at all
    QTest::addColumn<QString>("failure");      // the start of the reason; empty: installed

    // The archive has one top folder, x.ovPlugin, containing a manifest whose content differs from
    // the old.json planted by the test body.
    const QList<Entry> plugin{{"x.ovPlugin/", ""}, {"x.ovPlugin/manifest.json", "{\"new\":1}"}};
    const QString unpacking = "the archive could not be unpacked: ";
    QTest::newRow("plugin") << "plugins" << "x.ovPlugin" << plugin << QString();
    QTest::newRow("icon pack") << "icons" << "p.ovIconPack"
                               << QList<Entry>{{"p.ovIconPack/icons.json", "[]"}} << QString();
    QTest::newRow("entry up a folder")
        << "plugins" << "x.ovPlugin" << (plugin + QList<Entry>{{"x.ovPlugin/../../evil", "x"}})
        << unpacking + "Refused entry name: x.ovPlugin/../../evil";
    // @ABS@ is replaced in the test body with a temporary directory's path, which varies between
    // runs. The expected reason therefore stops at "Refused entry name: ".
    QTest::newRow("absolute entry") << "plugins" << "x.ovPlugin"
                                    << (plugin + QList<Entry>{{"@ABS@/evil", "x"}})
                                    << unpacking + "Refused entry name: ";
    // The top folder is named y.ovPlugin, but the download was for x.ovPlugin.
    QTest::newRow("another plugin inside")
        << "plugins" << "x.ovPlugin" << QList<Entry>{{"y.ovPlugin/manifest.json", "{}"}}
        << "the archive holds y.ovPlugin instead of x.ovPlugin";
    QTest::newRow("files at the top")
        << "plugins" << "x.ovPlugin" << QList<Entry>{{"manifest.json", "{}"}}
        << unpacking + "Entry outside the archive's one top folder: manifest.json";
    // An empty entry list makes the test body write plain bytes instead of a zip file. Only the
    // reason's prefix is checked.
    QTest::newRow("not an archive") << "plugins" << "x.ovPlugin" << QList<Entry>{} << unpacking;
}

void TestOVStore::downloadFinished()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, failure);
    const bool installed = failure.isEmpty();
    // The temporary directory is the target of the absolute entry; it must still be free of "evil"
    // at the end.
    QTemporaryDir outside;
    for (Entry &entry : entries)
        entry.name.replace("@ABS@", outside.path());
    const QString folder = kind == "plugins" ? Utilities::getOrvanePluginsPath()
                                             : Utilities::getOrvaneIconsPath();
    const QString archive = folder + "/" + name + ".zip";
    QVERIFY(entries.isEmpty() ? writeBytes(archive, "not an archive") : writeArchive(archive, entries));
    // old.json stands for the installed folder's old content. It must survive a failure and be
    // gone after a successful replacement.
    QVERIFY(writeBytes(folder + "/" + name + "/old.json", "{}"));

    OVStore store(nullptr, 0);
    Page page;
    QVERIFY(page.open(store));
    QSignalSpy plugins(&store, &OVStore::sigLoadPlugin);
    QSignalSpy packs(&store, &OVStore::sigLoadIconPack);
    // Called directly, bypassing any network transfer. The arguments are the module, the title,
    // the server URL and the local archive path.
    store.downloadFinished(kind, "Title", kServer + name + ".zip", archive);
    // This is checked right after the call returns, so recording must happen only later, after the
    // unpacking.
    QVERIFY(!QFileInfo::exists(OVStoreCacheHandler::cacheFilePath())); // not before the unpack
    // Done once the archive and the unpacking folder are gone.
    QTRY_COMPARE_WITH_TIMEOUT(entriesOf(folder), QStringList{name}, kWait);
    // Exactly one outcome message follows the hello.
    QTRY_COMPARE_WITH_TIMEOUT(page.events(),
                              (QStringList{"hello", installed ? "installed" : "installFailed"}), kWait);
    QCOMPARE(page.last().value("orvaneStoreModule").toString(), kind);
    const QJsonObject outcome = page.last().value("payload").toObject();
    QCOMPARE(outcome.value("title").toString(), QString("Title"));
    if (installed)
        QVERIFY(!outcome.contains("reason"));
    else
        QVERIFY2(outcome.value("reason").toString().startsWith(failure),
                 qPrintable(outcome.value("reason").toString()));

    // "evil" must not appear beside the temporary directory's contents, at the app data root or in
    // the target folder, whatever the archive's entries asked for.
    QVERIFY(!QFileInfo::exists(outside.filePath("evil")));
    QVERIFY(!QFileInfo::exists(Utilities::getAppDataLocation() + "/evil"));
    QVERIFY(!QFileInfo::exists(folder + "/evil"));
    QCOMPARE(QFileInfo::exists(folder + "/" + name + "/old.json"), !installed);
    const QJsonObject record = cacheRecord(kind, name);
    if (!installed) {
        QVERIFY(record.isEmpty());
        QCOMPARE(plugins.size() + packs.size(), 0);
        return;
    }
    QCOMPARE(record.value("operation").toString(), QString("install"));
    // localFile holds the installed folder's path with native separators.
    QCOMPARE(record.value("localFile").toString(), QDir::toNativeSeparators(folder + "/" + name));
    QCOMPARE(record.value("serverFile").toString(), kServer + name + ".zip");
    QCOMPARE(record.value("title").toString(), QString("Title"));
    // The outcome carries the cache as a JSON string, and it must equal the cache file's contents
    // as written.
    QCOMPARE(parse(outcome.value("orvaneStoreCacheData").toString()),
             readObject(OVStoreCacheHandler::cacheFilePath()));
    // Exactly one load signal fires in total, from the spy that matches the module.
    QSignalSpy &loaded = kind == "plugins" ? plugins : packs;
    QCOMPARE(plugins.size() + packs.size(), 1);
    QCOMPARE(loaded.first(), (QVariantList{name, folder}));
    // The folder holds only the archive's file, so the old contents were replaced, not merged.
    QCOMPARE(entriesOf(folder + "/" + name), QStringList{kind == "plugins" ? "manifest.json" : "icons.json"});
}

// The one unpacker takes archives in turn: none is lost to a busy one.
void TestOVStore::archivesAreUnpackedOneAfterAnother()
{
    const QString plugins = Utilities::getOrvanePluginsPath();
    OVStore store(nullptr, 0);
    QSignalSpy loaded(&store, &OVStore::sigLoadPlugin);
    // Both archives are handed over back to back without waiting, so the second arrives while the
    // first may still be unpacking. The name doubles as the title.
    for (const QString name : {"a.ovPlugin", "b.ovPlugin"}) {
        QVERIFY(writeArchive(plugins + "/" + name + ".zip", {{name + "/manifest.json", "{}"}}));
        store.downloadFinished("plugins", name, kServer + name + ".zip", plugins + "/" + name + ".zip");
    }
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, kWait);
    // Loads follow the order of the downloadFinished calls.
    QCOMPARE(loaded.at(0).first().toString(), QString("a.ovPlugin"));
    QCOMPARE(loaded.at(1).first().toString(), QString("b.ovPlugin"));
    // Both archives are gone, and each became its own folder.
    QCOMPARE(entriesOf(plugins), (QStringList{"a.ovPlugin", "b.ovPlugin"}));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestOVStore)
#include "tst_ovstore.moc"
