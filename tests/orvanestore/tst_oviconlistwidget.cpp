// The icon grid of one pack: what it reads from a pack folder (and what it
// refuses to), its presses, its context menu and the uninstall question.
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QJsonArray>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "iconpackfixture.h"
#include "menuanswer.h"
#include "orvanestore/oviconlistwidget.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "testsupport.h"
#include "OVCommon/src/utilities.h"

using IconPackFixture::Icon;

namespace {

// Folder name of the one pack that each test writes in init.
const QString kPack = QStringLiteral("Cats.ovIconPack");

QString packsFolder()
{
    return Utilities::getOrvaneIconsPath();
}

QString packFolder()
{
    return packsFolder() + "/" + kPack;
}

QString iconsFolder()
{
    // The path uses native separators and ends with a separator, so tests append an icon's
    // relative path directly.
    return QDir::toNativeSeparators(packFolder() + "/icons/");
}

QStringList fullPaths(const OVIconListWidget &grid)
{
    QStringList paths;
    for (const QListWidgetItem *item : grid.getItemsList())
        paths << item->data(Qt::UserRole).toString();
    return paths;
}

// A grid of the pack, laid out 400 pixels wide and shown.
struct ShownGrid
{
    // builtIn marks the pack as private, the case that has no context menu.
    explicit ShownGrid(bool builtIn = false)
    {
        grid.initIconListWidget(kPack, packsFolder());
        grid.setIsPrivateIconPack(builtIn);
        // A real size gives the items a layout, so visualItemRect has cells to press.
        grid.resize(400, 300);
        grid.show();
    }
    QPoint centreOf(int row) { return grid.visualItemRect(grid.item(row)).center(); }
    // A press and then a release at the row's centre make a full click as the grid's handlers see
    // it.
    void press(Qt::MouseButton button, int row)
    {
        QTest::mousePress(grid.viewport(), button, {}, centreOf(row));
        QTest::mouseRelease(grid.viewport(), button, {}, centreOf(row));
    }
    OVIconListWidget grid;
};

} // namespace

class TestOVIconListWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)"); }
    void init();
    void cleanup() { CustomMessageBox::setResponder({}); }
    void readsThePack();
    void badPackFiles_data();
    void badPackFiles();
    void pathsLeavingTheIconsFolder_data();
    void pathsLeavingTheIconsFolder();
    void thousandsOfIcons();
    void pressesOnAUserPack();
    void builtInPackHasNoMenu();
    void uninstallQuestion_data();
    void uninstallQuestion();
    void uninstallDeletesOnlyAUserPack();
};

void TestOVIconListWidget::init()
{
    TestSupport::clearDataFolder();
    // The pack has three icons, one of them in a sub-folder and one with no tags; each test may
    // spoil this pack.
    QVERIFY(IconPackFixture::writePack(packFolder(), "Cats",
                                       {{"cat.png", "Cat", {"cat", "animal"}},
                                        {"sub/dog.png", "Dog", {"dog"}},
                                        {"bird.png", "Bird", {}}}));
}

void TestOVIconListWidget::readsThePack()
{
    QVERIFY(QFile::remove(iconsFolder() + "bird.png")); // a missing image still reports its path
    OVIconListWidget grid(nullptr);
    grid.initIconListWidget(kPack, packsFolder());

    // The pack path comes back in native form, and the name and version are read from the
    // fixture's manifest, which has no license.
    QCOMPARE(grid.getIconPackAbsolutePath(), QDir::toNativeSeparators(packFolder()));
    QCOMPARE(grid.getIconPackName(), QStringLiteral("Cats"));
    QCOMPARE(grid.getIconPackVersion(), QStringLiteral("1.0"));
    QCOMPARE(grid.getIconPackLicense(), QString());
    QCOMPARE(grid.count(), 3);
    QCOMPARE(fullPaths(grid), (QStringList{iconsFolder() + "cat.png", iconsFolder() + "sub/dog.png",
                                           iconsFolder() + "bird.png"}));
    const QListWidgetItem *cat = grid.item(0);
    // UserRole + 1 holds the icon's name and UserRole + 2 its tags as a JSON array; the cell shows
    // no text.
    QCOMPARE(cat->data(Qt::UserRole + 1).toString(), QStringLiteral("Cat"));
    QCOMPARE(cat->data(Qt::UserRole + 2).toJsonArray(), (QJsonArray{"cat", "animal"}));
    QCOMPARE(cat->text(), QString());
    QVERIFY(!cat->icon().pixmap(60).isNull());
    QVERIFY(!grid.item(1)->icon().pixmap(60).isNull());
    // The missing bird.png yields an empty icon, yet the item keeps its place and its path.
    QVERIFY(grid.item(2)->icon().pixmap(60).isNull());
}

