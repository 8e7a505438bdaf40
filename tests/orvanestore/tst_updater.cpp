// The update window against a local web server: what each answer of the
// server shows, and the installer's download, its checks and its hand-over
// to the file browser.
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <algorithm>
#include <memory>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "orvanebuildconfig.h"
#include "orvanestore/updatecheck.h"
#include "orvanestore/updater.h"
#include "ovlibrary/storage/downloader.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "ovlibrary/ui/webengineview.h"
#include "testhttpserver.h"
#include "testmain.h"
#include "testsupport.h"
#include "urlrecorder.h"

namespace {

constexpr int kWait = 15000;
const QString kManifestPath = QStringLiteral("/version/app-version-check.json");
// The saved installer must carry this name. manifest() ends fileURL with it, while the bytes come
// from downloadURL.
const QString kInstallerName = QStringLiteral("Orvane-2.10.180.12.tar.gz");
constexpr int kEnglish = 1;
constexpr int kFrench = 6;

// One message box the updater asked for, recorded by the responder from init instead of being
// shown.
struct Box
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// 65536 bytes where byte i is i*7 truncated to 8 bits; for example i = 40 gives 280, stored as 24.
// The content is fixed, so its digest is the same on every run.
QByteArray installerBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 64 * 1024; ++i)
        bytes.append(char(i * 7));
    return bytes;
}

// Lower-case hex digest, the form written into the manifest's SHA256 field.
QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString updateFolder()
{
    return Utilities::getOrvaneUpdatePath();
}

// Lists only files, so the folder that the "unwritable" row creates in the .part file's place is
// not counted.
QStringList updateFolderEntries()
{
    return QDir(updateFolder()).entryList(QDir::Files);
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void getFileName_data();
    void getFileName();
    void needToUpdateIsTheChecks_data();
    void needToUpdateIsTheChecks();
    void startsHiddenWithoutNotes();
    void checkIgnoresTheNetworkState_data();
    void checkIgnoresTheNetworkState();
    void checkShows_data();
    void checkShows();
    void releaseNotesFallBackToEnglishAndRunNoScript();
    void downloadHandsOverTheFolder_data();
    void downloadHandsOverTheFolder();
    void badDownloadsLeaveNoFile_data();
    void badDownloadsLeaveNoFile();
    void failedDownloadOffersRetryAndClose();
    void closingStopsCancelAsksFirst();
    void secondCheckJoinsTheRunningOne();
    void cancelQuestionHoldsTheHandOver_data();
    void cancelQuestionHoldsTheHandOver();
    void progressBarStaysSane_data();
    void progressBarStaysSane();

private:
    QByteArray manifest(const QString &version, const QString &sha256 = QString(),
                        const QString &fileUrl = QString()) const;
    void serveUpdate(const QByteArray &manifestBody);
    // Runs an interactive check that finds the update and waits for it.
    bool findUpdate(Updater &updater);
    QLabel *label(Updater &updater) { return updater.findChild<QLabel *>("updateMessageLabel"); }
    QPushButton *button(Updater &updater, const char *name)
    {
        return updater.findChild<QPushButton *>(name);
    }

    // Every box asked for since init, in order.
    QList<Box> m_boxes;
    // What the responder returns; tests set it before clicking Cancel to choose between going on
    // and stopping.
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    // Created in init and deleted in cleanup, so each test function has its own server.
    TestHttpServer *m_server = nullptr;
    // Receives the file URLs handed to QDesktopServices through the handler set in initTestCase.
    UrlRecorder m_opened;
    // The recorder lives across tests, so each test looks only at the URLs opened after this
    // count.
    qsizetype m_openedBefore = 0;
};

void TestUpdater::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    // The version table below is written against this build's version.
    QCOMPARE(QStringLiteral(ORVANE_APPLICATION_VERSION), QStringLiteral("2.10.179.426"));
    // The software name is part of the up-to-date text built in checkShows_data.
    QVERIFY(!OVCoreConfiguration::getSoftwareName().isEmpty());
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    // English is set so that the window texts compared below are the English ones.
    language->setLanguageString(QStringLiteral("en"));
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
}

