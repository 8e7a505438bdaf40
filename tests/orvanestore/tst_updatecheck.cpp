// The update check against a local web server: which versions count as
// newer, what each answer of the server comes to, which release notes are
// fetched, and that a check can be dropped.
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "orvanebuildconfig.h"
#include "orvanestore/updatecheck.h"
#include "ovlibrary/storage/downloader.h"
#include "testhttpserver.h"
#include "testsupport.h"

namespace {

// Upper bound in milliseconds for every wait in this file; a check that has not ended by then
// fails the test.
constexpr int kWait = 15000;
// The manifest is served under this path. init points the Updater/UpdateInformationUrl setting at
// the server's base URL plus this path, and the request lists below are compared against it.
const QString kManifestPath = QStringLiteral("/version/app-version-check.json");
constexpr int kEnglish = 1;
constexpr int kFrench = 6;

// What a check came to: "update", "up to date" or "failed", with the
// version and notes, or the reason.
struct Outcome
{
    // The slots are connected before start() so that no end is missed. Each end appends to ends,
    // so a check that ended twice or never shows up in the list comparison.
    explicit Outcome(UpdateCheck &check)
    {
        QObject::connect(&check, &UpdateCheck::sigUpdateAvailable,
                         [this](const QString &version, const QString &notes) {
                             ends << "update";
                             // this-> is needed because the lambda parameters shadow the members
                             // of the same name.
                             this->version = version;
                             this->notes = notes;
                         });
        QObject::connect(&check, &UpdateCheck::sigUpToDate, [this] { ends << "up to date"; });
        QObject::connect(&check, &UpdateCheck::sigFailed, [this](const QString &reason) {
            ends << "failed";
            this->reason = reason;
        });
    }
    // One entry per end signal, in arrival order. Comparing it with a one-element list proves
    // exactly one end.
    QStringList ends;
    QString version;
    QString notes;
    // Set only by sigFailed, so it stays empty after an update or "up to date", which answers()
    // checks.
    QString reason;
};

// Builds {"CurrentVersion":{"Version":..., "ReleaseNotes":{...}}}. An empty notes object still
// writes the "ReleaseNotes" key.
QByteArray manifestWithNotes(const QString &version, const QJsonObject &notes)
{
    const QJsonObject current{{"Version", version}, {"ReleaseNotes", notes}};
    return QJsonDocument(QJsonObject{{"CurrentVersion", current}}).toJson();
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void needToUpdate_data();
    void needToUpdate();
    void answers_data();
    void answers();
    void releaseNotes_data();
    void releaseNotes();
    void ignoresTheNetworkStateAndLogsAFailureOnce();
    void withoutAnAddressFailsAtOnce();
    void runsOneCheckAtATime();
    void cancelDropsTheCheck();

private:
    // Valid only between init and cleanup, because the server that supplies the base URL is
    // created in init and reset in cleanup.
    QString manifestAddress() const { return m_server->baseUrl() + kManifestPath; }

    // A fresh server for each test function, so served paths and recorded requests never carry
    // over between rows.
    std::unique_ptr<TestHttpServer> m_server;
};

void TestUpdateCheck::initTestCase()
{
    // The language and config file writes below go to this home folder, not the user's.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    // The version table below is written against this build's version.
    QCOMPARE(QStringLiteral(ORVANE_APPLICATION_VERSION), QStringLiteral("2.10.179.426"));
}

void TestUpdateCheck::init()
{
    Utilities::saveLanguage(kEnglish);
    // Pins the downloader's view of the network so that rows do not depend on the machine. One
    // test overrides it to Offline.
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::Online);
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->start());
    // The check reads its address from this setting. The temporary QSettings writes it out when it
    // is destroyed at the end of the statement.
    QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat)
        .setValue(QStringLiteral("Updater/UpdateInformationUrl"), manifestAddress());
}

void TestUpdateCheck::cleanup()
{
    // Hands network detection back to the downloader before the next test function.
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::None);
    m_server.reset();
}

void TestUpdateCheck::needToUpdate_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("newer");
    // The rows expect a numeric comparison field by field from major to build against
    // 2.10.179.426. A higher earlier field wins whatever follows, as the "older" rows with larger
    // later fields show.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("same") << "2.10.179.426" << false;
    QTest::newRow("next build") << "2.10.179.427" << true;
    QTest::newRow("next patch") << "2.10.180.0" << true;
    QTest::newRow("next minor") << "2.11.0.0" << true;
    QTest::newRow("next major") << "3.0.0.0" << true;
    QTest::newRow("older patch, larger build") << "2.10.178.999" << false;
    QTest::newRow("older minor, larger rest") << "2.9.999.999" << false;
    // An unreadable field, an empty field or a "v" prefix makes the whole version not newer.
    QTest::newRow("field not a number") << "2.x.0.0" << false;
    QTest::newRow("fifth field ignored") << "2.10.179.426.9" << false;
    // A lone major of 3 still beats 2. A missing build with equal earlier fields is not newer.
    QTest::newRow("major only") << "3" << true;
    QTest::newRow("build missing") << "2.10.179" << false;
    QTest::newRow("empty field kept") << "2..180.0" << false;
    QTest::newRow("prefixed major") << "v3.0.0.0" << false;
    // 99999999999 exceeds the 32-bit int maximum of 2147483647 and is refused as a minor. A build
    // of 4294967296 is still expected to count as newer.
    QTest::newRow("minor out of int range") << "2.99999999999.0.0" << false;
    QTest::newRow("build past int range") << "2.10.179.4294967296" << true;
}

