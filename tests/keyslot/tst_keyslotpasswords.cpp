// Passwords of the password actions: kept in the real keychain of the
// headless environment under the action's (item's) ActionID, never in the
// page files, never in the log; a legacy clear text moves there on first
// read and is blanked only once the keychain has it.
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <memory>

#include "childtestrun.h"
#include "keychainentry.h"
#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/plugins/ovcontroller.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "testsupport.h"

using namespace KeySlotFixture;

namespace {

// Checks how a key slot keeps the texts of password actions: setPasswordText stores the text in
// the keychain under the record's ActionID (making one when it is empty) and blanks "pastedText",
// while readPasswordText answers from the keychain or from a legacy clear text, which is then
// moved. Each test takes a slot from the fixture's Setup, gives it a record built by
// passwordAction, and reads the saved page back through savedSettings and savedActionId. init
// installs recordMessage so that cleanup can check no logged line holds kSecret. A child process
// run without services covers a keychain that fails.
const QString kPassword = QStringLiteral("com.nevric.orvane.system.password");
const QString kHardwarePassword = QStringLiteral("com.nevric.orvane.hardware.system.password");
const QString kRoutine = QStringLiteral("com.nevric.orvane.multiactions.routine");
// Holds non-ASCII characters; cleanup and failedKeychainKeepsTheLegacyText fail if any log line or
// child output contains it.
const QString kSecret = QStringLiteral("s3cr3t-Ünïcode");

// Filled by recordMessage from init until cleanup puts the previous handler back; cleared at the
// start of every test.
QStringList g_log;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log << message;
}

// A password key (item -1) or a routine whose item 1 is a password.
ActionData passwordAction(int itemIndex, const QString &uuid, const QString &actionId,
                          const QString &stored)
{
    // "isSendingEnter" sits beside the text so the tests can check that blanking "pastedText"
    // leaves the other settings as they were.
    const QJsonObject settings{{"pastedText", stored}, {"isSendingEnter", true}};
    // Any negative index means the action's own record; 0 or more builds a routine.
    if (itemIndex < 0) {
        ActionData action = pluginAction(uuid, actionId);
        action.Settings = settings;
        return action;
    }
    // For any index of 0 or more the password is always item 1, after a plain item 0, so callers
    // pass 1; the routine's own ActionID is "routine-id".
    ActionData routine = pluginAction(kRoutine, QStringLiteral("routine-id"));
    routine.Actions = QJsonArray{
        QJsonObject{{"UUID", "com.example.a"}, {"ActionID", "a"}},
        QJsonObject{{"UUID", uuid}, {"ActionID", actionId}, {"Settings", settings}}};
    return routine;
}

QJsonObject savedSettings(const Page &page, int itemIndex)
{
    // savedAction reads the record the fixture page has saved for the slot.
    const QJsonObject action = savedAction(page);
    if (itemIndex < 0)
        return action.value("Settings").toObject();
    // An index past the end gives an undefined value, so this yields an empty object rather than
    // failing.
    return action.value("Actions").toArray().at(itemIndex).toObject().value("Settings").toObject();
}

QString savedActionId(const Page &page, int itemIndex)
{
    const QJsonObject action = savedAction(page);
    return itemIndex < 0 ? action.value("ActionID").toString()
                         : action.value("Actions").toArray().at(itemIndex).toObject()
                               .value("ActionID").toString();
}

// Shared through a shared_ptr because the callback may run after readPassword has returned; "done"
// tells whether it has run yet.
struct Answer
{
    bool done = false;
    QString text;
};

std::shared_ptr<Answer> readPassword(OVActionCanvasLabel &slot, int itemIndex)
{
    auto answer = std::make_shared<Answer>();
    // Returns at once; the callback may already have set the answer (a clear text at hand) or set
    // it later from a keychain job.
    slot.readPasswordText(itemIndex, [answer](const QString &text) { *answer = {true, text}; });
    return answer;
}

} // namespace

class TestKeySlotPasswords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void records_data();
    // Both tests run over the same three rows from records_data.
    void setPasswordKeepsItInTheKeychain_data() { records_data(); }
    void setPasswordKeepsItInTheKeychain();
    void legacyTextMovesOnFirstRead_data() { records_data(); }
    void legacyTextMovesOnFirstRead();
    void otherActionsAreLeftAlone();
    void failedKeychainKeepsTheLegacyText();
    void failedKeychainChild();