void TestUpdater::init()
{
    m_boxes.clear();
    m_openedBefore = m_opened.urls().size();
    m_answer = QMessageBox::Ok;
    // Each box request is recorded and answered at once with m_answer, so no test waits on a
    // dialog.
    CustomMessageBox::setResponder([this](QMessageBox::Icon icon, const QString &title,
                                          const QString &text) {
        m_boxes.append({icon, title, text});
        return m_answer;
    });
    Utilities::saveLanguage(kEnglish);
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::Online);
    m_server = new TestHttpServer;
    QVERIFY(m_server->start());
    QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat)
        .setValue(QStringLiteral("Updater/UpdateInformationUrl"),
                  m_server->baseUrl() + kManifestPath);
    // Each test starts with an empty update folder, so folder listings show only what that test
    // left.
    QDir(updateFolder()).removeRecursively();
}

void TestUpdater::cleanup()
{
    // An empty responder ends the redirection set in init.
    CustomMessageBox::setResponder({});
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::None);
    delete m_server;
    m_server = nullptr;
}

QByteArray TestUpdater::manifest(const QString &version, const QString &sha256,
                                 const QString &fileUrl) const
{
    // A null fileUrl picks a default address whose last segment is kInstallerName. The bytes
    // themselves are served from downloadURL on the local server.
    QJsonObject current{
        {"Version", version},
        {"ReleaseNotes", QJsonObject{{"en", m_server->baseUrl() + "/notes/en.html"}}},
        {"fileURL", fileUrl.isNull() ? "https://example.invalid/dl/" + kInstallerName : fileUrl},
        {"downloadURL", m_server->baseUrl() + "/dl/installer"}};
    // Without a digest the key is left out, for rows that download without a check.
    if (!sha256.isEmpty())
        current.insert("SHA256", sha256);
    return QJsonDocument(QJsonObject{{"CurrentVersion", current}}).toJson();
}

void TestUpdater::serveUpdate(const QByteArray &manifestBody)
{
    m_server->serve(kManifestPath, manifestBody, "application/json");
    m_server->serve("/notes/en.html", "<p>Faster keys</p>", "text/html; charset=utf-8");
}

bool TestUpdater::findUpdate(Updater &updater)
{
    // false makes the check interactive. The start button is visible only when an update was
    // offered, as checkShows confirms.
    updater.checkForUpdates(false);
    if (!QTest::qWaitFor([&] { return !updater.isChecking(); }, kWait))
        return false;
    return button(updater, "updateStartButton")->isVisible();
}

void TestUpdater::getFileName_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name"); // empty: refused
    // The expected name is the last path segment without query or fragment, placed inside the
    // update folder.
    QTest::newRow("plain") << "https://h/dl/Setup-2.10.180.12.dmg" << "Setup-2.10.180.12.dmg";
    QTest::newRow("query and fragment") << "https://h/dl/a.tar.gz?x=1#y" << "a.tar.gz";
    // A missing last segment, a ".." segment or an empty address is refused with a null string.
    QTest::newRow("folder address") << "https://h/dl/" << "";
    QTest::newRow("no path") << "https://h" << "";
    QTest::newRow("dot dot") << "https://h/dl/.." << "";
    // Encoded slashes are expected to act as separators, leaving only "evil", still inside the
    // update folder; an encoded backslash is refused.
    QTest::newRow("encoded slashes") << "https://h/dl/..%2F..%2Fevil" << "evil";
    QTest::newRow("encoded backslash") << "https://h/dl/..%5Cevil" << "";
    QTest::newRow("empty") << "" << "";
}

void TestUpdater::getFileName()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    // The expected path uses the platform's separators, as the result does.
    const QString expected =
        name.isEmpty() ? QString() : QDir::toNativeSeparators(updateFolder() + "/" + name);
    QCOMPARE(Updater::getFileName(address), expected);
}

