// The YouTube actions' panel, driven through its own functions and by the
// signals of the client it owns: the chat message counter, one operation of
// each kind at a time, the account row and the shortened result texts.
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "fakegooglebrowser.h"
#include "fakegoogleserver.h"
#include "recordingkeychain.h"
#include "testsupport.h"
#include "urlrecorder.h"
#include "youtube/googleauthenticator.h"
#include "youtube/youtube.h"
#include "youtube/youtubepluginwidget.h"

namespace {

// Timeout in milliseconds for every polling wait and signal wait in the file, so a slow run fails
// with a message instead of hanging.
constexpr int kWait = 10000;
// Expected texts of the English table, compared literally; the executing texts use typographic
// quotation marks, so they must match character for character.
const QString kNotLinked = QStringLiteral("ERROR: Application is not linked!");
const QString kLoginFailure = QStringLiteral("User login failure!");
const QString kPleaseLogin = QStringLiteral("Please Login");
const QString kExecutingChat = QStringLiteral("Performing “Chat Message” operation, Please Wait...");
const QString kExecutingViewers = QStringLiteral("Executing “Audience” Operation, Please Wait...");

// Builds test text of a known length, for example repeated("abcdefghi ", 23) is 230 UTF-16 units;
// a count of zero or less gives an empty string.
QString repeated(const QString &chunk, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += chunk;
    return text;
}

// Looks a key up in whatever language table is active, which initTestCase sets to English, so a
// data row can follow the table rather than a literal.
QString translated(const char *key)
{
    return LanguageUtilities::instance(nullptr)->getTranslation(QLatin1String(key), QString(),
                                                                 QString());
}

// Registers a callback on the client and runs the event loop until it fires; returns false if the
// keychain has not answered within kWait.
bool tokensLoaded(YouTube &client)
{
    bool loaded = false;
    client.whenTokensLoaded([&loaded] { loaded = true; });
    return QTest::qWaitFor([&loaded] { return loaded; }, kWait);
}

} // namespace

// Each test gets a fresh panel from init, shown and exposed, and cleanup destroys it together with
// the client it owns.
class TestYouTubePluginWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void startsSignedOutWithNothingRun();
    void counterKeepsTwoHundredUnits_data();
    void counterKeepsTwoHundredUnits();
    void pressWhilePendingIsDropped_data();
    void pressWhilePendingIsDropped();
    void unansweredOperationEnds_data();
    void unansweredOperationEnds();
    void accountStatus_data();
    void accountStatus();
    void logoutReturnsToPleaseLogin();
    void longResultShowsWholeInToolTip_data();
    void longResultShowsWholeInToolTip();
    void viewerCountIsPassedOn();
    void doOAuthWithoutLinkDoesNothing();
    void storedLinkIsRefreshedOnce();

private:
    // Finds a descendant of the panel by object name and type; gives null when none matches, and
    // callers dereference the result directly.
    template <class T = QLabel>
    T *child(const char *name) const
    {
        return m_panel->findChild<T *>(QLatin1String(name));
    }
    // The tests emit this client's signals themselves to drive the panel without any network
    // traffic.
    YouTube *client() const { return m_panel->youtubeClient(); }
    // Lets data-driven tests run either operation kind through one call; the message is used only
    // for the chat kind.
    void press(bool chat, const QString &message = QStringLiteral("hello"));

    // Installed as the client keychain for the whole run; storedLinkIsRefreshedOnce reads its
    // entries and clears them afterwards.
    RecordingKeychain m_keychain;
    // Receives every http and https URL the code asks the desktop to open, so tests can count them
    // and no real browser starts.
    UrlRecorder m_browser;
    // Held by pointer so init can rebuild the panel for each test and unansweredOperationEnds can
    // replace it with one built under another bound.
    std::unique_ptr<YouTubePluginWidget> m_panel;
};

