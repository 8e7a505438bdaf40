// The keychain controller on the unlocked keyring of the headless
// environment: what it writes, the keychain's own read job finds; a
// missing entry reads empty; without a keychain every job reports failure.
#include <QObject>
#include <QTest>
#include <QUuid>

#include <memory>

#include "childtestrun.h"
#include "keychainentry.h"
#include "ovlibrary/plugins/ovcontroller.h"

namespace {

// Filled by a callback; done lets the QTRY loops see that it ran, and the other fields copy its
// arguments, with text left empty for writes and deletes.
struct Answer
{
    bool done = false;
    bool ok = false;
    QString text;
    QString error;
};

OVController *controller()
{
    // Every helper goes through this call; writeReadOverwriteDelete checks that repeated calls
    // give the same object.
    return OVController::instance(nullptr, nullptr);
}

std::shared_ptr<Answer> write(const QString &key, const QString &text)
{
    // Shared, so the callback, which may run after this helper has returned, still fills the
    // object the caller polls.
    auto answer = std::make_shared<Answer>();
    controller()->writeKey(key, text, nullptr, [answer](bool ok, const QString &error) {
        *answer = Answer{true, ok, QString(), error};
    });
    return answer;
}

// The context is passed through, so goneContextIsNotCalled can hand in an object it destroys
// before the answer comes.
std::shared_ptr<Answer> read(const QString &key, QObject *context)
{
    auto answer = std::make_shared<Answer>();
    controller()->readKey(key, context,
                          [answer](bool ok, const QString &text, const QString &error) {
                              *answer = Answer{true, ok, text, error};
                          });
    return answer;
}

std::shared_ptr<Answer> remove(const QString &key)
{
    auto answer = std::make_shared<Answer>();
    controller()->deleteKey(key, nullptr, [answer](bool ok, const QString &error) {
        *answer = Answer{true, ok, QString(), error};
    });
    return answer;
}

QString uniqueKey()
{
    // A fresh key per test keeps runs and tests from reading each other's entries in the shared
    // keyring.
    return QStringLiteral("ovtest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

class TestOVController : public QObject
{
    Q_OBJECT

private slots:
    void writeReadOverwriteDelete();
    void missingEntryReadsEmpty();
    void goneContextIsNotCalled();
    void pluginKeysGoTogether();
    void pluginKeysOfNoPluginName_data();
    void pluginKeysOfNoPluginName();
    void noKeychainReportsFailure();
    void noKeychainChild();
};

void TestOVController::writeReadOverwriteDelete()
{
    QCOMPARE(controller(), OVController::instance(nullptr, nullptr));
    const QString key = uniqueKey();
    auto written = write(key, QStringLiteral("{\"a\":1}"));
    QTRY_VERIFY_WITH_TIMEOUT(written->done, 10000);
    QVERIFY2(written->ok, qPrintable(written->error));
    // KeychainEntry reads the keychain by itself, so the text must be there for readers other than
    // the controller.
    QCOMPARE(KeychainEntry::read(key), QStringLiteral("{\"a\":1}"));

    // The same key is written again with non-ASCII text, which the read below must return in place
    // of the first value.
    auto overwritten = write(key, QStringLiteral("ü 2"));
    QTRY_VERIFY_WITH_TIMEOUT(overwritten->done, 10000);
    auto readBack = read(key, this);
    QTRY_VERIFY_WITH_TIMEOUT(readBack->done, 10000);
    QVERIFY(readBack->ok);
    QCOMPARE(readBack->text, QStringLiteral("ü 2"));

    auto removed = remove(key);
    QTRY_VERIFY_WITH_TIMEOUT(removed->done, 10000);
    QVERIFY(removed->ok);
    auto afterRemoval = read(key, this);
    QTRY_VERIFY_WITH_TIMEOUT(afterRemoval->done, 10000);
    // A deleted entry reads as success with empty text, the same as an entry never written.
    QVERIFY(afterRemoval->ok);
    QVERIFY(afterRemoval->text.isEmpty());
}

void TestOVController::missingEntryReadsEmpty()
{
    auto missing = read(uniqueKey(), this);
    QTRY_VERIFY_WITH_TIMEOUT(missing->done, 10000);
    QVERIFY(missing->ok);
    QVERIFY(missing->text.isEmpty());
    // Deleting a key that was never written also reports success.
    auto removed = remove(uniqueKey());
    QTRY_VERIFY_WITH_TIMEOUT(removed->done, 10000);
    QVERIFY(removed->ok);
}

void TestOVController::goneContextIsNotCalled()
{
    const QString key = uniqueKey();
    auto written = write(key, QStringLiteral("x"));
    QTRY_VERIFY_WITH_TIMEOUT(written->done, 10000);
    auto context = std::make_unique<QObject>();
    auto dropped = read(key, context.get());
    // The context goes away before its read can answer; waiting for a later read gives the first
    // one time to finish, and its callback must still not have run.
    context.reset();
    auto later = read(key, this);
    QTRY_VERIFY_WITH_TIMEOUT(later->done, 10000);
    QVERIFY(!dropped->done);
    // Removed without waiting for the answer.
    remove(key);
}

// A plugin's global settings may sit under its folder name and under its
// registration key; uninstalling removes both and nothing else.
void TestOVController::pluginKeysGoTogether()
{
    const QString registration = uniqueKey();
    const QString folder = registration + QStringLiteral(".ovPlugin");
    const QString other = uniqueKey();
    // other shares nothing with the plugin's names and must outlive the deletion.
    for (const QString &key : {folder, registration, other}) {
        auto written = write(key, QStringLiteral("{\"token\":1}"));
        QTRY_VERIFY_WITH_TIMEOUT(written->done, 10000);
        QVERIFY2(written->ok, qPrintable(written->error));
    }
    auto answer = std::make_shared<Answer>();
    int calls = 0;
    // calls is captured by reference and counted, because removing two entries must still answer
    // once.
    controller()->deletePluginKeys(folder, this, [answer, &calls](bool ok, const QString &error) {
        ++calls;
        *answer = Answer{true, ok, QString(), error};
    });
    QTRY_VERIFY_WITH_TIMEOUT(answer->done, 10000);
    QVERIFY2(answer->ok, qPrintable(answer->error));
    QCOMPARE(calls, 1);
    QCOMPARE(KeychainEntry::read(folder), QString());
    QCOMPARE(KeychainEntry::read(registration), QString());
    QCOMPARE(KeychainEntry::read(other), QStringLiteral("{\"token\":1}"));
    KeychainEntry::remove(other);
}

void TestOVController::pluginKeysOfNoPluginName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no plugin suffix") << "ovtest-keep";
    QTest::newRow("a path") << "../ovtest-keep.ovPlugin";
    QTest::newRow("empty") << "";
}

void TestOVController::pluginKeysOfNoPluginName()
{
    QFETCH(QString, name);
    // kept is the first row's name exactly and the second row's name without its path and suffix,
    // so a deletion under any of these names would remove it.
    const QString kept = QStringLiteral("ovtest-keep");
    auto written = write(kept, QStringLiteral("kept"));
    QTRY_VERIFY_WITH_TIMEOUT(written->done, 10000);
    auto answer = std::make_shared<Answer>();
    controller()->deletePluginKeys(name, this, [answer](bool ok, const QString &error) {
        *answer = Answer{true, ok, QString(), error};
    });
    QTRY_VERIFY_WITH_TIMEOUT(answer->done, 10000);
    // Each of these names is refused, and kept still reads back afterwards.
    QVERIFY(!answer->ok);
    QCOMPARE(KeychainEntry::read(kept), QStringLiteral("kept"));
    KeychainEntry::remove(kept);
}

void TestOVController::noKeychainReportsFailure()
{
    QString output;
    // noKeychainChild runs in a child process without the keychain services; its output is
    // gathered so a failure can show it.
    QVERIFY2(ChildTestRun::passesWithoutServices("noKeychainChild", &output), qPrintable(output));
    // The written text must not appear anywhere in the child's output, including its failure
    // messages.
    QVERIFY2(!output.contains(QStringLiteral("secret-in-child")), qPrintable(output));
}

void TestOVController::noKeychainChild()
{
    // Run directly, as part of the whole slot list, this slot has nothing to test.
    if (!ChildTestRun::isChild())
        QSKIP("runs only in the child process of noKeychainReportsFailure");
    auto written = write(QStringLiteral("ovtest-child"), QStringLiteral("secret-in-child"));
    auto readBack = read(QStringLiteral("ovtest-child"), this);
    // Both jobs are started before waiting, and the wait is twice the usual 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(written->done && readBack->done, 20000);
    QVERIFY(!written->ok);
    QVERIFY(!written->error.isEmpty());
    // Without a keychain a read fails, unlike a missing entry, which reads empty with success.
    QVERIFY(!readBack->ok);
}

QTEST_GUILESS_MAIN(TestOVController)
#include "tst_ovcontroller.moc"