// What the grid makes of broken pack files: it reads what it can and logs
// the rest.
void TestOVIconListWidget::badPackFiles_data()
{
    QTest::addColumn<QString>("file");     // the file to spoil
    QTest::addColumn<QByteArray>("content"); // null: no file; "<dir>", "<pipe>": no regular file
    // level is the expected log level; a row whose logged text is empty expects no message, and
    // its level goes unused.
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("icons");

    // A missing file, a folder and a pipe are all refused with this same critical message.
    const QString cantOpen = "initIconListWidget Can't open file!";
    QTest::newRow("no manifest") << "manifest.json" << QByteArray() << int(QtCriticalMsg) << cantOpen << "" << 3;
    QTest::newRow("manifest a folder") << "manifest.json" << QByteArray("<dir>") << int(QtCriticalMsg) << cantOpen << "" << 3;
    QTest::newRow("manifest malformed") << "manifest.json" << QByteArray("{\"Name\": ") << int(QtWarningMsg)
                                        << "Not valid JSON" << "" << 3;
    // Valid JSON of the wrong shape logs nothing and is read as empty.
    QTest::newRow("manifest an array") << "manifest.json" << QByteArray("[\"Name\"]") << int(QtDebugMsg) << "" << "" << 3;
    QTest::newRow("name not a string") << "manifest.json" << QByteArray("{\"Name\": 7}") << int(QtDebugMsg) << "" << "" << 3;
    // A file one byte over the limit is refused with its own message.
    QTest::newRow("manifest too large")
        << "manifest.json" << QByteArray(OVIconListWidget::kMaxManifestBytes + 1, ' ') << int(QtCriticalMsg)
        << "initIconListWidget File too large!" << "" << 3;
    // Manifest failures keep all three icons with no name, while icon list failures keep the name
    // Cats and show no icons.
    QTest::newRow("no icon list") << "icons.json" << QByteArray() << int(QtCriticalMsg) << cantOpen << "Cats" << 0;
    QTest::newRow("icon list a pipe") << "icons.json" << QByteArray("<pipe>") << int(QtCriticalMsg) << cantOpen
                                      << "Cats" << 0;
    QTest::newRow("icon list malformed") << "icons.json" << QByteArray("[{\"path\": \"cat.png\"")
                                         << int(QtWarningMsg) << "Not valid JSON" << "Cats" << 0;
    QTest::newRow("icon list an object") << "icons.json" << QByteArray("{\"path\": \"cat.png\"}")
                                         << int(QtDebugMsg) << "" << "Cats" << 0;
    QTest::newRow("icon list too large")
        << "icons.json" << QByteArray(OVIconListWidget::kMaxIconListBytes + 1, ' ') << int(QtCriticalMsg)
        << "initIconListWidget File too large!" << "Cats" << 0;
}

void TestOVIconListWidget::badPackFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, level);
    QFETCH(QString, logged);
    QFETCH(QString, name);
    QFETCH(int, icons);
    const QString path = packFolder() + "/" + file;
    // The file is removed first, so the removal must succeed on the one init wrote.
    QVERIFY(QFile::remove(path));
    // A folder and a named pipe with mode 0600 both exist at the path but are not regular files.
    if (content == "<dir>")
        QVERIFY(QDir().mkpath(path));
    else if (content == "<pipe>")
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (!content.isNull())
        QVERIFY(TestSupport::writeBytes(path, content));
    if (!logged.isEmpty())
        QTest::ignoreMessage(QtMsgType(level), QRegularExpression(QRegularExpression::escape(logged) + ".*"
                                                       + QRegularExpression::escape(file)
                                                       + (level == int(QtCriticalMsg) ? "$" : "")));

    OVIconListWidget grid(nullptr);
    grid.initIconListWidget(kPack, packsFolder());
    QCOMPARE(grid.getIconPackName(), name);
    QCOMPARE(grid.count(), icons);
}

