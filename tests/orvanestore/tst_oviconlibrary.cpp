// The icon library window: application-modal, one section per pack (built-in
// packs first, then the user's oldest first), grid heights by header width,
// the tag search and its undoing, choosing an icon, uninstalling from the
// context menu or at the store's request, and the header arrows.
#include <QDateTime>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "iconpackfixture.h"
#include "menuanswer.h"
#include "orvanestore/oviconlibrary.h"
#include "orvanestore/oviconlibrarycategory.h"
#include "orvanestore/oviconlistwidget.h"
#include "ovlibrary/ovlibrary.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using IconPackFixture::Icon;

namespace {

// Timeout in milliseconds for each QTRY wait below.
constexpr int kWait = 5000;

QString userPack(const QString &name)
{
    // Paths are compared in native separator form, so the library must report its packs' paths
    // that way too.
    return QDir::toNativeSeparators(Utilities::getOrvaneIconsPath() + "/" + name);
}

bool makePack(const QString &name, const QList<Icon> &icons = IconPackFixture::numberedIcons(3))
{
    // The pack's display name is the folder name up to its first dot, so b.ovIconPack is named b;
    // it gets three numbered icons unless a test asks for others.
    return IconPackFixture::writePack(userPack(name), name.section('.', 0, 0), icons);
}

// The header and grid of a pack, found in the container's layout.
struct Section
{
    // Both fields stay null when no grid carries the requested pack file name.
    OVIconLibraryCategory *header = nullptr;
    OVIconListWidget *grid = nullptr;
};

QWidget *containerOf(const OVIconLibrary &library)
{
    // The scroll area's inner widget holds the sections, and its height is what the tests compare
    // with the summed header and grid heights.
    return library.findChild<QScrollArea *>()->widget();
}

Section sectionOf(const OVIconLibrary &library, const QString &name)
{
    QLayout *layout = containerOf(library)->layout();
    // The layout alternates header and grid, so the grids sit at odd indexes with each header just
    // before its grid.
    for (int i = 1; i < layout->count(); i += 2) {
        auto *grid = qobject_cast<OVIconListWidget *>(layout->itemAt(i)->widget());
        if (grid && grid->getIconPackFileName() == name)
            return {qobject_cast<OVIconLibraryCategory *>(layout->itemAt(i - 1)->widget()), grid};
    }
    // An empty Section means no such pack; callers check header before use or rely on a pack they
    // made themselves.
    return {};
}

QLineEdit *searchBoxOf(const OVIconLibrary &library)
{
    return library.findChild<QLineEdit *>();
}

bool shows(const QLabel *label, const char *image)
{
    // QPixmap has no equality operator, so both sides become QImage to compare the arrow's pixels
    // with a resource image.
    return label->pixmap().toImage() == QPixmap(QLatin1String(image)).toImage();
}

QStringList hiddenRows(const OVIconListWidget *grid)
{
    QStringList names;
    for (const QListWidgetItem *item : grid->getItemsList()) {
        // Rows are reported by the value under Qt::UserRole + 1, the icon's name from the pack's
        // list.
        if (item->isHidden())
            names << item->data(Qt::UserRole + 1).toString();
    }
    return names;
}

} // namespace

class TestOVIconLibrary : public QObject
{
    Q_OBJECT

private slots:
    // The tests write to the data folder, so they refuse to run unless TestSupport has set up a
    // private home.
    void initTestCase() { QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)"); }
    // Each test starts with an empty data folder and sees only the packs it makes, besides the
    // built-in ones.
    void init() { TestSupport::clearDataFolder(); }
    // Clearing the responder after each test keeps one test's canned message-box reply from
    // answering another test's question.
    void cleanup() { CustomMessageBox::setResponder({}); }
    void loadsPacksBuiltInFirstThenOldestFirst();
    void addsOnlyPackFolderNames_data();
    void addsOnlyPackFolderNames();
    void headerShowsNameCountAndIcon_data();
    void headerShowsNameCountAndIcon();
    void gridHeights_data();
    void gridHeights();
    void containerCountsEveryHeader();
    void gridsFollowTheWindowWidth();
    void searchesTagsAndRestoresStates();
    void choosingAnIcon();
    void uninstallFromTheMenu_data();
    void uninstallFromTheMenu();
    void removalMatchesNameAndFolder();
    void arrowFollowsHoverAndState();
    void closingAsksForRelease();

private:
    void makePackBornAfterTheLast(const QString &name);
    // Path of the pack made most recently, the reference for the next birth-time wait.
    QString m_lastPack;
};