private:
    Setup m_setup;
    QtMessageHandler m_previousHandler = nullptr;
};

void TestKeySlotPasswords::initTestCase()
{
    // Fails unless the private test home prepared by ctest is present.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestKeySlotPasswords::init()
{
    QVERIFY(m_setup.begin());
    g_log.clear();
    // Every message from here to cleanup goes to g_log instead of the previous handler.
    m_previousHandler = qInstallMessageHandler(recordMessage);
}

void TestKeySlotPasswords::cleanup()
{
    qInstallMessageHandler(m_previousHandler);
    // Checked after the handler is restored, so a failing check does not itself go to g_log.
    for (const QString &line : std::as_const(g_log))
        QVERIFY2(!line.contains(kSecret), "the password reached the log");
    OVPluginServer::release();
    m_setup.end();
}

void TestKeySlotPasswords::cleanupTestCase()
{
    // Only the fixed ids used by legacyTextMovesOnFirstRead are removed; keychain entries outlive
    // single tests.
    for (const char *key : {"legacy-own", "legacy-item"})
        KeychainEntry::remove(QString::fromLatin1(key));
}

void TestKeySlotPasswords::records_data()
{
    QTest::addColumn<int>("itemIndex");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("actionId");
    // The action id is left empty in each row, so setPasswordText must make one and store the text
    // under it.
    QTest::newRow("key") << -1 << kPassword << QString();
    QTest::newRow("hardware key") << -1 << kHardwarePassword << QString();
    QTest::newRow("item") << 1 << kPassword << QString();
}

// An ActionID is made when the record has none; the text goes under it.
void TestKeySlotPasswords::setPasswordKeepsItInTheKeychain()
{
    QFETCH(int, itemIndex);
    QFETCH(QString, uuid);
    auto slot = m_setup.placedSlot();
    slot->setActionData(passwordAction(itemIndex, uuid, QString(), QString()));

    bool done = false;
    bool stored = false;
    slot->setPasswordText(itemIndex, kSecret,
                          [&](bool ok, const QString &) { done = true, stored = ok; });
    // The keychain write is asynchronous, so the result is awaited before anything is read.
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    QVERIFY(stored);

    const QString actionId = savedActionId(m_setup.page, itemIndex);
    QVERIFY(!actionId.isEmpty());
    QCOMPARE(KeychainEntry::read(actionId), kSecret);
    // The key stays as an empty string rather than being removed.
    QCOMPARE(savedSettings(m_setup.page, itemIndex).value("pastedText"), QJsonValue(QString()));
    QCOMPARE(savedSettings(m_setup.page, itemIndex).value("isSendingEnter"), QJsonValue(true));
    // Scans the files of the private home, so no page file may still hold the password.
    QVERIFY(!TestSupport::homeFilesHold(kSecret));

    auto answer = readPassword(*slot, itemIndex);
    QTRY_VERIFY_WITH_TIMEOUT(answer->done, 10000);
    QCOMPARE(answer->text, kSecret);
}

void TestKeySlotPasswords::legacyTextMovesOnFirstRead()
{
    QFETCH(int, itemIndex);
    QFETCH(QString, uuid);
    const QString actionId = itemIndex < 0 ? QStringLiteral("legacy-own")
                                           : QStringLiteral("legacy-item");
    auto slot = m_setup.placedSlot();
    slot->setActionData(passwordAction(itemIndex, uuid, actionId, kSecret));
    // setActionID saves the record as it is, clear text included, which the next line confirms on
    // disk; for an item the routine's id is set.
    slot->setActionID(itemIndex < 0 ? actionId : QStringLiteral("routine-id")); // saved in clear
    QVERIFY(TestSupport::homeFilesHold(kSecret));

    // The text at hand answers at once; the move follows.
    auto first = readPassword(*slot, itemIndex);
    // Answered synchronously from the clear text, before any keychain job.
    QVERIFY(first->done);
    QCOMPARE(first->text, kSecret);
    // The text is blanked only after the keychain write succeeds, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(savedSettings(m_setup.page, itemIndex).value("pastedText"),
                              QJsonValue(QString()), 10000);
    QCOMPARE(KeychainEntry::read(actionId), kSecret);
    QVERIFY(!TestSupport::homeFilesHold(kSecret));

    auto second = readPassword(*slot, itemIndex);
    QTRY_VERIFY_WITH_TIMEOUT(second->done, 10000);
    QCOMPARE(second->text, kSecret);
    // Returns false once no clear text is left to move.
    QVERIFY(!slot->movePasswordToKeychain(itemIndex));
}