void TestUpdateCheck::needToUpdate()
{
    QFETCH(QString, version);
    QFETCH(bool, newer);
    QCOMPARE(UpdateCheck::needToUpdate(version), newer);
}

// Only a readable, newer version is an update; nothing readable is a
// failure, never "up to date".
void TestUpdateCheck::answers_data()
{
    QTest::addColumn<QByteArray>("body"); // empty: not served
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("reason"); // how the reason ends

    QTest::newRow("newer") << QByteArray(R"({"CurrentVersion":{"Version":"2.10.180.12"}})")
                           << "update" << "";
    QTest::newRow("same") << QByteArray(R"({"CurrentVersion":{"Version":"2.10.179.426"}})")
                          << "up to date" << "";
    QTest::newRow("older") << QByteArray(R"({"CurrentVersion":{"Version":"2.9.0.0"}})")
                           << "up to date" << "";
    const QString noVersion = "the update information names no version";
    // Not JSON, no Version and an unreadable Version all fail with the same reason, never "up to
    // date".
    QTest::newRow("not JSON") << QByteArray("<html>502</html>") << "failed" << noVersion;
    QTest::newRow("no version") << QByteArray(R"({"CurrentVersion":{}})") << "failed" << noVersion;
    QTest::newRow("unreadable version")
        << QByteArray(R"({"CurrentVersion":{"Version":"x.1"}})") << "failed" << noVersion;
    // Nothing is served at the path, so the failure reason is expected to end with the server's
    // error text.
    QTest::newRow("not served") << QByteArray() << "failed" << "Not Found";
}

void TestUpdateCheck::answers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, end);
    QFETCH(QString, reason);
    // An empty body leaves the path unserved, for the "not served" row.
    if (!body.isEmpty())
        m_server->serve(kManifestPath, body, "application/json");
    // ignoreMessage hides the expected warning and fails the test if that warning never comes.
    if (end == "failed")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Update check of .* failed: "));
    if (end == "update") // this manifest names none
        QTest::ignoreMessage(QtWarningMsg, "Release notes not loaded: \"no release notes are named\"");
    UpdateCheck check;
    Outcome outcome(check);

    // start() returns with the check running. The answer arrives through the event loop that the
    // QTRY macro spins.
    check.start();
    QVERIFY(check.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!check.isRunning(), kWait);

    QCOMPARE(outcome.ends, QStringList{end});
    if (reason.isEmpty())
        QVERIFY(outcome.reason.isEmpty());
    else
        QVERIFY2(outcome.reason.endsWith(reason), qPrintable(outcome.reason));
    if (end == "update")
        QCOMPARE(outcome.version, QString("2.10.180.12"));
    // The check keeps the parsed manifest. For the non-JSON body both sides are empty objects,
    // since fromJson yields a null document.
    if (!body.isEmpty())
        QCOMPARE(check.manifest(), QJsonDocument::fromJson(body).object());
}

// The notes of the chosen language, else the English ones; an update whose
// notes cannot be read is still an update.
void TestUpdateCheck::releaseNotes_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QJsonObject>("notes");
    QTest::addColumn<QString>("fetched"); // empty: none
    QTest::addColumn<QString>("shown");

    // Notes addresses are paths here and are made absolute in releaseNotes, because the base URL
    // belongs to each test's own server.
    QTest::newRow("chosen language") << kFrench
                                     << QJsonObject{{"en", "/notes/en.html"}, {"fr", "/notes/fr.html"}}
                                     << "/notes/fr.html" << "<p>fr</p>";
    // No "fr" entry, so the English page is expected to be fetched instead.
    QTest::newRow("English instead") << kFrench << QJsonObject{{"en", "/notes/en.html"}}
                                     << "/notes/en.html" << "<p>en</p>";
    QTest::newRow("none named") << kEnglish << QJsonObject{} << "" << "";
    // The page is requested but not served: the notes stay empty and the end is still "update".
    QTest::newRow("not served") << kEnglish << QJsonObject{{"en", "/notes/gone.html"}}
                                << "/notes/gone.html" << "";
}