// Waits until the clock has passed the last pack's birth time, so that the
// next pack is born later (file times follow a coarse clock).
void TestOVIconLibrary::makePackBornAfterTheLast(const QString &name)
{
    if (!m_lastPack.isEmpty()) {
        const QDateTime born = QFileInfo(m_lastPack).birthTime();
        QVERIFY(born.isValid());
        // A margin of 25 ms past the last birth time, measured on a coarse clock, makes the next
        // pack's birth time sort strictly later.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime() > born.addMSecs(25), kWait);
    }
    QVERIFY(makePack(name));
    m_lastPack = userPack(name);
}

void TestOVIconLibrary::loadsPacksBuiltInFirstThenOldestFirst()
{
    // The member outlives single tests, so it is cleared to let the first pack skip the wait.
    m_lastPack.clear();
    makePackBornAfterTheLast("b.ovIconPack");
    // This is checked right after the first pack, because without birth times the library's age
    // order cannot be tested.
    if (!QFileInfo(m_lastPack).birthTime().isValid())
        QSKIP("the file system keeps no birth times");
    // The packs are made in the order b, C, a. A case-sensitive name sort gives C, a, b and a
    // case-insensitive one gives a, b, C, so only birth time yields this order.
    makePackBornAfterTheLast("C.ovIconPack");
    makePackBornAfterTheLast("a.ovIconPack");
    // A folder without the pack suffix must not load, so the last three entries are exactly the
    // three packs.
    QVERIFY(QDir().mkpath(userPack("notapack")));

    OVIconLibrary library(nullptr);
    // The window carries WA_ShowModal from construction, before it is shown.
    QVERIFY(library.testAttribute(Qt::WA_ShowModal));
    const QStringList packs = library.loadedPacks();
    QVERIFY(packs.size() >= 3);
    const QString builtIn = QDir::cleanPath(OVLibrary::resourcePath("icons"));
    // Every entry before the user's three must lie under the built-in icons resource folder;
    // cleanPath keeps stray ./ parts or doubled slashes from defeating startsWith.
    for (const QString &pack : packs.mid(0, packs.size() - 3))
        QVERIFY2(QDir::cleanPath(pack).startsWith(builtIn + "/"), qPrintable(pack));
    QCOMPARE(packs.mid(packs.size() - 3),
             (QStringList{userPack("b.ovIconPack"), userPack("C.ovIconPack"), userPack("a.ovIconPack")}));

    // A pack installed while the window is open comes last.
    QVERIFY(makePack("0.ovIconPack"));
    library.loadIconPack("0.ovIconPack", Utilities::getOrvaneIconsPath(), false);
    // A pack loaded after construction is appended after all earlier ones, even though 0 would
    // sort first by name.
    QCOMPARE(library.loadedPacks(), packs + QStringList{userPack("0.ovIconPack")});
}

void TestOVIconLibrary::addsOnlyPackFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("added");
    QTest::newRow("pack") << "new.ovIconPack" << true;
    QTest::newRow("no pack suffix") << "new" << false;
    QTest::newRow("suffix of another case") << "new.oviconpack" << false;
    QTest::newRow("up a folder") << "../new.ovIconPack" << false;
    QTest::newRow("a path") << "x/new.ovIconPack" << false;
}