void TestYouTubePluginWidget::initTestCase()
{
    // Settings and keychain writes must go to a private home, so the whole run stops if that home
    // cannot be set up.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    // The English table is selected so the literal texts above match what the panel shows.
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
    // The keychain override comes before any panel exists, because every panel built in init
    // creates a client.
    YouTube::overrideKeychainForTesting(&m_keychain);
    // Routes web URLs to the recorder; cleanupTestCase removes both handlers again.
    for (const char *scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(scheme, &m_browser, "open");
}

void TestYouTubePluginWidget::cleanupTestCase()
{
    for (const char *scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(scheme);
    // Clears the override so no later client keeps using the recorder, which is destroyed with the
    // test object.
    YouTube::overrideKeychainForTesting(nullptr);
}

void TestYouTubePluginWidget::init()
{
    // Resets the bound that unansweredOperationEnds raises, before the panel is built, so every
    // test starts from the same value.
    YouTubePluginWidget::overrideOperationBoundForTesting(0);
    m_panel = std::make_unique<YouTubePluginWidget>(nullptr);
    // A fixed size gives the result labels a known width, against which
    // longResultShowsWholeInToolTip measures shortening; waiting for exposure makes that geometry
    // real.
    m_panel->resize(700, 300);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
}

void TestYouTubePluginWidget::cleanup()
{
    // Destroys the panel and its client so no pending operation or connection carries over to the
    // next test.
    m_panel.reset();
}

void TestYouTubePluginWidget::press(bool chat, const QString &message)
{
    if (chat)
        m_panel->sendChatMessage(message);
    else
        m_panel->showViewersCounts();
}

// Also shows the texts come from the English table.
void TestYouTubePluginWidget::startsSignedOutWithNothingRun()
{
    QCOMPARE(child("accountStatusLabel")->text(), kPleaseLogin);
    QVERIFY(!child<QPushButton>("loginButton")->isHidden());
    QVERIFY(child<QPushButton>("logoutButton")->isHidden());
    QCOMPARE(child("chatResultLabel")->toolTip(),
             QStringLiteral("No “Chat Message” Operation Performed Yet."));
    QCOMPARE(child("viewersResultLabel")->toolTip(),
             QStringLiteral("No “Audience” Operation Performed Yet."));
    QCOMPARE(child("chatMessageCounterLabel")->text(), QStringLiteral("0/200"));
    // No page is shown until one of the show functions is called.
    QCOMPARE(m_panel->shownPage(), YouTubePluginWidget::Page::None);

    // Each show function reveals its input widget and its result widget together and hides the
    // other pair.
    m_panel->showViewersCountsWidget();
    QVERIFY(child<QWidget>("chatMessageWidget")->isHidden());
    QVERIFY(child<QWidget>("chatResultWidget")->isHidden());
    QVERIFY(!child<QWidget>("viewersWidget")->isHidden());
    QVERIFY(!child<QWidget>("viewersResultWidget")->isHidden());
    m_panel->showChatMessageWidget();
    QVERIFY(!child<QWidget>("chatMessageWidget")->isHidden());
    QVERIFY(!child<QWidget>("chatResultWidget")->isHidden());
    QVERIFY(child<QWidget>("viewersWidget")->isHidden());
    QVERIFY(child<QWidget>("viewersResultWidget")->isHidden());
}

void TestYouTubePluginWidget::counterKeepsTwoHundredUnits_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<QString>("kept");

    // 230 units: the edit and chatMessage() must keep all of it while the counter stops at 200 and
    // the emitted text is the first 200 units.
    const QString long230 = repeated("abcdefghi ", 23);
    QTest::newRow("230 typed") << true << long230 << "200/200" << long230.left(200);
    QTest::newRow("230 stored") << false << long230 << "200/200" << long230.left(200);
    QTest::newRow("short stored") << false << "hi" << "2/200" << "hi";
    // Half a character is never kept.
    const QString emoji = repeated("a", 199) + QString::fromUtf8("\xF0\x9F\x98\x80") + "bc";
    QTest::newRow("pair across the cut") << false << emoji << "199/200" << repeated("a", 199);
}

// A stored message longer than the limit is shown whole and handed back cut.
void TestYouTubePluginWidget::counterKeepsTwoHundredUnits()
{
    QFETCH(bool, typed);
    QFETCH(QString, text);
    QFETCH(QString, counter);
    QFETCH(QString, kept);
    auto *edit = child<QTextEdit>("chatMessageEdit");
    // The spy is attached before any input so every emission is recorded; only the last one is
    // checked.
    QSignalSpy changed(m_panel.get(), &YouTubePluginWidget::chatMessageChanged);

    if (typed)
        QTest::keyClicks(edit, text);
    else
        m_panel->setChatMessage(text, int(text.size()));

    QCOMPARE(edit->toPlainText(), text);
    QCOMPARE(m_panel->chatMessage(), text);
    QCOMPARE(child("chatMessageCounterLabel")->text(), counter);
    // Checked first because taking the last entry of an empty spy is not valid.
    QVERIFY(!changed.isEmpty());
    // The signal carries the cut text, while the edit and chatMessage() above hold the whole text.
    QCOMPARE(changed.last().at(0).toString(), kept);
}

void TestYouTubePluginWidget::pressWhilePendingIsDropped_data()
{
    QTest::addColumn<bool>("chat");
    QTest::addColumn<QString>("executing");
    QTest::newRow("chat message") << true << kExecutingChat;
    QTest::newRow("viewer count") << false << kExecutingViewers;
}

// The client reports the missing link before the operation's result, so a
// press from there comes while the first one is pending.
void TestYouTubePluginWidget::pressWhilePendingIsDropped()
{
    QFETCH(bool, chat);
    QFETCH(QString, executing);
    QLabel *result = child(chat ? "chatResultLabel" : "viewersResultLabel");
    // Each press that reaches the unlinked client yields exactly one answer, so this count tells
    // how many presses got through.
    QSignalSpy answers(client(), chat ? &YouTube::updateSendChatMessageRequestResult
                                      : &YouTube::updateGetViewersCountsRequestResult);
    QString shownWhilePending;
    bool pressedAgain = false;
    // Context object for the connection: it is destroyed when the test returns, which disconnects
    // the lambda before the locals it captures by reference go away.
    QObject hook;
    connect(client(), &YouTube::linkingFailed, &hook, [&] {
        // Only the first failure presses again; the press near the end of the test also makes the
        // client report a failure, and without this flag that would press once more.
        if (pressedAgain)
            return;
        pressedAgain = true;
        // The chat text is shortened like a result, the viewer text is not.
        shownWhilePending = chat ? result->toolTip() : result->text();
        press(chat, QStringLiteral("second"));
    });

    press(chat);
    // The executing text was captured inside the hook, before this first answer replaced it.
    QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 1, kWait);
    QVERIFY(pressedAgain);
    QCOMPARE(shownWhilePending, executing);
    // The answer puts the not-linked error in the result's tooltip and the failure text in the
    // account row's tooltip.
    QCOMPARE(result->toolTip(), kNotLinked);
    QCOMPARE(child("accountStatusLabel")->toolTip(), kLoginFailure);

    // The answer ended the operation: the next press reaches the client, and
    // the dropped one never did.
    press(chat);
    QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 2, kWait);
}