void TestUpdateCheck::releaseNotes()
{
    QFETCH(int, language);
    QFETCH(QJsonObject, notes);
    QFETCH(QString, fetched);
    QFETCH(QString, shown);
    Utilities::saveLanguage(language);
    for (auto it = notes.begin(); it != notes.end(); ++it)
        it.value() = m_server->baseUrl() + it.value().toString();
    m_server->serve(kManifestPath, manifestWithNotes("2.10.180.12", notes), "application/json");
    // Both pages are always served, so the one that gets requested shows which language was
    // chosen.
    m_server->serve("/notes/en.html", "<p>en</p>", "text/html; charset=utf-8");
    m_server->serve("/notes/fr.html", "<p>fr</p>", "text/html; charset=utf-8");
    if (shown.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Release notes not loaded: "));
    UpdateCheck check;
    Outcome outcome(check);

    check.start();
    QTRY_VERIFY_WITH_TIMEOUT(!check.isRunning(), kWait);

    QCOMPARE(outcome.ends, QStringList{"update"});
    QCOMPARE(outcome.version, QString("2.10.180.12"));
    QCOMPARE(outcome.notes, shown);
    // The manifest is requested first, then at most one notes page; for the French row the list is
    // {kManifestPath, "/notes/fr.html"}.
    QStringList expected{kManifestPath};
    if (!fetched.isEmpty())
        expected << fetched;
    QCOMPARE(m_server->requests(), expected);
}

// A machine without a default route still reaches an update server on
// itself: the request is tried, and a failure says why in one log line.
void TestUpdateCheck::ignoresTheNetworkStateAndLogsAFailureOnce()
{
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::Offline);
    // The address is escaped because its dots and colon are regular-expression characters.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Update check of "
                                            + QRegularExpression::escape(manifestAddress())
                                            + " failed: .*Not Found$"));
    // Any further warning containing "Update check" fails the test; the one ignored above does
    // not.
    QTest::failOnWarning(QRegularExpression("Update check")); // one line, not more
    UpdateCheck check;
    Outcome outcome(check);

    check.start();
    QTRY_VERIFY_WITH_TIMEOUT(!check.isRunning(), kWait);

    QCOMPARE(outcome.ends, QStringList{"failed"});
    // A single request shows that the offline state did not stop the attempt and nothing was
    // retried.
    QCOMPARE(m_server->requests(), QStringList{kManifestPath});
}

void TestUpdateCheck::withoutAnAddressFailsAtOnce()
{
    // An address of only spaces is expected to count as no address at all.
    QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat)
        .setValue(QStringLiteral("Updater/UpdateInformationUrl"), QStringLiteral("  "));
    QTest::ignoreMessage(QtWarningMsg, "Update check failed: no update address is set");
    UpdateCheck check;
    Outcome outcome(check);

    // No request is made, so the failure is signalled inside start() itself; nothing is waited for
    // below.
    check.start();

    QVERIFY(!check.isRunning());
    QCOMPARE(outcome.ends, QStringList{"failed"});
    QCOMPARE(outcome.reason, QString("no update address is set"));
    QVERIFY(m_server->requests().isEmpty());
}

void TestUpdateCheck::runsOneCheckAtATime()
{
    m_server->serveSlowly(kManifestPath, R"({"CurrentVersion":{"Version":"2.10.179.426"}})",
                          "application/json", 8, 20);
    UpdateCheck check;
    Outcome outcome(check);

    check.start();
    // This second start() comes while the slow first check runs and is expected to add neither a
    // request nor a second end.
    check.start();
    QTRY_VERIFY_WITH_TIMEOUT(!check.isRunning(), kWait);

    QCOMPARE(outcome.ends, QStringList{"up to date"});
    QCOMPARE(m_server->requests().count(kManifestPath), 1);
}

// A dropped check ends without a word, also when its answer would have
// come while the next check runs; the next one ends as usual.
void TestUpdateCheck::cancelDropsTheCheck()
{
    m_server->serveSlowly(kManifestPath, R"({"CurrentVersion":{"Version":"2.10.180.12"}})",
                          "application/json", 8, 20);
    UpdateCheck check;
    Outcome outcome(check);
    check.start();
    // Waits until the request has reached the server, so cancel() drops a check that is in flight.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, kWait);

    check.cancel();

    QVERIFY(!check.isRunning());
    // Slower than the dropped answer would have been.
    const QString second = QStringLiteral("/version/second.json");
    m_server->serveSlowly(second, R"({"CurrentVersion":{"Version":"2.10.179.426"}})",
                          "application/json", 2, 20);
    // Set before start(), since start() reads the address.
    QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat)
        .setValue(QStringLiteral("Updater/UpdateInformationUrl"), m_server->baseUrl() + second);
    check.start();
    QTRY_VERIFY_WITH_TIMEOUT(!check.isRunning(), kWait);
    // Only the second check's end appears; the cancelled one signalled nothing, not even after its
    // answer came due.
    QCOMPARE(outcome.ends, QStringList{"up to date"});
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