void TestOVIconLibrary::addsOnlyPackFolderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, added);
    OVIconLibrary library(nullptr);
    const qsizetype before = library.loadedPacks().size();
    // A valid name is added even though its folder does not exist, and its two critical logs about
    // missing files are then both required and silenced by ignoreMessage.
    if (added) { // a pack folder that is not there shows empty
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Can't open file!.*manifest.json$"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Can't open file!.*icons.json$"));
    }
    // Only a bare folder name ending in exactly .ovIconPack is accepted; a ../ or x/ prefix, or
    // the suffix in another case, adds nothing.
    library.loadIconPack(name, Utilities::getOrvaneIconsPath(), false);
    QCOMPARE(library.loadedPacks().size(), before + (added ? 1 : 0));
    if (added)
        QCOMPARE(library.loadedPacks().last(), userPack(name));
}

void TestOVIconLibrary::headerShowsNameCountAndIcon_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("icons");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasIcon");
    const QByteArray three = IconPackFixture::iconList(IconPackFixture::numberedIcons(3));
    // The header text is the manifest's name followed by the icon count in brackets, as in Name
    // (3); without a manifest the name is empty, giving " (3)", and there is no pack icon.
    QTest::newRow("whole") << IconPackFixture::manifest("Name") << three << "Name (3)" << true;
    QTest::newRow("unreadable icon list") << IconPackFixture::manifest("Name") << QByteArray() << "Name (0)" << true;
    QTest::newRow("no manifest") << QByteArray() << three << " (3)" << false;
    // secret.png is written beside the packs, so this row shows that the icon is refused for
    // leaving the pack, not for being missing.
    QTest::newRow("pack icon outside the pack")
        << QByteArray(R"({"Name": "Name", "Icon": "../../secret.png"})") << three << "Name (3)" << false;
}

void TestOVIconLibrary::headerShowsNameCountAndIcon()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, icons);
    QFETCH(QString, text);
    QFETCH(bool, hasIcon);
    QVERIFY(TestSupport::writeBytes(Utilities::getOrvaneIconsPath() + "/secret.png", IconPackFixture::png()));
    QVERIFY(IconPackFixture::writePack(userPack("P.ovIconPack"), manifest, icons));
    // For a null manifest or icon list, a critical Can't open file! log is expected.
    if (manifest.isNull() || icons.isNull())
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Can't open file!"));

    const OVIconLibrary library(nullptr);
    const Section section = sectionOf(library, "P.ovIconPack");
    QVERIFY(section.header);
    QCOMPARE(section.header->getCategory(), text);
    // Every header is 50 pixels high, and the height sums below count 50 per loaded pack.
    QCOMPARE(section.header->height(), 50);
    QCOMPARE(section.grid->count(), icons.isNull() ? 0 : 3);
    const QPixmap icon = section.header->findChild<QLabel *>("icon")->pixmap();
    QCOMPARE(!icon.isNull(), hasIcon);
    if (hasIcon)
        QCOMPARE(icon.size(), QSize(24, 24));
    QVERIFY(section.grid->isHidden()); // every pack starts collapsed
}

// 66 pixels a column, 67 a row and 2 more; a header narrower than one
// column still lays out one.
void TestOVIconLibrary::gridHeights_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("expanded");
    QTest::addColumn<int>("searched");
    // At 400 pixels wide there are 6 columns, so 10 icons need 2 rows, 2 * 67 + 2 = 136. Seven
    // icons also need 2 rows, while 6 icons fit one row, 67 + 2 = 69.
    QTest::newRow("10 icons") << 10 << 400 << 136 << 136;
    QTest::newRow("7 icons") << 7 << 400 << 136 << 136;
    QTest::newRow("6 icons") << 6 << 400 << 69 << 69;
    // At 60 pixels wide one column is still laid out rather than none, so 3 icons take 3 rows, 3 *
    // 67 + 2 = 203.
    QTest::newRow("narrower than a column") << 3 << 60 << 203 << 203;
    QTest::newRow("one column wide, less the frame") << 3 << 67 << 203 << 203;
    // At 133 wide the expanded grid still lays out one column (203), while the search lays out
    // two, giving 2 rows and 136. The two paths therefore take their column count from different
    // widths.
    QTest::newRow("a second column for a search only") << 3 << 133 << 203 << 136;
}