void TestYouTubePluginWidget::unansweredOperationEnds_data()
{
    QTest::addColumn<bool>("chat");
    QTest::addColumn<QString>("ended");
    QTest::newRow("chat message")
        << true << QStringLiteral("Unable to send chat message. No answer in time.");
    QTest::newRow("viewer count")
        << false << QStringLiteral("Unable to get viewers counts! No answer in time.");
}

// A client that never answers must not keep the operation busy for good.
void TestYouTubePluginWidget::unansweredOperationEnds()
{
    QFETCH(bool, chat);
    QFETCH(QString, ended);
    // The bound is set before a new panel replaces the one from init, so the replacement is built
    // with 300.
    YouTubePluginWidget::overrideOperationBoundForTesting(300);
    m_panel = std::make_unique<YouTubePluginWidget>(nullptr);
    QLabel *result = child(chat ? "chatResultLabel" : "viewersResultLabel");
    QSignalSpy answers(client(), chat ? &YouTube::updateSendChatMessageRequestResult
                                      : &YouTube::updateGetViewersCountsRequestResult);
    {
        // Blocking the client's signals means the panel never hears an answer, so only the bound
        // can end the pending operation; the block ends with this scope.
        const QSignalBlocker silent(client());
        press(chat);
        // Sent while the first press is still pending, so the panel drops it.
        press(chat);
        QTRY_COMPARE_WITH_TIMEOUT(result->toolTip(), ended, kWait);
    }
    // Zero because the blocked signals reached neither the panel nor this spy.
    QCOMPARE(answers.count(), 0);
    // With the operation ended by the bound, a new press goes through again and gets the usual
    // not-linked answer.
    press(chat);
    QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 1, kWait);
    QCOMPARE(result->toolTip(), kNotLinked);
}

