/*
 * Checks that file readers open only regular files, whether they follow links or not, and refuse
 * named pipes, sockets, devices and folders without blocking on them. RegularFile::open and
 * RegularFile::read report a Status and log a "not a regular file" warning with the path; the
 * tests expect those warnings through QTest::ignoreMessage. PipeWatchdog puts a named pipe at a
 * path for kGraceMs, and the tests treat a nonzero released() as a reader having waited on it. The
 * same rule is then checked for the application's own readers of settings, profiles, plugins,
 * pictures and copies, each pointed at a pipe under the test data folder.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "OVCommon/src/utilities.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "ovlibrary/storage/dataformatconversion.h"
#include "ovlibrary/storage/regularfile.h"
#include "pipewatchdog.h"
#include "profiles/ovprofilemanager.h"
#include "settings/ovdeviceaddress.h"
#include "testsupport.h"

using Status = RegularFile::Status;
using Reader = std::function<bool(const QString &)>;
// Registered so Status and Reader can be test-data columns fetched with QFETCH.
Q_DECLARE_METATYPE(RegularFile::Status)
Q_DECLARE_METATYPE(Reader)

namespace {

// Long enough for any reader that does not wait on the pipe.
constexpr int kGraceMs = 2000;

// Matches the skip warning for one path. The path is escaped, since it holds dots and slashes.
QRegularExpression skippedLine(const QString &path)
{
    return QRegularExpression("not a regular file.*" + QRegularExpression::escape(path));
}

QJsonObject pluginManifest(const QString &name)
{
    // Smallest manifest the plugin test needs: one action whose UUID is later looked up to find
    // the plugin's folder.
    return {{"Name", name},
            {"Version", "1.0"},
            {"Category", name},
            {"Actions", QJsonArray{QJsonObject{{"UUID", "com.example." + name + ".action"},
                                               {"Name", name}}}}};
}

} // namespace

class TestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void opensOnlyRegularFiles_data();
    void opensOnlyRegularFiles();
    void readsWithinItsBound_data();
    void readsWithinItsBound();
    void picturesByName();
    void readersPassOverAPipe_data();
    void readersPassOverAPipe();
    void pluginBesideAPipeManifestLoads();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Sets up the test home once. init then empties and rebuilds its data folders before each test.
void TestRegularFile::initTestCase()
{
    QVERIFY(TestSupport::initTestHome());
}

void TestRegularFile::init()
{
    // Data folders are cleared and rebuilt, so a pipe left under them by one row is gone before
    // the next.
    TestSupport::clearDataFolder();
    QVERIFY(TestSupport::makeDataFolders());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRegularFile::opensOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Status>("expected");
    QTest::newRow("regular file") << "file" << Status::Ok;
    QTest::newRow("link to a regular file") << "link to file" << Status::Ok;
    QTest::newRow("named pipe") << "pipe" << Status::NotRegular;
    QTest::newRow("link to a named pipe") << "link to pipe" << Status::NotRegular;
    QTest::newRow("local socket") << "socket" << Status::NotRegular;
    QTest::newRow("device") << "device" << Status::NotRegular;
    QTest::newRow("folder") << "folder" << Status::NotRegular;
    QTest::newRow("missing") << "missing" << Status::Missing;
    QTest::newRow("dangling link") << "dangling link" << Status::Missing;
    QTest::newRow("link loop") << "link loop" << Status::Unreadable;
}

void TestRegularFile::opensOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(Status, expected);
    // Every row has a regular file and a pipe in the folder, and `path` is then made into the
    // row's kind of entry.
    const QString file = m_dir->filePath("file.json");
    const QString pipe = m_dir->filePath("pipe.json");
    QVERIFY(TestSupport::writeBytes(file, "{\"a\": 1}"));
    PipeWatchdog watchdog(pipe, kGraceMs);
    QVERIFY(watchdog.isValid());
    QLocalServer server;
    QString path = m_dir->filePath("entry.json");
    if (kind == "file") {
        path = file;
    } else if (kind == "pipe") {
        path = pipe;
    } else if (kind == "socket") {
        // Listening on the path puts a local socket there.
        QVERIFY(server.listen(path));
    } else if (kind == "device") {
        path = QStringLiteral("/dev/null");
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "link loop") {
        // entry.json points to loop.json and loop.json back to entry.json, so resolving either
        // never ends and the row expects Unreadable.
        QVERIFY(QFile::link(m_dir->filePath("loop.json"), path));
        QVERIFY(QFile::link(path, m_dir->filePath("loop.json")));
    } else if (kind != "missing") {
        // The remaining kinds are links: to the file, to the pipe, or to gone.json, which is never
        // created and so gives a dangling link.
        const QString target = kind == "link to file" ? file
            : kind == "link to pipe"                  ? pipe
                                                      : m_dir->filePath("gone.json");
        QVERIFY(QFile::link(target, path));
    }
    if (expected == Status::NotRegular) {
        // open and read each log the skip once.
        QTest::ignoreMessage(QtWarningMsg, skippedLine(path)); // open
        QTest::ignoreMessage(QtWarningMsg, skippedLine(path)); // read
    }

    QFile opened;
    QCOMPARE(RegularFile::open(opened, path), expected);
    QCOMPARE(opened.isOpen(), expected == Status::Ok);
    if (expected == Status::Ok)
        QCOMPARE(opened.readAll(), QByteArray("{\"a\": 1}"));
    // read gives bytes only for a regular file; every refused kind gives an empty array.
    QCOMPARE(RegularFile::read(path, 1024).isEmpty(), expected != Status::Ok);
    // Zero even for the pipe rows, so neither open nor read waited on it.
    QCOMPARE(watchdog.released(), 0);
}

void TestRegularFile::readsWithinItsBound_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<Status>("expected");
    // The bound is inclusive: 1000 bytes under a bound of 1000 is Ok, and 1001 is TooLarge with
    // nothing returned.
    QTest::newRow("empty") << 0 << Status::Ok;
    QTest::newRow("at the bound") << 1000 << Status::Ok;
    QTest::newRow("one byte over") << 1001 << Status::TooLarge;
}

void TestRegularFile::readsWithinItsBound()
{
    QFETCH(int, size);
    QFETCH(Status, expected);
    const QByteArray content(size, 'x');
    const QString path = m_dir->filePath("data.json");
    QVERIFY(TestSupport::writeBytes(path, content));
    Status status;
    const QByteArray read = RegularFile::read(path, 1000, status);
    QCOMPARE(status, expected);
    QCOMPARE(read, expected == Status::Ok ? content : QByteArray());
    // The form without a status logs the size refusal naming the bound and the file.
    if (expected == Status::TooLarge)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("larger than 1000 bytes.*data\\.json"));
    QCOMPARE(RegularFile::read(path, 1000), read);

    // The buffer follows the file, not the bound.
    const QByteArray small = RegularFile::read(path, qint64(1) << 40, status);
    QCOMPARE(status, Status::Ok);
    QVERIFY2(small.capacity() < 64 * 1024, qPrintable(QString::number(small.capacity())));
}

void TestRegularFile::picturesByName()
{
    const QString folder = m_dir->filePath("plugin");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(folder + "/icon.png"));
    // A name without an extension resolves to the .png beside it; a full name and a Qt resource
    // path come back as given.
    QCOMPARE(RegularFile::imageFile(folder + "/icon"), folder + "/icon.png");
    QCOMPARE(RegularFile::imageFile(folder + "/icon.png"), folder + "/icon.png");
    QCOMPARE(RegularFile::imageFile(":/images/default.png"), QStringLiteral(":/images/default.png"));
    // A missing picture and a folder both give an empty result.
    QVERIFY(RegularFile::imageFile(folder + "/none").isEmpty());
    QVERIFY(RegularFile::imageFile(folder).isEmpty());

    // A pipe named category.png where the picture would be.
    PipeWatchdog pipe(folder + "/category.png", kGraceMs);
    QVERIFY(pipe.isValid());
    // Logged once, however often it is painted.
    QTest::ignoreMessage(QtWarningMsg, skippedLine(pipe.path()));
    // Both the extensionless lookup and the direct path give an empty result, and the single
    // expected warning means the second lookup logs nothing more.
    QVERIFY(RegularFile::imageFile(folder + "/category").isEmpty());
    QVERIFY(RegularFile::imageFile(pipe.path()).isEmpty());
    QCOMPARE(pipe.released(), 0);
}

// Each reader of files from the data folder, a plugin folder or an unpacked
// archive, with a pipe where its file should be. The reader must go on as for
// an unreadable file, without waiting on the pipe.
void TestRegularFile::readersPassOverAPipe_data()
{
    // Path of the pipe relative to the app data folder; the reader returns true when it carried on
    // as for an unreadable file.
    QTest::addColumn<QString>("pipe");
    QTest::addColumn<Reader>("reader");

    const QString plugin = QStringLiteral("plugins/alpha.ovPlugin");
    QTest::newRow("plugin language file")
        << plugin + "/en.json" << Reader([](const QString &path) {
               return Utilities::getPluginOrLocalizationTranslatedText(path, "Category").isEmpty();
           });
    QTest::newRow("plugin registration manifest")
        << plugin + "/manifest.json" << Reader([](const QString &path) {
               const QJsonObject info =
                   Utilities::prepareInfo("Cadmira", QFileInfo(path).path());
               return info.value("plugin").toObject().value("version").toString().isEmpty();
           });
    QTest::newRow("profile manifest")
        << "profiles/A.ovProfile/manifest.json"
        << Reader([](const QString &path) {
               // This reader logs its own critical message for the pipe.
               QTest::ignoreMessage(QtCriticalMsg, qPrintable("Cannot open the file: " + path));
               return OVProfileManager::instance()->readProfile(path).isNull();
           });
    QTest::newRow("store cache")
        << "storecache/StoreCache.json" << Reader([](const QString &) {
               // Reads its file from a fixed place, so the argument is not used.
               return OVStoreCacheHandler::getDownloadedPluginsData(QString()).isEmpty();
           });
    QTest::newRow("device address")
        << "config/OrvaneDeviceAddress.json"
        << Reader([](const QString &) {
               return OVDeviceAddress::getDeviceAddress().isNull();
           });
    QTest::newRow("settings file")
        << "config/OrvaneConfig.plist" << Reader([](const QString &) {
               // The save and the read of the settings file, which is a pipe here, must both
               // return without waiting. The read must still give a non-negative language.
               Utilities::saveLanguage(3);
               return Utilities::getLanguage("Cadmira") >= 0;
           });
    QTest::newRow("key picture")
        << "profiles/A.ovProfile/Images/KEY.png"
        << Reader([](const QString &path) {
               return DataFormatConversion::imageToBin(path, QImage::Format_BGR888, false, 0, false,
                                                       false)
                   .isEmpty();
           });
    QTest::newRow("copied file")
        << "profiles/A.ovProfile/Images/KEY.png"
        << Reader([](const QString &path) {
               // The copy fails and leaves no file at the destination.
               return !Utilities::copyFileToPath(path, path + ".copy", true)
                   && !QFile::exists(path + ".copy");
           });
    // The folder's listing leaves pipes out, but not links to them.
    QTest::newRow("copied plugin folder")
        << "pipes/en.json" << Reader([](const QString &path) {
               // Builds a plugin folder holding a real file and a link named en.json that points
               // to the pipe.
               const QString folder = QFileInfo(path).path() + "/../plugins/alpha.ovPlugin";
               TestSupport::writeBytes(folder + "/code.js", "x");
               QFile::link(path, folder + "/en.json");
               QTest::ignoreMessage(QtWarningMsg, skippedLine(folder + "/en.json"));
               const QString copy = folder + ".copy";
               // The folder copy as a whole succeeds: the real file is copied and the link to the
               // pipe is left out.
               return Utilities::copyDirectoryFiles(folder, copy, true)
                   && QFile::exists(copy + "/code.js") && !QFileInfo::exists(copy + "/en.json");
           });
}

void TestRegularFile::readersPassOverAPipe()
{
    QFETCH(QString, pipe);
    QFETCH(Reader, reader);
    // Rows name paths under the app data folder, which init has just rebuilt.
    const QString path = QDir(Utilities::getAppDataLocation()).filePath(pipe);
    PipeWatchdog watchdog(path, kGraceMs);
    QVERIFY(watchdog.isValid());
    // Readers with a message of their own expect it themselves.
    if (!pipe.startsWith("pipes/") && !pipe.startsWith("profiles/A.ovProfile/manifest"))
        QTest::ignoreMessage(QtWarningMsg, skippedLine(path));
    // The reader runs on this thread, so a reader that blocked on the pipe would show in
    // released().
    QVERIFY(reader(path));
    QVERIFY2(watchdog.released() == 0, "the reader waited on the pipe");
}

// Plugins are read at start on the GUI thread: a pipe in place of one
// plugin's manifest must neither hold up the start nor cost the others.
void TestRegularFile::pluginBesideAPipeManifestLoads()
{
    // Installed plugins go in the temporary folder; the built-in folder is never created.
    const QString installed = m_dir->filePath("plugins");
    QVERIFY(TestSupport::writeBytes(installed + "/good.ovPlugin/manifest.json",
                                    QJsonDocument(pluginManifest("good")).toJson()));
    // The second plugin's manifest is a pipe.
    PipeWatchdog watchdog(installed + "/piped.ovPlugin/manifest.json", kGraceMs);
    QVERIFY(watchdog.isValid());
    // The warning names the piped plugin's folder; the regex also matches the longer manifest
    // path.
    QTest::ignoreMessage(QtWarningMsg, skippedLine(installed + "/piped.ovPlugin"));
    // The plugin server is created before the manager.
    OVPluginServer::instance();
    OVPluginManager *manager = OVPluginManager::instance();
    manager->setPluginFolders(m_dir->filePath("builtin"), installed);
    // Results are taken before the singletons are released and compared only afterwards, so a
    // failed comparison, which leaves the function, still finds them released.
    const int loaded = manager->loadPlugins();
    const QString found = manager->findPluginPathByUUID("com.example.good.action");
    OVPluginManager::release();
    OVPluginServer::release();
    // Only the plugin with a real manifest is loaded, and its action's UUID leads to its folder.
    QCOMPARE(loaded, 1);
    QCOMPARE(QDir::cleanPath(found), QDir::cleanPath(installed + "/good.ovPlugin"));
    QVERIFY2(watchdog.released() == 0, "reading the plugins waited on the pipe");
}

int main(int argc, char **argv)
{
    // A full QApplication is constructed, unlike the GUI-less main of the other two tests, and
    // exists before the test object runs.
    QApplication app(argc, argv);
    TestRegularFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_regularfile.moc"