// icons.json comes with downloaded packs: an entry that is no object, or
// whose path leads out of the icons folder, names no file at all.
void TestOVIconListWidget::pathsLeavingTheIconsFolder_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("fullPath"); // relative to the icons folder
    QTest::addColumn<bool>("refusedPath");

    // fullPath is kept as given and not cleaned, so sub/../cat.png stays as written.
    QTest::newRow("inside") << QByteArray(R"({"path": "cat.png", "name": "Cat"})") << "cat.png" << false;
    QTest::newRow("down and up, inside") << QByteArray(R"({"path": "sub/../cat.png"})") << "sub/../cat.png"
                                         << false;
    QTest::newRow("up out of the pack") << QByteArray(R"({"path": "../../secret.png", "name": "S", "tags": ["s"]})")
                                        << "" << true;
    // The entry is refused by its path alone, with no file there to check.
    QTest::newRow("up to a file not there yet") << QByteArray(R"({"path": "../../later.png"})") << "" << true;
    QTest::newRow("up into the pack folder") << QByteArray(R"({"path": "../icon.png"})") << "" << true;
    QTest::newRow("absolute") << QByteArray(R"({"path": "/etc/passwd"})") << "" << true;
    QTest::newRow("the folder itself") << QByteArray(R"({"path": "."})") << "" << true;
    // link.png and pipe.png are made by the test: a link to secret.png beside the packs, and a
    // named pipe.
    QTest::newRow("a link out") << QByteArray(R"({"path": "link.png"})") << "" << true;
    QTest::newRow("a pipe") << QByteArray(R"({"path": "pipe.png"})") << "" << true;
    // An entry of the wrong shape, or with fields of the wrong type, names no file but is not
    // counted as leaving the folder.
    QTest::newRow("not an object") << QByteArray(R"("cat.png")") << "" << false;
    QTest::newRow("wrong types") << QByteArray(R"({"path": 5, "name": [], "tags": "cat"})") << "" << false;
}

void TestOVIconListWidget::pathsLeavingTheIconsFolder()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, fullPath);
    QFETCH(bool, refusedPath);
    const QString secret = packsFolder() + "/secret.png";
    QVERIFY(TestSupport::writeBytes(secret, IconPackFixture::png()));
    QVERIFY(QFile::link(secret, iconsFolder() + "link.png"));
    QCOMPARE(mkfifo(QFile::encodeName(iconsFolder() + "pipe.png").constData(), 0600), 0);
    // The icon list holds just this one entry, so exactly one cell results.
    QVERIFY(TestSupport::writeBytes(packFolder() + "/icons.json", "[" + entry + "]"));
    // The warning counts 1 because the list holds a single entry.
    if (refusedPath)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("1 icon paths lead out of the icons folder"));

    ShownGrid shown;
    QSignalSpy chosen(&shown.grid, &OVIconListWidget::sigSelectIcon);
    QCOMPARE(shown.grid.count(), 1);
    // An empty cell has no size to press: what matters is the path it holds.
    const QListWidgetItem *item = shown.grid.item(0);
    // A refused entry's full path is the icons folder itself, with an empty relative part.
    QCOMPARE(item->data(Qt::UserRole).toString(), iconsFolder() + fullPath);
    QCOMPARE(item->icon().pixmap(60).isNull(), fullPath.isEmpty());
    // The name and tags are dropped too, even when the entry gave them, as in the up out of the
    // pack row.
    if (fullPath.isEmpty()) {
        QCOMPARE(item->data(Qt::UserRole + 1).toString(), QString());
        QCOMPARE(item->data(Qt::UserRole + 2).toJsonArray(), QJsonArray());
        return;
    }
    // Only entries with a usable path are pressed, and the path they report is unchanged.
    shown.press(Qt::LeftButton, 0);
    QCOMPARE(TestSupport::firstArguments(chosen), QStringList{iconsFolder() + fullPath});
}

void TestOVIconListWidget::thousandsOfIcons()
{
    // The pack holds five icons over the limit.
    const int count = OVIconListWidget::kMaxIcons + 5;
    QVERIFY(IconPackFixture::writePack(packFolder(), IconPackFixture::manifest("Many"),
                                       IconPackFixture::iconList(IconPackFixture::numberedIcons(count))));
    // The message spells out 10000 and 10005, so it matches only while kMaxIcons is 10000.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Only the first 10000 of 10005 icons are shown"));
    OVIconListWidget grid(nullptr);
    grid.initIconListWidget(kPack, packsFolder());
    QCOMPARE(grid.count(), OVIconListWidget::kMaxIcons);
    QCOMPARE(grid.getIconPackIcons().size(), OVIconListWidget::kMaxIcons);
    // The first kMaxIcons entries are kept, so the last one shown is icon9999.png.
    QCOMPARE(grid.item(grid.count() - 1)->data(Qt::UserRole).toString(), iconsFolder() + "icon9999.png");
}