void TestUpdater::startsHiddenWithoutNotes()
{
    Updater updater;
    QCOMPARE(updater.windowTitle(), QStringLiteral("App Updates"));
    QVERIFY(updater.testAttribute(Qt::WA_ShowModal));
    QVERIFY(!updater.isVisible());
    // No web engine is started before there are notes to show.
    QVERIFY(updater.findChildren<WebEngineView *>().isEmpty());
    // isVisibleTo asks whether the widget would show together with the window, because the window
    // itself is hidden.
    QVERIFY(!updater.findChild<QProgressBar *>()->isVisibleTo(&updater));
    for (const char *name : {"updateOkButton", "updateStartButton", "updateNotNowButton",
                             "updateCancelButton"})
        QVERIFY2(!button(updater, name)->isVisibleTo(&updater), name);
}

void TestUpdater::checkIgnoresTheNetworkState_data()
{
    QTest::addColumn<bool>("served");
    QTest::addColumn<bool>("silent");
    QTest::newRow("update, interactive") << true << false;
    QTest::newRow("update, silent") << true << true;
    QTest::newRow("no answer, interactive") << false << false;
    QTest::newRow("no answer, silent") << false << true;
}

// A machine without a default route still reaches an update server on
// itself: the request is tried, and a quiet check that fails says why in
// one log line.
void TestUpdater::checkIgnoresTheNetworkState()
{
    QFETCH(bool, served);
    QFETCH(bool, silent);
    // The downloader reports offline; the check is expected to send its request anyway.
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::Offline);
    if (served)
        serveUpdate(manifest("2.10.180.12"));
    const QString address = m_server->baseUrl() + kManifestPath;
    if (!served)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Update check of " + QRegularExpression::escape(address)
                                                + " failed: .*Not Found$"));
    QTest::failOnWarning(QRegularExpression("Update check")); // one line, not more
    Updater updater;

    updater.checkForUpdates(silent);
    QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), kWait);

    // No message box in either mode; results go to the window or to the log.
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(m_server->requests().count(kManifestPath), 1);
    // The window opens for an update, or for a failure when interactive; a silent failure keeps it
    // hidden.
    QCOMPARE(updater.isVisible(), served || !silent);
    if (updater.isVisible())
        QVERIFY2(label(updater)->text().startsWith(served ? "New Version Detected: V2.10.180.12"
                                                          : "Unable to check for updates: "),
                 qPrintable(label(updater)->text()));
}

void TestUpdater::checkShows_data()
{
    QTest::addColumn<QByteArray>("body"); // empty: not served
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("text"); // the label's start; empty: window stays hidden
    QTest::addColumn<bool>("offered");
    const QString upToDate = QStringLiteral("The Version You Are Currently Using Is Already The "
                                            "Latest Version!\n%1 2.10.179.426 Is The Latest")
                                 .arg(OVCoreConfiguration::getSoftwareName());
    const QString failed = QStringLiteral("Unable to check for updates: ");
    const QByteArray newer = R"({"CurrentVersion":{"Version":"2.10.180.12"}})";
    const QByteArray same = R"({"CurrentVersion":{"Version":"2.10.179.426"}})";
    QTest::newRow("newer") << newer << false << "New Version Detected: V2.10.180.12" << true;
    QTest::newRow("newer, silent") << newer << true << "New Version Detected: V2.10.180.12"
                                   << true;
    QTest::newRow("same") << same << false << upToDate << false;
    // A silent check shows the window only for an update; "up to date" and failures stay hidden.
    QTest::newRow("same, silent") << same << true << QString() << false;
    QTest::newRow("not JSON") << QByteArray("<html>502</html>") << false << failed << false;
    QTest::newRow("not JSON, silent") << QByteArray("<html>502</html>") << true << QString()
                                      << false;
    QTest::newRow("no version") << QByteArray(R"({"CurrentVersion":{}})") << false << failed
                                << false;
    QTest::newRow("unreadable version") << QByteArray(R"({"CurrentVersion":{"Version":"x.1"}})")
                                        << false << failed << false;
    QTest::newRow("not served") << QByteArray() << false << failed << false;
}