void TestYouTubePluginWidget::accountStatus_data()
{
    // signedInBefore first reports an address; status marks rows whose text is a status message
    // rather than an address.
    QTest::addColumn<bool>("signedInBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("status");

    // Logging-in texts in several spellings and languages, and fetch errors, all count as status
    // messages; a plain address, even an empty one, counts as signed in.
    QTest::newRow("logging in, Chinese") << false << "正在登录，请稍候..." << true;
    QTest::newRow("logging in, lower case") << false << "Logging in, please wait..." << true;
    QTest::newRow("logging in, English table") << false << translated("LoggingInPleaseWait") << true;
    QTest::newRow("logging in, full-width comma") << false << "Logging in，Please Wait..." << true;
    QTest::newRow("fetch failed")
        << false << "Unable to get google user information! Error: 4 " << true;
    QTest::newRow("empty reply") << false << "Account response is undefined or null." << true;
    QTest::newRow("failure after sign-in")
        << true << "Unable to get google user information! {\"code\": 500}" << true;
    QTest::newRow("address") << false << "a@b.c" << false;
    QTest::newRow("empty address") << false << "" << false;
}

void TestYouTubePluginWidget::accountStatus()
{
    QFETCH(bool, signedInBefore);
    QFETCH(QString, text);
    QFETCH(bool, status);
    // Keeps the data consistent: the empty text appears only as the address case.
    QVERIFY(!status || !text.isEmpty());
    if (signedInBefore)
        emit client()->updateLoginStatus(QStringLiteral("first@b.c"));

    emit client()->updateLoginStatus(text);

    QLabel *account = child("accountStatusLabel");
    // Traced: "failure after sign-in" (true, true) keeps the panel signed in, so Logout stays
    // visible; "fetch failed" (false, true) leaves Login visible; "address" (false, false) shows
    // Logout.
    const bool signedIn = signedInBefore || !status;
    QCOMPARE(child<QPushButton>("loginButton")->isHidden(), signedIn);
    QCOMPARE(child<QPushButton>("logoutButton")->isHidden(), !signedIn);
    // A status may be shortened; an address never is.
    if (status) {
        QCOMPARE(account->toolTip(), text);
    } else {
        // An address is shown as the label text with no tooltip.
        QCOMPARE(account->text(), text);
        QCOMPARE(account->toolTip(), QString());
    }
}

void TestYouTubePluginWidget::logoutReturnsToPleaseLogin()
{
    // Sets up a signed-in account and a chat result, then a linking failure, which replaces the
    // account text with the failure text.
    emit client()->updateLoginStatus(QStringLiteral("a@b.c"));
    emit client()->updateSendChatMessageRequestResult(QStringLiteral("Send chat message successfully!"));
    emit client()->linkingFailed();
    QCOMPARE(child("accountStatusLabel")->text(), kLoginFailure);

    // Logging out resets the account row, clears the client's address, and leaves the chat result
    // below untouched.
    child<QPushButton>("logoutButton")->click();

    QCOMPARE(child("accountStatusLabel")->text(), kPleaseLogin);
    QCOMPARE(child("accountStatusLabel")->toolTip(), QString());
    QVERIFY(!child<QPushButton>("loginButton")->isHidden());
    QVERIFY(child<QPushButton>("logoutButton")->isHidden());
    QCOMPARE(client()->getEmail(), QString());
    QCOMPARE(child("chatResultLabel")->text(), QStringLiteral("Send chat message successfully!"));
}

void TestYouTubePluginWidget::longResultShowsWholeInToolTip_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("text");
    // The chunk is 30 characters, so the body is 240, long enough to overflow a label in the
    // 700-pixel panel.
    const QString body = repeated(QStringLiteral("{\"message\": \"quota exceeded\"} "), 8);
    QTest::newRow("account") << QByteArray("accountStatusLabel")
                             << "Unable to get google user information! " + body;
    QTest::newRow("chat") << QByteArray("chatResultLabel")
                          << "Unable to send chat message. Please make sure that live chat is "
                             "enabled. " + body;
    QTest::newRow("viewers") << QByteArray("viewersResultLabel")
                             << "Unable to get live broadcasts! " + body;
    // A short text that should fit and be shown unshortened.
    QTest::newRow("short") << QByteArray("viewersResultLabel")
                           << QStringLiteral("Succeeded in get viewers counts.");
}

