// The profile configurator and its application selector on real widgets:
// the running list it is filled with, the menu a user picks from (answered
// by MenuAnswer), the "Other..." dialog (answered through OVFileDialog) and
// the default-profile check box.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "OVCommon/src/utilities.h"
#include "menuanswer.h"
#include "ovlibrary/ui/ovfiledialog.h"
#include "profilepanel/ovprofileconfigurator.h"
#include "testsupport.h"

using namespace TestSupport;

namespace {

// Each helper returns the menu text in the current language, so the comparisons hold whichever
// language is active.
QString none()
{
    return Utilities::getCurrentLanguageSceneName("None", "无");
}

QString other()
{
    return Utilities::getCurrentLanguageSceneName("Other...", "其它...");
}

QString defaultScene()
{
    return Utilities::getCurrentLanguageSceneName("DefaultScene", "默认场景");
}

} // namespace

class TestOVProfileConfigurator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runningListLeavesOutProgramAndNonExecutables();
    void selectingAProfile_data();
    void selectingAProfile();
    void defaultCheckBox();
    void menuChoice_data();
    void menuChoice();
    void otherApplication_data();
    void otherApplication();
    void defaultCheckBoxPerModel_data();
    void defaultCheckBoxPerModel();
    void hintAndConflict();

private:
    // Opens the selector's menu with a click and picks `entry` (separators
    // counted); what the menu showed.
    MenuAnswer::Shown pick(int entry);
    QStringList shownTexts() const;

    // A fresh folder for each test, holding alpha-app and beta-app. Their paths are kept in
    // m_alpha and m_beta.
    std::unique_ptr<QTemporaryDir> m_apps;
    QString m_alpha;
    QString m_beta;
    // The configurator is rebuilt in each init. m_selector and m_checkBox point into it and are
    // stale once it is reset.
    std::unique_ptr<OVProfileConfigurator> m_configurator;
    AppIdentifierSelectButton *m_selector = nullptr;
    QCheckBox *m_checkBox = nullptr;
};

void TestOVProfileConfigurator::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
}

void TestOVProfileConfigurator::init()
{
    clearDataFolder();
    QVERIFY(makeDataFolders());
    Utilities::saveCurrentDevice("ZenloProV2");
    m_apps = std::make_unique<QTemporaryDir>();
    QVERIFY(m_apps->isValid());
    m_alpha = m_apps->filePath("alpha-app");
    m_beta = m_apps->filePath("beta-app");
    // Both scripts are written with the flag that plain-file in the running-list test lacks, so
    // they count as applications.
    QVERIFY(writeBytes(m_alpha, "#!/bin/sh\n", true));
    QVERIFY(writeBytes(m_beta, "#!/bin/sh\n", true));
    m_configurator = std::make_unique<OVProfileConfigurator>(nullptr);
    // alpha and beta form the running list the menu is filled from. showSelectProfileTips starts
    // in the hint state that hintAndConflict checks, and showing the widget makes the isVisible
    // checks meaningful.
    m_configurator->initAppIdentifier({m_alpha, m_beta});
    m_configurator->showSelectProfileTips();
    m_configurator->resize(500, 400);
    m_configurator->show();
    m_selector = m_configurator->findChild<AppIdentifierSelectButton *>();
    m_checkBox = m_configurator->findChild<QCheckBox *>("defaultSceneCheckBox");
    QVERIFY(m_selector && m_checkBox);
}

void TestOVProfileConfigurator::cleanup()
{
    // The responder is cleared first, so a dialog opened while tearing down cannot reach a lambda
    // whose captures are gone. The configurator is reset before its application folder is removed.
    OVFileDialog::setResponder({});
    m_configurator.reset();
    m_apps.reset();
}

MenuAnswer::Shown TestOVProfileConfigurator::pick(int entry)
{
    // The answer is set up before the click, so it is in place when the click opens the menu.
    // value(0) gives a default Shown if no menu appeared.
    MenuAnswer answer(entry);
    QTest::mouseClick(m_selector, Qt::LeftButton);
    return answer.shown.value(0);
}

QStringList TestOVProfileConfigurator::shownTexts() const
{
    // Opens the menu and dismisses it, returning its texts. Separators appear as empty strings,
    // unlike in shownItems.
    MenuAnswer answer(MenuAnswer::kDismiss);
    QTest::mouseClick(m_selector, Qt::LeftButton);
    return answer.shown.value(0).texts;
}