void TestUpdater::checkShows()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, silent);
    QFETCH(QString, text);
    QFETCH(bool, offered);
    if (!body.isEmpty())
        serveUpdate(body);
    Updater updater;

    updater.checkForUpdates(silent);
    // The check is already running when checkForUpdates returns.
    QVERIFY(updater.isChecking());
    QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), kWait);

    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(updater.isVisible(), !text.isEmpty());
    if (text.isEmpty())
        return;
    QVERIFY2(label(updater)->text().startsWith(text), qPrintable(label(updater)->text()));
    // An offer shows Start and Not now; any other result shows only OK.
    QCOMPARE(button(updater, "updateStartButton")->isVisible(), offered);
    QCOMPARE(button(updater, "updateNotNowButton")->isVisible(), offered);
    QCOMPARE(button(updater, "updateOkButton")->isVisible(), !offered);
    QVERIFY(!button(updater, "updateCancelButton")->isVisible());
    auto *notes = updater.findChild<WebEngineView *>();
    // Without an offer the notes view may not exist at all, hence the null guard.
    QCOMPARE(notes && notes->isVisible(), offered);
    if (!offered) {
        button(updater, "updateOkButton")->click();
        QVERIFY(!updater.isVisible());
    }
}

void TestUpdater::releaseNotesFallBackToEnglishAndRunNoScript()
{
    // French is chosen, but the manifest names only English notes.
    Utilities::saveLanguage(kFrench);
    QCOMPARE(Utilities::getLanguageString(OVCoreConfiguration::getSoftwareUUID()),
             QStringLiteral("fr"));
    m_server->serve(kManifestPath, manifest("2.10.180.12"), "application/json");
    // If the script ran, the page's text would gain "SCRIPT RAN".
    m_server->serve("/notes/en.html",
                    "<p>Faster keys</p><script>document.body.append('SCRIPT RAN')</script>",
                    "text/html; charset=utf-8");
    Updater updater;

    QVERIFY(findUpdate(updater));

    QVERIFY(m_server->requests().contains("/notes/en.html"));
    auto *notes = updater.findChild<WebEngineView *>();
    QVERIFY(notes && notes->isVisible());
    QVERIFY(!notes->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    // Answers may still come while the page goes: they write into shared text.
    auto shown = std::make_shared<QString>();
    // toPlainText answers asynchronously, so each try asks again and reads whatever the latest
    // answer wrote. The shared pointer keeps the string alive for answers that arrive after the
    // test returns.
    QTRY_VERIFY_WITH_TIMEOUT(
        (notes->page()->toPlainText([shown](const QString &text) { *shown = text; }),
         shown->contains("Faster keys")),
        kWait);
    QVERIFY2(!shown->contains("SCRIPT RAN"), qPrintable(*shown));
}

void TestUpdater::downloadHandsOverTheFolder_data()
{
    QTest::addColumn<bool>("withDigest");
    QTest::newRow("no digest in the manifest") << false;
    QTest::newRow("matching digest") << true;
}

void TestUpdater::downloadHandsOverTheFolder()
{
    QFETCH(bool, withDigest);
    const QByteArray installer = installerBytes();
    serveUpdate(manifest("2.10.180.12", withDigest ? sha256Of(installer) : QString()));
    // Served slowly so that the bar takes values below the full size before the end.
    m_server->serveSlowly("/dl/installer", installer, "application/gzip", 4 * 1024, 25);
    Updater updater;
    QSignalSpy install(&updater, &Updater::sigStartInstallNewVersion);
    QVERIFY(findUpdate(updater));
    auto *bar = updater.findChild<QProgressBar *>();
    // The spy is connected before the click so it records every value from the start.
    QSignalSpy progress(bar, &QProgressBar::valueChanged);

    button(updater, "updateStartButton")->click();

    QVERIFY(bar->isVisible());
    QVERIFY(button(updater, "updateCancelButton")->isVisible());
    // The install signal marks the end of the hand-over.
    QVERIFY(install.wait(kWait));
    const QString file = QDir::toNativeSeparators(updateFolder() + "/" + kInstallerName);
    // The maximum is the installer's byte count, 65536, because that size fits an int.
    QCOMPARE(bar->maximum(), installer.size());
    QList<int> values;
    for (const QList<QVariant> &change : progress)
        values.append(change.first().toInt());
    // Every recorded value is at least the one before it.
    QVERIFY2(std::is_sorted(values.begin(), values.end()), "the bar never goes back");
    QCOMPARE(values.last(), installer.size());
    QVERIFY2(values.first() < installer.size(), "the bar moves while the installer arrives");
    QVERIFY(label(updater)->text().endsWith(file));
    // Only the finished file remains, with no .part file beside it.
    QCOMPARE(updateFolderEntries(), QStringList{kInstallerName});
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), installer);
    // The folder is opened for the user; the installer itself never is.
    QCOMPARE(m_opened.urls().mid(m_openedBefore), QList<QUrl>{QUrl::fromLocalFile(updateFolder())});
}

void TestUpdater::badDownloadsLeaveNoFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    const QString damaged = QStringLiteral("The downloaded file is damaged and was removed.");
    QTest::newRow("digest differs") << "wrong digest" << damaged;
    // Qt reads no further than the announced length: the digest notices.
    QTest::newRow("far more than announced") << "oversized" << damaged;
    QTest::newRow("server fails") << "missing" << "The server did not send the new version.";
    QTest::newRow("connection ends early")
        << "cut" << "The download was interrupted. Check the network connection and try again.";
    QTest::newRow("cannot save")
        << "unwritable" << "The new version could not be saved. Check the free disk space.";
    QTest::newRow("no installer name") << "no name" << "Invalid download address";
}

// The user reads what went wrong in plain words; the bar starts over and
// Retry and Close replace Cancel.
void TestUpdater::badDownloadsLeaveNoFile()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    const QByteArray installer = installerBytes();
    // "wrong digest" uses the digest of other bytes. "oversized" uses the real digest, so only the
    // 100 bytes read instead of 65536 fail it.
    const QString sha = how == "wrong digest" ? sha256Of("other")
                        : how == "oversized"  ? sha256Of(installer)
                                              : QString();
    serveUpdate(manifest("2.10.180.12", sha, how == "no name" ? "https://h/dl/" : QString()));
    if (how == "oversized")
        m_server->serveRaw("/dl/installer", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n"
                                            "Connection: close\r\n\r\n"
                                                + installer);
    else if (how == "cut")
        m_server->serveRaw("/dl/installer", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n"
                                            "Connection: close\r\n\r\n"
                                                + installer);
    else if (how != "missing")
        m_server->serve("/dl/installer", installer, "application/gzip");
    Updater updater;
    QSignalSpy install(&updater, &Updater::sigStartInstallNewVersion);
    QVERIFY(findUpdate(updater));
    if (how == "unwritable") // the part file's place is taken by a folder
        QVERIFY(QDir().mkpath(updateFolder() + "/" + kInstallerName + ".part"));
    auto *bar = updater.findChild<QProgressBar *>();
    // Retry and Close exist from the start, only hidden.
    QVERIFY(button(updater, "updateRetryButton") && button(updater, "updateCloseButton"));

    button(updater, "updateStartButton")->click();

    QTRY_VERIFY_WITH_TIMEOUT(button(updater, "updateRetryButton")->isVisible(), kWait);
    QCOMPARE(label(updater)->text(), text);
    QVERIFY(!updater.isDownloading());
    // No file is left; the "unwritable" row's folder is not listed, since only files are.
    QCOMPARE(updateFolderEntries(), QStringList());
    QVERIFY(updater.isVisible());
    QVERIFY(bar->isVisible());
    // The bar starts over at 0 of 100.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->maximum(), 100);
    QVERIFY(button(updater, "updateCloseButton")->isVisible());
    for (const char *name : {"updateCancelButton", "updateOkButton", "updateStartButton"})
        QVERIFY2(!button(updater, name)->isVisible(), name);
    QCOMPARE(install.size(), 0);
    QCOMPARE(m_opened.urls().size(), m_openedBefore);
}