void TestYouTubePluginWidget::longResultShowsWholeInToolTip()
{
    QFETCH(QByteArray, label);
    QFETCH(QString, text);
    QLabel *shown = child(label.constData());
    // Each label is fed by the client signal that owns it.
    if (label == "accountStatusLabel")
        emit client()->updateLoginStatus(text);
    else if (label == "chatResultLabel")
        emit client()->updateSendChatMessageRequestResult(text);
    else
        emit client()->updateGetViewersCountsRequestResult(text);

    // The tooltip always holds the whole text, whether or not the label shortens it.
    QCOMPARE(shown->toolTip(), text);
    // The width check uses the label's own font and width, so the test holds for any platform
    // font.
    const bool fits = shown->fontMetrics().horizontalAdvance(text) <= shown->width();
    if (fits) {
        QCOMPARE(shown->text(), text);
        return;
    }
    // A shortened text ends in an ellipsis, is a prefix of the original, and fits the label width.
    QVERIFY(shown->text().endsWith(QChar(0x2026)));
    QVERIFY(text.startsWith(shown->text().chopped(1)));
    QVERIFY(shown->fontMetrics().horizontalAdvance(shown->text()) <= shown->width());
}

void TestYouTubePluginWidget::viewerCountIsPassedOn()
{
    QSignalSpy counts(m_panel.get(), &YouTubePluginWidget::viewersCountsChanged);
    // The count and the result message arrive as separate signals, and the panel shows both.
    emit client()->updateViewersCounts(QStringLiteral("42"));
    emit client()->updateGetViewersCountsRequestResult(
        QStringLiteral("Succeeded in get viewers counts."));

    QCOMPARE(child("viewersCountLabel")->text(), QStringLiteral("42"));
    QCOMPARE(TestSupport::firstArguments(counts), QStringList{"42"});
    QCOMPARE(child("viewersResultLabel")->text(), QStringLiteral("Succeeded in get viewers counts."));
}

// Without a stored link no sign-in starts on its own: no browser, no
// status, no failure.
void TestYouTubePluginWidget::doOAuthWithoutLinkDoesNothing()
{
    QSignalSpy failed(client(), &YouTube::linkingFailed);
    QSignalSpy statuses(client(), &YouTube::updateLoginStatus);
    QSignalSpy linked(client(), &YouTube::linkingSucceeded);
    // The number of URLs already recorded is kept, so earlier tests' entries do not matter.
    const int opened = int(m_browser.urls().size());

    m_panel->doOAuth();
    // Once the keychain has answered, any sign-in that doOAuth could start would already have
    // begun.
    bool loaded = false;
    client()->whenTokensLoaded([&loaded] { loaded = true; });
    QTRY_VERIFY_WITH_TIMEOUT(loaded, kWait);

    QVERIFY(!client()->getLinkedStatus());
    QCOMPARE(m_browser.urls().size(), opened);
    // A sum of zero shows that none of the three signals fired.
    QCOMPARE(failed.count() + statuses.count() + linked.count(), 0);
    QCOMPARE(child("accountStatusLabel")->text(), kPleaseLogin);
}