void TestOVProfileConfigurator::runningListLeavesOutProgramAndNonExecutables()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plainFile = dir.filePath("plain-file");
    QVERIFY(writeBytes(plainFile, "data"));
    const QString ownLink = dir.filePath("own-link");
    QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), ownLink));
    const QString gamma = dir.filePath("gamma-app");
    QVERIFY(writeBytes(gamma, "#!/bin/sh\n", true));

    OVProfileConfigurator configurator(nullptr);
    // The list holds a non-executable file, this test program, a link to it, two folders, a
    // missing path, an empty string and a relative name. All of them are left out, and only gamma
    // remains between None and Other.
    configurator.initAppIdentifier({plainFile, QCoreApplication::applicationFilePath(), ownLink,
                                    QCoreApplication::applicationDirPath(), dir.path(), "/nonexistent/app",
                                    QString(), gamma, "relative-app"});
    auto *selector = configurator.findChild<AppIdentifierSelectButton *>();
    QCOMPARE(selector->shownItems(), QList<QString>({none(), gamma, other()}));
}

void TestOVProfileConfigurator::selectingAProfile_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<int>("shownAt"); // position of the identifier in the menu's list
    QTest::newRow("no binding") << QString() << false << none() << 0;
    // "*" checks the box and shows the default-scene entry at index 1. An application no longer on
    // disk is still shown, under None, by its file name.
    QTest::newRow("default profile") << "*" << true << defaultScene() << 1;
    QTest::newRow("running application") << "BETA" << false << "beta-app" << 1;
    QTest::newRow("application gone from disk") << "/nonexistent/gone-app" << false << "gone-app" << 1;
}

void TestOVProfileConfigurator::selectingAProfile()
{
    QFETCH(QString, identifier);
    QFETCH(bool, checked);
    QFETCH(QString, buttonText);
    QFETCH(int, shownAt);
    if (identifier == "BETA")
        identifier = m_beta;
    m_checkBox->setChecked(!checked); // the previous profile's state, set without a handler
    // The spy starts only after the box was forced to the opposite state.
    QSignalSpy changed(m_configurator.get(), &OVProfileConfigurator::sigAppIdentifierChanged);
    m_configurator->showProfileConfigurator(identifier);
    // The profile's own identifier comes back once; setting the box adds nothing.
    QCOMPARE(firstArguments(changed), QStringList({identifier}));
    QCOMPARE(m_checkBox->isChecked(), checked);
    QCOMPARE(m_selector->text(), buttonText);
    // Only absolute identifiers show their full path as a tool tip. None and "*" have none.
    QCOMPARE(m_selector->toolTip(), identifier.startsWith('/') ? identifier : QString());
    const QString selection = identifier.isEmpty() ? none() : identifier;
    QCOMPARE(m_selector->shownItems().indexOf(selection), shownAt);
    QCOMPARE(m_selector->shownItems().first(), none());
    QCOMPARE(m_selector->shownItems().last(), other());
    // The selection is moved under None rather than added a second time.
    QCOMPARE(m_selector->shownItems().count(selection), 1);
}

void TestOVProfileConfigurator::defaultCheckBox()
{
    m_configurator->showProfileConfigurator(QString());
    QSignalSpy changed(m_configurator.get(), &OVProfileConfigurator::sigAppIdentifierChanged);
    // Checking the box emits "*" and adds the default-scene entry after None, followed by a
    // separator. Unchecking emits an empty identifier and returns to None with the plain list.
    m_checkBox->click();
    QCOMPARE(firstArguments(changed), QStringList({"*"}));
    QCOMPARE(m_selector->text(), defaultScene());
    QCOMPARE(shownTexts(), QStringList({none(), defaultScene(), QString(), "alpha-app", "beta-app", other()}));

    m_checkBox->click();
    QCOMPARE(firstArguments(changed), QStringList({"*", QString()}));
    QCOMPARE(m_selector->text(), none());
    QCOMPARE(m_selector->shownItems(), QList<QString>({none(), m_alpha, m_beta, other()}));
}