// A text action's "pastedText" is its own: never moved, never blanked.
void TestKeySlotPasswords::otherActionsAreLeftAlone()
{
    auto slot = m_setup.placedSlot();
    slot->setActionData(passwordAction(-1, QStringLiteral("com.nevric.orvane.system.text"),
                                       QStringLiteral("text-id"), QStringLiteral("hello")));
    // A text action is no password record, so nothing is moved.
    QVERIFY(!slot->movePasswordToKeychain(-1));
    auto answer = readPassword(*slot, -1);
    QVERIFY(answer->done);
    QCOMPARE(answer->text, QStringLiteral("hello"));
    bool refused = false;
    // The refusal comes synchronously, so "refused" is checked without waiting.
    slot->setPasswordText(-1, kSecret, [&](bool ok, const QString &) { refused = !ok; });
    QVERIFY(refused);
    QCOMPARE(slot->getSettings().value("pastedText"), QJsonValue("hello"));
    // An item index past the last item is no record either.
    QVERIFY(!slot->movePasswordToKeychain(5));
    // A plain action has no routine items.
    QVERIFY(slot->getMultiActionData().isEmpty());
}

void TestKeySlotPasswords::failedKeychainKeepsTheLegacyText()
{
    QString output;
    // Reruns this binary with only failedKeychainChild, in a child without services, and collects
    // its output.
    QVERIFY2(ChildTestRun::passesWithoutServices("failedKeychainChild", &output), qPrintable(output));
    QVERIFY2(!output.contains(kSecret), "the password reached the log");
}

void TestKeySlotPasswords::failedKeychainChild()
{
    // Skipped in an ordinary run, where it would reach the real keychain.
    if (!ChildTestRun::isChild())
        QSKIP("runs only in the child process of failedKeychainKeepsTheLegacyText");
    auto slot = m_setup.placedSlot();
    slot->setActionData(passwordAction(-1, kPassword, QStringLiteral("legacy-fail"), kSecret));
    slot->setActionID(QStringLiteral("legacy-fail")); // saves the legacy record as it is
    auto first = readPassword(*slot, -1);
    QVERIFY(first->done);
    QCOMPARE(first->text, kSecret);
    // Keychain jobs run in order: once a later one has answered, the move
    // has failed, and the clear text must still be there.
    bool barrier = false;
    // A read of the same id, used only as a barrier: it answers after the earlier move job.
    OVController::instance(nullptr, nullptr)->readKey(
        QStringLiteral("legacy-fail"), nullptr, [&](bool, const QString &, const QString &) {
            barrier = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(barrier, 20000);
    QCOMPARE(savedSettings(m_setup.page, -1).value("pastedText"), QJsonValue(kSecret));

    // A new password that the keychain refuses is reported with the
    // keychain's error, not kept in clear, and the key keeps what it had.
    bool done = false;
    bool stored = true;
    QString error;
    const QString refused = QStringLiteral("n3w-Refused-pw");
    slot->setPasswordText(-1, refused, [&](bool ok, const QString &why) {
        done = true, stored = ok, error = why;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QVERIFY(!stored);
    QVERIFY(!error.isEmpty());
    // The refused password is never written to the page files as a fallback.
    QVERIFY(!TestSupport::homeFilesHold(refused));
    QCOMPARE(savedSettings(m_setup.page, -1).value("pastedText"), QJsonValue(kSecret));
    auto kept = readPassword(*slot, -1);
    QVERIFY(kept->done);
    QCOMPARE(kept->text, kSecret);
}

QTEST_MAIN(TestKeySlotPasswords)
#include "tst_keyslotpasswords.moc"
