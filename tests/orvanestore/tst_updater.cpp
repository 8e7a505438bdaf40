// The update check: which versions count as newer, and what the user is
// told for each answer of a local HTTPS server, silent or not.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/ovcoreconfiguration.h"
#include "orvanebuildconfig.h"
#include "orvanestore/updater.h"
#include "ovlibrary/storage/downloader.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "ovlibrary/ui/webengineview.h"
#include "testhttpsserver.h"
#include "testsupport.h"

namespace {

constexpr int kWait = 10000;
const QString kPath = QStringLiteral("/version/app-version-check.json");

struct Box
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

QByteArray manifestOffering(const QString &version)
{
    return QStringLiteral(R"({"CurrentVersion":{"Version":"%1"}})")
        .arg(version)
        .toUtf8();
}

QString upToDateText()
{
    const QString text = QStringLiteral("你当前使用的版本已经是最新版本了！\n%1 %2 是最新版本。");
    return text.arg(OVCoreConfiguration::getSoftwareName(),
                    QStringLiteral(ORVANE_APPLICATION_VERSION));
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void needToUpdate_data();
    void needToUpdate();
    void windowStartsWithoutWebViewAndOkClosesIt();
    void offlineCheck_data();
    void offlineCheck();
    void tellsWhatTheServerOffers_data();
    void tellsWhatTheServerOffers();
    void secondCheckWhileOneRunsIsIgnored();

private:
    QList<Box> m_boxes;
};

void TestUpdater::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY(TestHttpsServer::trustTestAuthority());
    // The version table below is written against this build's version.
    QCOMPARE(QStringLiteral(ORVANE_APPLICATION_VERSION), QStringLiteral("2.10.179.426"));
    QVERIFY(!OVCoreConfiguration::getSoftwareName().isEmpty());
}

void TestUpdater::init()
{
    m_boxes.clear();
    CustomMessageBox::setResponder([this](QMessageBox::Icon icon, const QString &title,
                                          const QString &text) {
        m_boxes.append({icon, title, text});
        return QMessageBox::Ok;
    });
}

void TestUpdater::cleanup()
{
    CustomMessageBox::setResponder({});
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::None);
    Updater::overrideUpdateAddressForTesting(QString());
}

void TestUpdater::needToUpdate_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("newer");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("same") << "2.10.179.426" << false;
    QTest::newRow("next build") << "2.10.179.427" << true;
    QTest::newRow("next patch") << "2.10.180.0" << true;
    QTest::newRow("next minor") << "2.11.0.0" << true;
    QTest::newRow("older minor, larger rest") << "2.9.999.999" << false;
    QTest::newRow("major only") << "3" << true;
    QTest::newRow("build missing") << "2.10.179" << false;
    QTest::newRow("empty field kept") << "2..180.0" << false;
    QTest::newRow("field not a number") << "2.10.x.500" << false;
    QTest::newRow("prefixed major") << "v3.0.0.0" << false;
    QTest::newRow("minor out of int range") << "2.99999999999.0.0" << false;
    QTest::newRow("build past int range") << "2.10.179.4294967296" << true;
}

void TestUpdater::needToUpdate()
{
    QFETCH(QString, version);
    QFETCH(bool, newer);
    QCOMPARE(Updater::needToUpdate(version), newer);
}

void TestUpdater::windowStartsWithoutWebViewAndOkClosesIt()
{
    Updater updater;
    QCOMPARE(updater.windowTitle(), QStringLiteral("应用更新"));
    QVERIFY(updater.testAttribute(Qt::WA_ShowModal));
    QVERIFY(updater.findChildren<WebEngineView *>().isEmpty());

    updater.show();
    QVERIFY(QTest::qWaitForWindowExposed(&updater));
    auto *ok = updater.findChild<QPushButton *>();
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("确定"));
    ok->click();
    QVERIFY(!updater.isVisible());
    QVERIFY(updater.findChildren<WebEngineView *>().isEmpty());
}

void TestUpdater::offlineCheck_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("boxes");
    QTest::newRow("interactive") << false << 1;
    QTest::newRow("silent") << true << 0;
}

void TestUpdater::offlineCheck()
{
    QFETCH(bool, silent);
    QFETCH(int, boxes);
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::Offline);
    Updater updater;

    updater.checkForUpdates(silent);

    QVERIFY(!updater.isChecking()); // no download was started
    QCOMPARE(m_boxes.size(), boxes);
    if (boxes) {
        QCOMPARE(m_boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(m_boxes.first().title, QStringLiteral("错误"));
        QCOMPARE(m_boxes.first().text, QStringLiteral("无法连接到网络！"));
    }
}

void TestUpdater::tellsWhatTheServerOffers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("text"); // empty: no box
    const QString newer = QStringLiteral("检测到新版本：V2.10.180.12");
    QTest::newRow("newer") << kPath << manifestOffering("2.10.180.12") << false << newer;
    QTest::newRow("newer, silent") << kPath << manifestOffering("2.10.180.12") << true << newer;
    QTest::newRow("same") << kPath << manifestOffering("2.10.179.426") << false << upToDateText();
    QTest::newRow("same, silent") << kPath << manifestOffering("2.10.179.426") << true << QString();
    QTest::newRow("not JSON") << kPath << QByteArray("<html>502</html>") << false << upToDateText();
    QTest::newRow("JSON array") << kPath << QByteArray(R"([{"CurrentVersion":{"Version":"9"}}])")
                                << false << upToDateText();
    QTest::newRow("download failed") << "/missing.json" << QByteArray() << false << upToDateText();
    QTest::newRow("download failed, silent")
        << "/missing.json" << QByteArray() << true << QString();
}

void TestUpdater::tellsWhatTheServerOffers()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, silent);
    QFETCH(QString, text);
    TestHttpsServer server;
    QVERIFY(server.start());
    server.serve(kPath, body);
    Updater::overrideUpdateAddressForTesting(server.baseUrl() + path);
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::Online);
    Updater updater;

    updater.checkForUpdates(silent);

    QVERIFY(updater.isChecking());
    QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), kWait);
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(m_boxes.size(), text.isEmpty() ? 0 : 1);
    if (!text.isEmpty()) {
        QCOMPARE(m_boxes.first().icon, QMessageBox::Information);
        QCOMPARE(m_boxes.first().title, QStringLiteral("提示"));
        QCOMPARE(m_boxes.first().text, text);
    }
}

void TestUpdater::secondCheckWhileOneRunsIsIgnored()
{
    TestHttpsServer server;
    QVERIFY(server.start());
    server.serve(kPath, manifestOffering("2.10.180.12"));
    server.hold();
    Updater::overrideUpdateAddressForTesting(server.baseUrl() + kPath);
    Downloader::overrideNetworkOnlineForTesting(Downloader::OnlineOverride::Online);
    Updater updater;

    updater.checkForUpdates(true);
    QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 1, kWait);
    updater.checkForUpdates(false);
    QVERIFY(updater.isChecking());
    QVERIFY(m_boxes.isEmpty());

    server.release();
    QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), kWait);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, QStringLiteral("检测到新版本：V2.10.180.12"));
    QCOMPARE(server.requestCount(), 1);

    // Once done, the next check runs again.
    server.serve(kPath, manifestOffering("2.10.179.426"));
    updater.checkForUpdates(false);
    QTRY_VERIFY_WITH_TIMEOUT(!updater.isChecking(), kWait);
    QCOMPARE(server.requestCount(), 2);
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.last().text, upToDateText());
}

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