// Entries are picked by their position in the menu, separators counted.
void TestOVProfileConfigurator::menuChoice_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QStringList>("menuTexts"); // the menu the user picked from
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QStringList>("menuAfter");
    QTest::addColumn<bool>("checked");
    const QStringList base = {none(), QString(), "alpha-app", "beta-app", other()};
    const QStringList betaFirst = {none(), "beta-app", QString(), "alpha-app", other()};
    // In base, entry 3 is beta-app (None 0, separator 1, alpha 2, beta 3). Choosing it emits
    // beta's path and moves beta under None, with the separator after it.
    QTest::newRow("running application moves under None")
        << QString() << 3 << base << QStringList({"BETA"}) << betaFirst << false;
    QTest::newRow("None restores the order") << "BETA" << 0 << betaFirst << QStringList({QString()}) << base << false;
    // With "*" shown, entry 3 is alpha-app (None, default scene, separator, alpha). Choosing it
    // emits alpha and drops the default-scene entry.
    QTest::newRow("from the default profile to an application")
        << "*" << 3 << QStringList({none(), defaultScene(), QString(), "alpha-app", "beta-app", other()})
        << QStringList({"ALPHA"}) << QStringList({none(), "alpha-app", QString(), "beta-app", other()}) << false;
    // Picking what is already shown, or None while None is shown, emits nothing. A dismissed menu
    // also leaves the box checked.
    QTest::newRow("entry already shown") << "BETA" << 1 << betaFirst << QStringList() << betaFirst << false;
    QTest::newRow("None while None is shown") << QString() << 0 << base << QStringList() << base << false;
    QTest::newRow("menu dismissed") << "*" << int(MenuAnswer::kDismiss)
                                    << QStringList({none(), defaultScene(), QString(), "alpha-app", "beta-app", other()})
                                    << QStringList()
                                    << QStringList({none(), defaultScene(), QString(), "alpha-app", "beta-app", other()})
                                    << true;
}

void TestOVProfileConfigurator::menuChoice()
{
    QFETCH(QString, start);
    QFETCH(int, entry);
    QFETCH(QStringList, menuTexts);
    QFETCH(QStringList, emitted);
    QFETCH(QStringList, menuAfter);
    QFETCH(bool, checked);
    // The data function runs before init, so the temporary paths do not exist there. Placeholders
    // are swapped for them here.
    const auto resolve = [this](QString text) {
        return text == "BETA" ? m_beta : text == "ALPHA" ? m_alpha : text;
    };
    for (QString &text : emitted)
        text = resolve(text);
    m_configurator->showProfileConfigurator(resolve(start));
    QSignalSpy changed(m_configurator.get(), &OVProfileConfigurator::sigAppIdentifierChanged);
    // The selector's own signal and the configurator's must carry the same identifiers.
    QSignalSpy chosen(m_selector, &AppIdentifierSelectButton::sigOptionsChanged);
    const MenuAnswer::Shown shown = pick(entry);
    QCOMPARE(shown.texts, menuTexts);
    QCOMPARE(firstArguments(chosen), emitted);
    QCOMPARE(firstArguments(changed), emitted);
    QCOMPARE(m_checkBox->isChecked(), checked);
    QCOMPARE(shownTexts(), menuAfter);
}

void TestOVProfileConfigurator::otherApplication_data()
{
    QTest::addColumn<QString>("answer"); // LINK, DESKTOP, BROKEN_DESKTOP, or empty for a cancel
    QTest::addColumn<QString>("stored"); // ALPHA, TARGET, or empty when nothing is chosen
    QTest::newRow("link stores its target") << "LINK" << "TARGET";
    QTest::newRow("running application again") << "ALPHA" << "ALPHA";
    QTest::newRow("desktop entry stores its program") << "DESKTOP" << "TARGET";
    QTest::newRow("desktop entry without program") << "BROKEN_DESKTOP" << QString();
    QTest::newRow("cancelled") << QString() << QString();
}