void TestOVIconLibrary::gridHeights()
{
    QFETCH(int, count);
    QFETCH(int, width);
    QFETCH(int, expanded);
    QFETCH(int, searched);
    QVERIFY(makePack("P.ovIconPack", IconPackFixture::numberedIcons(count, {"all"})));
    OVIconLibrary library(nullptr);
    const Section section = sectionOf(library, "P.ovIconPack");
    section.header->resize(width, 50);
    // Every section's header counts whether or not it is expanded, so the base height is 50 per
    // loaded pack.
    const int headers = 50 * int(library.loadedPacks().size());

    // A click on the header expands its grid and shows the header's actions; a second click undoes
    // both.
    QTest::mouseClick(section.header, Qt::LeftButton);
    QVERIFY(!section.grid->isHidden());
    QVERIFY(section.header->isActionsShow());
    QCOMPARE(section.grid->height(), expanded);
    // The library's own height figure and the container's real height must agree.
    QCOMPARE(library.getCurrentHeight(), headers + expanded);
    QCOMPARE(containerOf(library)->height(), headers + expanded);

    searchBoxOf(library)->setText("all");
    QCOMPARE(section.grid->height(), searched);
    // Clearing the search restores the expanded state from before it, but the grid keeps the
    // height the search gave it.
    searchBoxOf(library)->clear();
    QVERIFY(!section.grid->isHidden());
    QCOMPARE(section.grid->height(), searched);

    QTest::mouseClick(section.header, Qt::LeftButton);
    QVERIFY(section.grid->isHidden());
    QVERIFY(!section.header->isActionsShow());
    // Once collapsed, the grid adds nothing and only the headers remain.
    QCOMPARE(containerOf(library)->height(), headers);
}

void TestOVIconLibrary::containerCountsEveryHeader()
{
    QVERIFY(makePack("A.ovIconPack", IconPackFixture::numberedIcons(10)));
    QVERIFY(makePack("B.ovIconPack", IconPackFixture::numberedIcons(6, {"only-b"})));
    QVERIFY(makePack("C.ovIconPack", IconPackFixture::numberedIcons(6)));
    OVIconLibrary library(nullptr);
    // The height of every pack except A, B and C, at 50 each.
    const int others = 50 * int(library.loadedPacks().size() - 3);
    const Section a = sectionOf(library, "A.ovIconPack");
    a.header->resize(400, 50);
    QTest::mouseClick(a.header, Qt::LeftButton);
    // The three headers take 150, and A's 10 icons at 400 wide take 136, giving 286.
    QCOMPARE(containerOf(library)->height(), others + 286);

    // B is widened before the search so that its 6 matching icons fit one line of 6 columns.
    sectionOf(library, "B.ovIconPack").header->resize(400, 50);
    searchBoxOf(library)->setText("only-b");
    QVERIFY(a.header->isHidden());
    // A's header is hidden yet still counted: 3 * 50 for A, B and C, plus B's one row of 69, while
    // A's expanded grid no longer counts.
    QCOMPARE(containerOf(library)->height(), others + 3 * 50 + 69);
}

