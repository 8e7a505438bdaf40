// The tray icon: the edition's icon and name, the menu entries asked for,
// and the signal each entry sends.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "OVCommon/src/language/languageutilities.h"
#include "shell/ovsystemtrayicon.h"
#include "testsupport.h"

namespace {

// The menu as text, a separator as "-".
QStringList entries(const QMenu *menu)
{
    // Order follows menu->actions(), so a menu with the same entries in another order, or with a
    // separator moved, fails the comparison.
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Returns the first action whose text matches exactly, or nullptr when none does; the caller
// checks the result with QVERIFY before it triggers the action.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// Each test builds its own tray with no parent, so no menu or signal state carries over from one
// data row to the next.
class TestOVSystemTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void iconAndTooltipOfTheEdition();
    void menuHoldsTheEntriesAskedFor_data();
    void menuHoldsTheEntriesAskedFor();
    void entriesSendTheirSignals_data();
    void entriesSendTheirSignals();
};

void TestOVSystemTrayIcon::initTestCase()
{
    // The language is set to "en" so that the menu texts match the English strings the tests
    // compare against.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities::instance(nullptr)->initLanguage("Common");
    LanguageUtilities::instance(nullptr)->setLanguageString("en");
}

void TestOVSystemTrayIcon::iconAndTooltipOfTheEdition()
{
    const OVSystemTrayIcon tray(true, true, nullptr);
    // The expected path goes through toNativeSeparators because iconPath() is compared as a
    // string, where "/" and "\" differ.
    const QString expected = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                                      + "/../Resources/./CoreConfiguration/App-logo.png");
    QCOMPARE(OVSystemTrayIcon::iconPath(), expected);
    // A path that matches iconPath() but names no file still fails here, and the path is printed
    // on failure.
    QVERIFY2(QFileInfo(expected).isFile(), qPrintable(expected));
    QVERIFY(!tray.icon().isNull());
    QCOMPARE(tray.toolTip(), QString("Cadmira Zizi"));
    // The context menu must be the same object as menu(), not a second copy of the entries.
    QCOMPARE(tray.contextMenu(), tray.menu());
}

void TestOVSystemTrayIcon::menuHoldsTheEntriesAskedFor_data()
{
    QTest::addColumn<bool>("store");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<QStringList>("menu");

    // In every row "Show App" comes first and "Exit" last, and a separator sits between each pair
    // of entries; Store and Setting appear only when their flag is true.
    QTest::newRow("both, as the main window builds it")
        << true << true << QStringList{"Show App", "-", "Store", "-", "Setting", "-", "Exit"};
    QTest::newRow("store only") << true << false << QStringList{"Show App", "-", "Store", "-", "Exit"};
    QTest::newRow("setting only") << false << true << QStringList{"Show App", "-", "Setting", "-", "Exit"};
    QTest::newRow("neither") << false << false << QStringList{"Show App", "-", "Exit"};
}

void TestOVSystemTrayIcon::menuHoldsTheEntriesAskedFor()
{
    QFETCH(bool, store);
    QFETCH(bool, setting);
    QFETCH(QStringList, menu);
    const OVSystemTrayIcon tray(store, setting, nullptr);
    // The full list is compared, so presence, order and separator placement are all checked at
    // once.
    QCOMPARE(entries(tray.menu()), menu);
}

void TestOVSystemTrayIcon::entriesSendTheirSignals_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QList<int>>("counts"); // show, store, setting, exit

    QTest::newRow("Show App") << "Show App" << QList<int>{1, 0, 0, 0};
    QTest::newRow("Store") << "Store" << QList<int>{0, 1, 0, 0};
    QTest::newRow("Setting") << "Setting" << QList<int>{0, 0, 1, 0};
    QTest::newRow("Exit") << "Exit" << QList<int>{0, 0, 0, 1};
}

void TestOVSystemTrayIcon::entriesSendTheirSignals()
{
    QFETCH(QString, entry);
    QFETCH(QList<int>, counts);
    // Both flags are true so that all four entries exist, whichever row runs.
    OVSystemTrayIcon tray(true, true, nullptr);
    QSignalSpy show(&tray, &OVSystemTrayIcon::sigShowOrvane);
    QSignalSpy store(&tray, &OVSystemTrayIcon::sigShowStore);
    QSignalSpy setting(&tray, &OVSystemTrayIcon::sigShowSetting);
    QSignalSpy exit(&tray, &OVSystemTrayIcon::sigExitOrvane);

    // The helper needs the :: prefix because the local QString named entry hides it.
    QAction *action = ::entry(tray.menu(), entry);
    QVERIFY(action);
    // The counts are read right after trigger() with no wait, so the test relies on each signal
    // being sent during the call.
    action->trigger();
    QCOMPARE((QList<int>{int(show.count()), int(store.count()), int(setting.count()),
                         int(exit.count())}),
             counts);
    // Only the Store row emits on the store spy, and its first argument must be the page name
    // "discover".
    if (!store.isEmpty())
        QCOMPARE(store.first().first().toString(), QString("discover"));
}

QTEST_MAIN(TestOVSystemTrayIcon)
#include "tst_ovsystemtrayicon.moc"