// A right press opens the menu and selects nothing; the left press after
// it only closes the menu, the next one chooses.
void TestOVIconListWidget::pressesOnAUserPack()
{
    // The manifest holds only a name, which the menu's first entry shows.
    QVERIFY(TestSupport::writeBytes(packFolder() + "/manifest.json", R"({"Name": "Cats"})"));
    ShownGrid shown;
    QSignalSpy chosen(&shown.grid, &OVIconListWidget::sigSelectIcon);
    MenuAnswer answer(MenuAnswer::kDismiss);
    shown.press(Qt::RightButton, 1);
    QTRY_COMPARE_WITH_TIMEOUT(answer.shown.size(), 1, 5000);
    // The first entry is the pack's name followed by a space and cannot be chosen, while the
    // second can.
    QCOMPARE(answer.shown.first().texts, (QStringList{"Cats ", "卸载..."}));
    QCOMPARE(answer.shown.first().enabled, (QList<bool>{false, true}));
    // The right press opens the menu on row 1 without selecting it.
    QVERIFY(shown.grid.selectedItems().isEmpty());

    // This press only closes the menu, so nothing is chosen or selected.
    shown.press(Qt::LeftButton, 1);
    QCOMPARE(chosen.count(), 0);
    QVERIFY(shown.grid.selectedItems().isEmpty());
    shown.press(Qt::LeftButton, 1);
    // Row 1 is the sub-folder icon, and its path keeps the sub/ part.
    QCOMPARE(TestSupport::firstArguments(chosen), QStringList{iconsFolder() + "sub/dog.png"});
    QCOMPARE(shown.grid.selectedItems(), QList<QListWidgetItem *>{shown.grid.item(1)});
}

void TestOVIconListWidget::builtInPackHasNoMenu()
{
    ShownGrid shown(true);
    QSignalSpy chosen(&shown.grid, &OVIconListWidget::sigSelectIcon);
    MenuAnswer answer(MenuAnswer::kDismiss);
    shown.press(Qt::RightButton, 0);
    // A built-in pack opens no popup at all on a right press.
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(shown.grid.selectedItems().isEmpty());
    // With no menu to close, the first left press chooses at once.
    shown.press(Qt::LeftButton, 2);
    QCOMPARE(TestSupport::firstArguments(chosen), QStringList{iconsFolder() + "bird.png"});
    QVERIFY(answer.shown.isEmpty());
}

void TestOVIconListWidget::uninstallQuestion_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("asked");
    QTest::newRow("ok") << int(QMessageBox::Ok) << 1;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << 0;
}

// The grid asks and tells; deleting is the icon library's part.
void TestOVIconListWidget::uninstallQuestion()
{
    QFETCH(int, reply);
    QFETCH(int, asked);
    QStringList questions;
    // The responder records each question's icon, title and text as one string and returns this
    // row's reply.
    CustomMessageBox::setResponder([&](QMessageBox::Icon icon, const QString &title, const QString &text) {
        questions << QString::number(icon) + " " + title + " " + text;
        return QMessageBox::StandardButton(reply);
    });
    ShownGrid shown;
    QSignalSpy uninstall(&shown.grid, &OVIconListWidget::sigUninstallIconPack);
    MenuAnswer answer(1);
    shown.press(Qt::RightButton, 0);
    QTRY_COMPARE_WITH_TIMEOUT(questions.size(), 1, 5000);
    // The question comes in a warning box whose text names the pack Cats.
    QCOMPARE(questions.first(), QString::number(QMessageBox::Warning)
                                    + QString::fromUtf8(" 卸载图标库 确定要卸载图标库“Cats”？"));
    // Only an Ok reply sends the uninstall signal.
    QCOMPARE(uninstall.count(), asked);
    // The folder stays with either reply, because the grid deletes nothing on its own here.
    QVERIFY(QFileInfo(packFolder()).isDir());
}

void TestOVIconListWidget::uninstallDeletesOnlyAUserPack()
{
    OVIconListWidget grid(nullptr);
    grid.initIconListWidget(kPack, packsFolder());
    grid.setIsPrivateIconPack(true);
    // A private pack refuses to uninstall and keeps its files.
    QVERIFY(!grid.uninstallThisIconPack());
    QVERIFY(QFileInfo(packFolder() + "/icons.json").isFile());
    grid.setIsPrivateIconPack(false);
    // A user pack removes its whole folder, while the packs folder above it stays.
    QVERIFY(grid.uninstallThisIconPack());
    QVERIFY(!QFileInfo::exists(packFolder()));
    QVERIFY(QFileInfo(packsFolder()).isDir());
}

QTEST_MAIN(TestOVIconListWidget)
#include "tst_oviconlistwidget.moc"