// The start-up doOAuth waits for the keychain, refreshes a stored link once
// (no browser) and shows its address; later calls, with the address known,
// ask Google nothing.
void TestYouTubePluginWidget::storedLinkIsRefreshedOnce()
{
    // The fake server is started and client settings pointing at it are written before any client
    // is built.
    FakeGoogleServer google;
    QVERIFY(google.start());
    google.writeClientSettings();
    // For this test the fake browser, which answers the sign-in page through the fake server,
    // replaces the recorder.
    FakeGoogleBrowser browser;
    browser.google = &google;
    for (const char *scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(scheme, &browser, "open");
    YouTube::overrideRedirectPortForTesting(0);
    // The guard restores the handlers and port and clears the keychain and the YouTube settings
    // group, even when a check returns early.
    const auto restore = qScopeGuard([this] {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(scheme, &m_browser, "open");
        YouTube::overrideRedirectPortForTesting(YouTube::kRedirectPort);
        m_keychain.entries.clear();
        QSettings(Utilities::getOrvaneConfigFilePath(), QSettings::IniFormat).remove("YouTube");
    });
    const QString key = QString::fromLatin1(GoogleAuthenticator::kKeychainKey);
    const QString email = QString::fromLatin1(FakeGoogleServer::kEmail);

    {
        // With nothing stored, a panel's doOAuth sends no request at all.
        YouTubePluginWidget unlinked(nullptr);
        unlinked.doOAuth();
        QVERIFY(tokensLoaded(*unlinked.youtubeClient()));
        QVERIFY(google.requests().isEmpty());
    }
    {
        // A bare client runs the full sign-in through the fake browser, ending with an address and
        // a keychain entry; the scope destroys it before the panel is built.
        YouTube first(nullptr);
        QVERIFY(tokensLoaded(first));
        first.doOAuth();
        QTRY_COMPARE_WITH_TIMEOUT(first.getEmail(), email, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_keychain.entries.contains(key), kWait);
    }
    // The panel is built with the stored link that the client above left behind.
    YouTubePluginWidget panel(nullptr);
    panel.doOAuth(); // before the keychain has answered
    auto *account = panel.findChild<QLabel *>("accountStatusLabel");
    QTRY_COMPARE_WITH_TIMEOUT(account->text(), email, kWait);
    QVERIFY(panel.findChild<QPushButton *>("logoutButton")->isVisibleTo(&panel));
    QVERIFY(!panel.findChild<QPushButton *>("loginButton")->isVisibleTo(&panel));
    const auto tokenRequests = [&google] {
        return google.requestsTo(FakeGoogleServer::Endpoint::Token);
    };
    // The last token request used the refresh grant, which shows the stored link was refreshed
    // without a browser.
    const qsizetype refreshes = tokenRequests().size();
    QCOMPARE(tokenRequests().constLast().formValue("grant_type"), QStringLiteral("refresh_token"));

    // These repeated calls come after the address is already known.
    panel.doOAuth();
    panel.doOAuth();

    // A viewer count answered afterwards: a refresh started by those calls
    // would have reached Google by then.
    QSignalSpy viewers(panel.youtubeClient(), &YouTube::updateGetViewersCountsRequestResult);
    // The viewer request serves as a barrier: once it is answered, the token request count must be
    // unchanged, and the browser must have been opened only once, by the first client.
    panel.showViewersCounts();
    QVERIFY(viewers.wait(kWait));
    QCOMPARE(tokenRequests().size(), refreshes);
    QCOMPARE(browser.opened.size(), 1);
}

// Supplies main, which creates the application object the widgets need and runs every slot in
// order.
QTEST_MAIN(TestYouTubePluginWidget)
#include "tst_youtubepluginwidget.moc"