// Retry starts the same download again; Close closes the window.
void TestUpdater::failedDownloadOffersRetryAndClose()
{
    const QByteArray installer = installerBytes();
    serveUpdate(manifest("2.10.180.12", sha256Of(installer)));
    // Wrong bytes with a digest given, so the first try ends as damaged.
    m_server->serve("/dl/installer", "not the installer", "application/gzip");
    Updater updater;
    QSignalSpy install(&updater, &Updater::sigStartInstallNewVersion);
    QVERIFY(findUpdate(updater));
    button(updater, "updateStartButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(button(updater, "updateRetryButton")->isVisible(), kWait);

    // The correct installer is served before Retry, so the second attempt succeeds.
    m_server->serve("/dl/installer", installer, "application/gzip");
    button(updater, "updateRetryButton")->click();

    // Retry hides and Cancel shows as soon as the click returns.
    QVERIFY(!button(updater, "updateRetryButton")->isVisible());
    QVERIFY(button(updater, "updateCancelButton")->isVisible());
    QVERIFY(install.wait(kWait));
    // Two requests, one for each attempt.
    QCOMPARE(m_server->requests().count("/dl/installer"), 2);
    QCOMPARE(updateFolderEntries(), QStringList{kInstallerName});

    // A failure again, and Close this time.
    QVERIFY(QDir(updateFolder()).removeRecursively());
    m_server->serve("/dl/installer", "not the installer", "application/gzip");
    // startUpdate is called directly; with the wrong bytes served again it is expected to fail
    // like the first try.
    updater.startUpdate();
    QTRY_VERIFY_WITH_TIMEOUT(button(updater, "updateCloseButton")->isVisible(), kWait);
    button(updater, "updateCloseButton")->click();
    QVERIFY(!updater.isVisible());
    // Close closes without asking anything.
    QVERIFY(m_boxes.isEmpty());
}

void TestUpdater::closingStopsCancelAsksFirst()
{
    serveUpdate(manifest("2.10.180.12"));
    m_server->serveHeld("/dl/installer", installerBytes(), "application/gzip");
    Updater updater;
    QVERIFY(findUpdate(updater));

    button(updater, "updateStartButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!updateFolderEntries().isEmpty(), kWait); // the part file
    // The part file exists and the download is still running.
    QVERIFY(updater.isDownloading());
    updater.checkForUpdates(false); // ignored while the download runs
    QVERIFY(!updater.isChecking());

    // Cancel asks; "no" keeps the download going.
    m_answer = QMessageBox::Cancel;
    button(updater, "updateCancelButton")->click();
    // Cancel asked exactly once, with a critical icon and this title.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().icon, QMessageBox::Critical);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Cancel Download"));
    QVERIFY(updater.isDownloading());
    QVERIFY(updater.isVisible());

    // The title bar's close stops it without a question; the notes' page
    // goes with the window.
    updater.close();
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(!updater.isDownloading());
    QCOMPARE(updateFolderEntries(), QStringList());
    QVERIFY(updater.findChildren<WebEngineView *>().isEmpty());

    // And Cancel, answered Ok, stops a new one and closes the window.
    QVERIFY(findUpdate(updater));
    QVERIFY(updater.findChild<WebEngineView *>()->isVisible());
    button(updater, "updateStartButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!updateFolderEntries().isEmpty(), kWait);
    m_answer = QMessageBox::Ok;
    button(updater, "updateCancelButton")->click();
    // Answering Ok stops the download, removes its part file and hides the window.
    QVERIFY(!updater.isVisible());
    QVERIFY(!updater.isDownloading());
    QCOMPARE(updateFolderEntries(), QStringList());
}

void TestUpdater::secondCheckJoinsTheRunningOne()
{
    m_server->serveSlowly(kManifestPath, R"({"CurrentVersion":{"Version":"2.10.179.426"}})",
                          "application/json", 8, 20);
    Updater updater;

    updater.checkForUpdates(true); // the quiet one after start
    updater.checkForUpdates(false); // the user asks meanwhile

    QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), kWait);
    // The user's check joined the quiet one that was already running: one request only.
    QCOMPARE(m_server->requests().count(kManifestPath), 1);
    // The user's question is answered although the running check was quiet.
    QVERIFY(updater.isVisible());
    QVERIFY(label(updater)->text().startsWith("The Version You Are Currently Using"));
}

void TestUpdater::cancelQuestionHoldsTheHandOver_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("handedOver");
    // Cancel in the box means "keep downloading", so the hand-over goes ahead.
    QTest::newRow("keep downloading") << QMessageBox::Cancel << true;
    QTest::newRow("cancel") << QMessageBox::Ok << false;
}