void TestOVProfileConfigurator::otherApplication()
{
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QTemporaryDir picked;
    QVERIFY(picked.isValid());
    // The target sits in bin, while the link and both desktop entries sit in links. The resulting
    // start folder then shows which file was picked, and not its target.
    const QString target = picked.filePath("bin/delta-app");
    QVERIFY(writeBytes(target, "#!/bin/sh\n", true));
    const QString linkFolder = picked.filePath("links");
    QVERIFY(QDir().mkpath(linkFolder));
    QVERIFY(QFile::link(target, linkFolder + "/delta-link"));
    QVERIFY(writeBytes(picked.filePath("links/delta.desktop"),
                       "[Desktop Entry]\nType=Application\nExec=\"" + target.toUtf8() + "\" %U\n"));
    QVERIFY(writeBytes(picked.filePath("links/broken.desktop"),
                       "[Desktop Entry]\nType=Application\nExec=/nonexistent/app\n"));
    const QHash<QString, QString> files = {{"LINK", linkFolder + "/delta-link"},
                                           {"DESKTOP", linkFolder + "/delta.desktop"},
                                           {"BROKEN_DESKTOP", linkFolder + "/broken.desktop"},
                                           {"ALPHA", m_alpha}};
    // Expected identifiers are canonical paths, so a link or desktop entry is stored as the
    // program it resolves to.
    const QHash<QString, QString> identifiers = {{"TARGET", QFileInfo(target).canonicalFilePath()},
                                                 {"ALPHA", QFileInfo(m_alpha).canonicalFilePath()}};

    // The saved folder must be offered to the dialog as its start, in native separators and ending
    // in '/'.
    Utilities::saveOpenFilePath(m_apps->path());
    QStringList asked;
    // Stands in for the file dialog. It records the mode, caption, start folder and filter, and
    // returns the file for this row. An empty answer finds no file and returns an empty string,
    // which acts as a cancel.
    OVFileDialog::setResponder([&](OVFileDialog::Mode mode, const QString &caption, const QString &start,
                                   const QString &filter) {
        asked << (mode == OVFileDialog::Mode::Open ? "open" : "save") << caption << start << filter;
        return files.value(answer);
    });
    m_configurator->showProfileConfigurator(m_beta);
    QSignalSpy changed(m_configurator.get(), &OVProfileConfigurator::sigAppIdentifierChanged);
    pick(4); // None, beta, separator, alpha, Other...
    QCOMPARE(asked, QStringList({"open", Utilities::getCurrentLanguageSceneName("SelectApp", "选择应用"),
                                 QDir::toNativeSeparators(m_apps->path() + '/'),
                                 Utilities::getCurrentLanguageSceneName("All", "全部") + " (*)"}));

    if (stored.isEmpty()) {
        // When nothing usable is chosen, no signal is emitted and beta stays selected.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m_selector->selectedItem(), m_beta);
        return;
    }
    const QString identifier = identifiers.value(stored);
    QCOMPARE(firstArguments(changed), QStringList({identifier}));
    // The picked program goes straight under None, appears only once, and shows its path as the
    // tool tip.
    QCOMPARE(m_selector->shownItems().value(1), identifier);
    QCOMPARE(m_selector->shownItems().count(identifier), 1);
    QCOMPARE(m_selector->toolTip(), identifier);
    // The next dialog starts in the folder of the file picked.
    QCOMPARE(Utilities::getOpenFilePath(), QDir::toNativeSeparators(QFileInfo(files.value(answer)).absolutePath() + '/'));
}

void TestOVProfileConfigurator::defaultCheckBoxPerModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("offered");
    // Only Orvane[Q58] hides the default check box and its tips. The selector stays visible in
    // every row.
    QTest::newRow("Orvane[Q58]") << "Orvane[Q58]" << false;
    QTest::newRow("Orvane[Q51]") << "Orvane[Q51]" << true;
    QTest::newRow("no model saved") << QString() << true;
}

void TestOVProfileConfigurator::defaultCheckBoxPerModel()
{
    QFETCH(QString, model);
    QFETCH(bool, offered);
    Utilities::saveCurrentDevice(model);
    m_configurator->showProfileConfigurator(QString());
    QCOMPARE(m_checkBox->isVisible(), offered);
    QCOMPARE(m_configurator->findChild<QLabel *>("defaultSceneTips")->isVisible(), offered);
    QVERIFY(m_selector->isVisible());
}

// The sequence is hint only, then the binding block with no warning, then a conflict notice that
// survives other edits, then a cleared notice when another profile is shown, and finally the hint
// again.
void TestOVProfileConfigurator::hintAndConflict()
{
    auto *hint = m_configurator->findChild<QLabel *>("hintLabel");
    auto *block = m_configurator->findChild<QWidget *>("bindingBlock");
    auto *icon = m_configurator->findChild<QLabel *>("warningIcon");
    auto *conflict = m_configurator->findChild<QLabel *>("conflictLabel");
    QVERIFY(hint->isVisible());
    QVERIFY(!block->isVisible());

    m_configurator->showProfileConfigurator(m_alpha);
    QVERIFY(!hint->isVisible());
    QVERIFY(block->isVisible());
    QVERIFY(!icon->isVisible() && !conflict->isVisible());

    // The conflict text is shown as given, together with a non-empty warning icon.
    m_configurator->onConflictDetected("lost its app");
    QCOMPARE(conflict->text(), QString("lost its app"));
    QVERIFY(icon->isVisible() && conflict->isVisible());
    QVERIFY(!icon->pixmap().isNull());
    m_checkBox->click(); // other changes keep the notice
    QVERIFY(conflict->isVisible());

    m_configurator->showProfileConfigurator(m_beta);
    QVERIFY(!icon->isVisible() && !conflict->isVisible());

    m_configurator->showSelectProfileTips();
    QVERIFY(hint->isVisible());
    QVERIFY(!block->isVisible());
}

QTEST_MAIN(TestOVProfileConfigurator)
#include "tst_ovprofileconfigurator.moc"