// Rows laid out for a wide window stay reachable in a narrower one.
void TestOVIconLibrary::gridsFollowTheWindowWidth()
{
    QVERIFY(makePack("A.ovIconPack", IconPackFixture::numberedIcons(10)));
    OVIconLibrary library(nullptr);
    // The library is shown so that resizes reach the header through the real layout.
    library.show();
    QVERIFY(QTest::qWaitForWindowExposed(&library));
    // Wider than the test screen: it opens fitted to the screen and is
    // widened afterwards, as a user could.
    library.resize(1100, 600);
    const Section a = sectionOf(library, "A.ovIconPack");
    // The resize reaches the header only after the layout runs, so its width is awaited.
    QTRY_COMPARE_WITH_TIMEOUT(a.header->width(), 1100, kWait);
    QTest::mouseClick(a.header, Qt::LeftButton);
    // 1100 / 66 gives 16 columns, so 10 icons fit one row, 67 + 2 = 69.
    QCOMPARE(a.grid->height(), 69); // 16 columns

    library.resize(480, 600);
    // 480 / 66 gives 7 columns, so 10 icons need 2 rows, or 136. The grid follows the width
    // without another click.
    QTRY_COMPARE_WITH_TIMEOUT(a.grid->height(), 136, kWait); // 7 columns
    // The container catches up with the library's height figure, which is every header plus the
    // one expanded grid.
    QTRY_COMPARE_WITH_TIMEOUT(containerOf(library)->height(), library.getCurrentHeight(), kWait);
    QCOMPARE(library.getCurrentHeight(), 50 * int(library.loadedPacks().size()) + 136);
}

// Case-sensitive, on tags only; a row without tags keeps its state; the
// states from before the search come back when the box is cleared.
void TestOVIconLibrary::searchesTagsAndRestoresStates()
{
    // cat's tags contain ca, dog's only tag is capitalised, bare has no tags, and catalog's name
    // holds ca but its tag does not.
    QVERIFY(makePack("A.ovIconPack", {{"cat.png", "cat", {"cat", "animal"}},
                                      {"dog.png", "dog", {"Dog"}},
                                      {"bare.png", "bare", {}},
                                      {"catalog.png", "catalog", {"book"}}}));
    QVERIFY(makePack("B.ovIconPack", {{"car.png", "car", {"red", "car"}}}));
    OVIconLibrary library(nullptr);
    const Section a = sectionOf(library, "A.ovIconPack");
    const Section b = sectionOf(library, "B.ovIconPack");
    // B is expanded and A collapsed before the search, so clearing must restore exactly these two
    // states.
    QTest::mouseClick(b.header, Qt::LeftButton); // expanded before the first search
    QLineEdit *box = searchBoxOf(library);

    QTest::keyClicks(box, "ca");
    // A was collapsed before the search and opens while it has matches.
    QVERIFY(!a.grid->isHidden() && !a.header->isHidden() && a.header->isActionsShow());
    // Only tags are searched, as case-sensitive substrings: dog and catalog are hidden, and bare
    // stays shown because it has no tags.
    QCOMPARE(hiddenRows(a.grid), (QStringList{"dog", "catalog"}));
    QVERIFY(!b.grid->isHidden());
    QCOMPARE(hiddenRows(b.grid), QStringList());

    // Only B's car tag contains car, so A's header and grid are both hidden.
    QTest::keyClick(box, 'r'); // "car": B only
    QVERIFY(a.grid->isHidden() && a.header->isHidden() && !a.header->isActionsShow());
    QVERIFY(!b.grid->isHidden());

    box->setText("dog"); // tags are matched case-sensitively
    // Nothing matches dog in lower case, so every section hides.
    QVERIFY(a.grid->isHidden() && b.grid->isHidden() && b.header->isHidden());
    box->setText("Dog");
    // Dog matches only dog's own tag, and bare again keeps its state.
    QCOMPARE(hiddenRows(a.grid), (QStringList{"cat", "catalog"}));
    QVERIFY(!a.grid->isHidden());

    box->clear();
    // Back to the state before the first search: A collapsed with its actions hidden, B expanded,
    // and no rows hidden.
    QVERIFY(a.grid->isHidden() && !a.header->isHidden() && !a.header->isActionsShow());
    QVERIFY(!b.grid->isHidden() && b.header->isActionsShow());
    QCOMPARE(hiddenRows(a.grid), QStringList());

    // A new search records the states anew.
    QTest::mouseClick(b.header, Qt::LeftButton);
    // B was collapsed after the first search ended, so this search must record that state as the
    // one to restore, not the older one.
    box->setText("animal");
    box->clear();
    QVERIFY(a.grid->isHidden() && b.grid->isHidden());
}