// The download ends and the folder opens while the user is still asked
// whether to cancel: the application does not quit under the question.
void TestUpdater::cancelQuestionHoldsTheHandOver()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, handedOver);
    serveUpdate(manifest("2.10.180.12"));
    // Served slowly enough that the download is still running when Cancel is clicked.
    m_server->serveSlowly("/dl/installer", installerBytes(), "application/gzip", 16 * 1024, 50);
    Updater updater;
    QSignalSpy install(&updater, &Updater::sigStartInstallNewVersion);
    QVERIFY(findUpdate(updater));
    button(updater, "updateStartButton")->click();
    bool heldWhileAsking = false;
    // While the box is "open", the responder spins the event loop until the hand-over is pending.
    // It records whether the install signal was still held back at that point.
    CustomMessageBox::setResponder([&](QMessageBox::Icon, const QString &, const QString &) {
        heldWhileAsking = QTest::qWaitFor([&] { return updater.isHandOverPending(); }, kWait)
                          && install.isEmpty();
        return answer;
    });

    // The click returns only after the responder has answered.
    button(updater, "updateCancelButton")->click();

    QVERIFY(heldWhileAsking);
    // "Keep downloading" completes the hand-over and keeps the window open; Ok drops it and closes
    // the window.
    QCOMPARE(install.size(), handedOver ? 1 : 0);
    QCOMPARE(updater.isVisible(), handedOver);
}

void TestUpdater::progressBarStaysSane_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("maximum"); // 0: a busy bar
    // An unknown size of -1 gives a range of 0..0, which QProgressBar shows as a busy indicator.
    QTest::newRow("unknown size") << qint64(-1) << 0;
    QTest::newRow("small") << qint64(65536) << 65536;
    // 10 GiB is 10737418240 bytes, above the int maximum of 2147483647, so the expected maximum is
    // whatever progressUnits gives for the full size.
    QTest::newRow("beyond int") << qint64(10) * 1024 * 1024 * 1024
                                << Downloader::progressUnits(qint64(10) * 1024 * 1024 * 1024,
                                                             qint64(10) * 1024 * 1024 * 1024);
}

void TestUpdater::progressBarStaysSane()
{
    QFETCH(qint64, total);
    QFETCH(int, maximum);
    Updater updater;
    auto *bar = updater.findChild<QProgressBar *>();

    updater.updateTotalLength(total);
    // Reports halfway, in the same units that progressUnits gives for the total.
    updater.updateDownloadProgress(Downloader::progressUnits(total / 2, total));

    QCOMPARE(bar->maximum(), maximum);
    // A busy bar has no value to check.
    if (maximum > 0)
        QVERIFY(qAbs(bar->value() - maximum / 2) <= 1);
    QCOMPARE(label(updater)->text(), QStringLiteral("Downloading New Version, Please Wait..."));
}

void TestUpdater::needToUpdateIsTheChecks_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("newer");
    QTest::newRow("same") << QStringLiteral(ORVANE_APPLICATION_VERSION) << false;
    QTest::newRow("next major") << "99.0.0.0" << true;
    QTest::newRow("older") << "0.1.0.0" << false;
    // A "v" prefix is not a version and so not newer.
    QTest::newRow("not a version") << "v3" << false;
}

// The window answers as its check (whose version rules tst_updatecheck has).
void TestUpdater::needToUpdateIsTheChecks()
{
    QFETCH(QString, version);
    QFETCH(bool, newer);
    // The window's answer must match the check's for every row.
    QCOMPARE(Updater::needToUpdate(version), UpdateCheck::needToUpdate(version));
    QCOMPARE(Updater::needToUpdate(version), newer);
}

OV_TEST_MAIN_SHARING_GL_CONTEXTS(TestUpdater)
#include "tst_updater.moc"