void TestOVIconLibrary::choosingAnIcon()
{
    QVERIFY(makePack("A.ovIconPack"));
    OVIconLibrary library(nullptr);
    // The spy records each path the library reports when an icon is chosen.
    QSignalSpy chosen(&library, &OVIconLibrary::sigUpdateActionIcon);
    library.show();
    QVERIFY(QTest::qWaitForWindowExposed(&library));
    const Section a = sectionOf(library, "A.ovIconPack");
    QTest::mouseClick(a.header, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(a.grid->isVisible(), kWait);
    // Row 1 of a numbered pack is icon1.png; its centre is taken once the grid is visible and laid
    // out.
    const QRect second = a.grid->visualItemRect(a.grid->item(1));
    QTest::mouseClick(a.grid->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(TestSupport::firstArguments(chosen),
             QStringList{QDir::toNativeSeparators(userPack("A.ovIconPack") + "/icons/icon1.png")});
    // Choosing an icon leaves the window open.
    QVERIFY(library.isVisible());
}

void TestOVIconLibrary::uninstallFromTheMenu_data()
{
    QTest::addColumn<int>("reply");
    QTest::newRow("ok") << int(QMessageBox::Ok);
    QTest::newRow("cancel") << int(QMessageBox::Cancel);
}

void TestOVIconLibrary::uninstallFromTheMenu()
{
    QFETCH(int, reply);
    const bool ok = reply == QMessageBox::Ok;
    QVERIFY(makePack("A.ovIconPack"));
    QVERIFY(makePack("B.ovIconPack"));
    OVIconLibrary library(nullptr);
    const QStringList before = library.loadedPacks();
    const Section a = sectionOf(library, "A.ovIconPack");
    // Guarded pointers turn null once the section's widgets are deleted, which the test waits for.
    QPointer<QWidget> grid = a.grid;
    QPointer<QWidget> header = a.header;
    // Every message-box question the code asks is answered with this row's reply.
    CustomMessageBox::setResponder([reply](QMessageBox::Icon, const QString &, const QString &) {
        return QMessageBox::StandardButton(reply);
    });
    QStringList told;
    connect(&library, &OVIconLibrary::sigUninstallIconLibrary, this,
            [&told](const QString &module, const QString &name) {
                // The word there records that the folder still existed when the signal arrived, so
                // the library tells before it deletes.
                told << module << name << (QFileInfo(userPack(name)).isDir() ? "there" : "gone");
            });

    // The menu is answered with its entry at index 1, the one that leads to the uninstall
    // question.
    MenuAnswer answer(1);
    QTest::mousePress(a.grid->viewport(), Qt::RightButton);
    QTRY_COMPARE_WITH_TIMEOUT(answer.shown.size(), 1, kWait);
    // The test waits for the popup to close, after which the reply has been acted on.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), kWait);
    if (!ok) {
        QVERIFY(told.isEmpty());
        QCOMPARE(library.loadedPacks(), before);
        QVERIFY(QFileInfo(userPack("A.ovIconPack") + "/icons.json").isFile());
        return;
    }
    // The signal carries the module name icons and the pack's folder name.
    QCOMPARE(told, (QStringList{"icons", "A.ovIconPack", "there"}));
    QVERIFY(!QFileInfo::exists(userPack("A.ovIconPack")));
    QVERIFY(!library.loadedPacks().contains(userPack("A.ovIconPack")));
    QCOMPARE(library.loadedPacks().size(), before.size() - 1);
    // With A gone and every other pack collapsed, the container is back to 50 per remaining
    // header.
    QCOMPARE(containerOf(library)->height(), 50 * int(before.size() - 1));
    // The widgets are not deleted at once, so their removal is awaited.
    QTRY_VERIFY_WITH_TIMEOUT(grid.isNull() && header.isNull(), kWait);
    QVERIFY(QFileInfo(userPack("B.ovIconPack")).isDir());
}

// At the store's request: name and folder must both match, nothing is
// emitted, and a built-in pack's folder is never deleted.
void TestOVIconLibrary::removalMatchesNameAndFolder()
{
    QVERIFY(makePack("A.ovIconPack"));
    QVERIFY(makePack("b.ovIconPack"));
    OVIconLibrary library(nullptr);
    const qsizetype before = library.loadedPacks().size();
    QSignalSpy uninstalled(&library, &OVIconLibrary::sigUninstallIconLibrary);
    // Each of these three requests misses: one names a different folder, one gives the name in
    // another case, and one has a name climbing out of the folder.
    library.requestUninstallIconPack("A.ovIconPack", "/elsewhere");
    library.requestUninstallIconPack("a.ovIconPack", Utilities::getOrvaneIconsPath());
    library.requestUninstallIconPack("../A.ovIconPack", Utilities::getOrvaneIconsPath());
    QCOMPARE(library.loadedPacks().size(), before);
    QVERIFY(QFileInfo(userPack("A.ovIconPack")).isDir());

    library.requestUninstallIconPack("A.ovIconPack", Utilities::getOrvaneIconsPath());
    QVERIFY(!library.loadedPacks().contains(userPack("A.ovIconPack")));
    QVERIFY(!QFileInfo::exists(userPack("A.ovIconPack")));
    QVERIFY(QFileInfo(userPack("b.ovIconPack")).isDir());

    QVERIFY(makePack("Own.ovIconPack"));
    // This pack is loaded with the last argument true, the built-in case: its entry leaves the
    // list but its files stay.
    library.loadIconPack("Own.ovIconPack", Utilities::getOrvaneIconsPath(), true);
    library.requestUninstallIconPack("Own.ovIconPack", Utilities::getOrvaneIconsPath());
    QVERIFY(!library.loadedPacks().contains(userPack("Own.ovIconPack")));
    QVERIFY(QFileInfo(userPack("Own.ovIconPack") + "/icons.json").isFile());
    // None of the store's requests emits the uninstall signal, not even the one that deleted A.
    QCOMPARE(uninstalled.count(), 0);
}

void TestOVIconLibrary::arrowFollowsHoverAndState()
{
    QVERIFY(makePack("A.ovIconPack"));
    const OVIconLibrary library(nullptr);
    OVIconLibraryCategory *header = sectionOf(library, "A.ovIconPack").header;
    const QLabel *arrow = header->findChild<QLabel *>("arrow");
    // A collapsed header shows the dark right arrow.
    QVERIFY(shows(arrow, ":/images/arrow_right_icon_dark.png"));

    // Hand-made enter and leave events take the place of real mouse moves, and the same event
    // objects are sent again below.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(header, &enter);
    QVERIFY(shows(arrow, ":/images/arrow_right_icon.png"));
    QApplication::sendEvent(header, &leave);
    QVERIFY(shows(arrow, ":/images/arrow_right_icon_dark.png"));

    QTest::mouseClick(header, Qt::LeftButton);
    // Expanding swaps to the down arrow, which follows the same rule of turning light on hover.
    QVERIFY(shows(arrow, ":/images/arrow_down_icon_dark.png"));
    QApplication::sendEvent(header, &enter);
    QVERIFY(shows(arrow, ":/images/arrow_down_icon.png"));
}

void TestOVIconLibrary::closingAsksForRelease()
{
    OVIconLibrary library(nullptr);
    QSignalSpy release(&library, &OVIconLibrary::sigReleaseIconLibrary);
    library.show();
    library.close();
    // Closing the window emits the release request exactly once.
    QCOMPARE(release.count(), 1);
}

QTEST_MAIN(TestOVIconLibrary)
#include "tst_oviconlibrary.moc"
