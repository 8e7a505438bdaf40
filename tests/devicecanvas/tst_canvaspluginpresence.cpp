// Which keys the device canvas marks as having lost their plugin: a plugin
// folder that is gone, the store cache's device list for a plugin, the
// built-in OBS plugin on the mode keypads, and a manifest without actions.
// The plugin of the removed key is the real test plugin
// (tests/ovlibrary/testplugin), run by the plugin manager.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "devicecanvas/ovactioncanvaswidget.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "ovlibrary/plugins/ovstorecachehandler.h"
#include "OVCommon/src/utilities.h"
#include "testpluginrun.h"
#include "testsupport.h"

namespace {

// Checks which keys the device canvas marks as having lost their plugin when
// isPluginHaveBeenDeleted is called. initTestCase builds a built-in folder and an installed folder
// in a temporary directory, copies the runnable test plugin into the installed one, and writes the
// other plugins' manifests. It then loads all five folders and waits until the test plugin
// registers with the server. Each test writes a store cache for one plugin, puts actions on the
// first two keypad slots of a fresh canvas, calls isPluginHaveBeenDeleted, and reads the result
// from the keys' private-action signals or from the events the running plugin receives.
constexpr int kWait = 10000;
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kAction = QStringLiteral("com.example.canvas.action");
const QString kTestPlugin = QStringLiteral("canvas.ovPlugin");
const QString kObsPlugin = QStringLiteral("com.nevric.orvane.obsstudio.ovPlugin");
const QString kObsRecord = QStringLiteral("com.nevric.orvane.obsstudio.record");
const QString kSoundPlugin = QStringLiteral("com.nevric.orvane.soundboard.ovPlugin");
const QString kSoundAction = QStringLiteral("com.nevric.orvane.soundboard.playaudio");
const QString kShadowPlugin = QStringLiteral("shadow.ovPlugin");
const QString kShadowAction = QStringLiteral("com.example.shadow.action");
const QString kActionId = QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");

// Gives one Actions entry per uuid, named after that uuid. An empty list gives an empty Actions
// array, which is not the same as having no Actions key at all.
QJsonObject manifestWith(const QStringList &actions, bool privateApi)
{
    QJsonArray entries;
    for (const QString &uuid : actions)
        entries.append(QJsonObject{{"UUID", uuid}, {"Name", uuid}});
    return QJsonObject{{"Name", "plugin"}, {"Actions", entries}, {"PrivateAPI", privateApi}};
}

// Returns the result of writeBytes, so a failed write fails the QVERIFY around the call.
bool writeManifest(const QString &folder, const QJsonObject &manifest)
{
    return TestSupport::writeBytes(folder + "/manifest.json",
                                   QJsonDocument(manifest).toJson(QJsonDocument::Compact));
}

// Writes a cache with a single plugin entry whose Devices array lists `models`. An empty list
// still writes the entry, with an empty Devices array.
bool writeStoreCache(const QString &pluginName, const QStringList &models)
{
    const QJsonObject plugins{
        {pluginName, QJsonObject{{"Devices", QJsonArray::fromStringList(models)}}}};
    return TestSupport::writeBytes(OVStoreCacheHandler::cacheFilePath(),
                                   QJsonDocument(QJsonObject{{"Plugins", plugins}}).toJson());
}

// The first two key slots of the view shown for `model`.
QList<OVActionCanvasLabel *> twoKeysOf(OVActionCanvasWidget &canvas, const QString &model)
{
    // The canvas must show `model` first, because the slots are then read from whichever view is
    // current.
    canvas.updateCurrentWidgetDisplay(model, QString(), false);
    QList<OVActionCanvasLabel *> keys;
    // Only slots whose controller is "Keypad" count, and at most two are taken. A view with fewer
    // keypad slots gives a shorter list, which the callers' size check catches.
    for (OVActionCanvasLabel *slot : canvas.getCurrentDisplayActionCanvasLabel()) {
        if (slot->getController() == QLatin1String("Keypad") && keys.size() < 2)
            keys.append(slot);
    }
    return keys;
}

// Compares only the centre pixel, after scaling `second` to the size of `first`, as the sum of the
// absolute RGB differences: 0 for equal colours, up to 765. For example, (200,10,10) against
// (190,20,10) gives 10+10+0 = 20, which is under the threshold of 30 used below.
int centreDistance(const QImage &first, const QImage &second)
{
    const QImage scaled = second.scaled(first.size());
    const QRgb a = first.pixel(first.width() / 2, first.height() / 2);
    const QRgb b = scaled.pixel(first.width() / 2, first.height() / 2);
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

} // namespace

using TestPluginRun::eventsOf;

class TestCanvasPluginPresence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void marksByManifestAndStoreCache_data();
    void marksByManifestAndStoreCache();
    void missingFolderShowsTheRemovedImage();

private:
    // Drains what the test plugin received for kAction since the last call, waiting up to kWait.
    QJsonArray received() { return TestPluginRun::received(kAction, kWait); }

    // Holds both plugin roots. They are deleted together with the test object.
    QTemporaryDir m_dir;
    QString m_builtIn;
    QString m_installed;
    OVPluginServer *m_server = nullptr;
    // The spy is created before loadPlugins, so a registration that happens during loading is
    // still counted.
    std::unique_ptr<QSignalSpy> m_registered;
};

void TestCanvasPluginPresence::initTestCase()
{
    // Fails with this hint when the test is not run under ctest's private home.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY(m_dir.isValid());
    m_builtIn = QDir::toNativeSeparators(m_dir.filePath("builtin"));
    m_installed = QDir::toNativeSeparators(m_dir.filePath("plugins"));
    const QString testPlugin = m_installed + "/" + kTestPlugin;
    QVERIFY(QDir().mkpath(testPlugin));
    // The binary is copied under the name the manifest's CodePath gives, so the manager can start
    // it.
    QVERIFY(QFile::copy(QStringLiteral(OV_TEST_PLUGIN), testPlugin + "/testplugin"));
    QJsonObject manifest = manifestWith({kAction}, false);
    manifest.insert("CodePath", "testplugin");
    QVERIFY(writeManifest(testPlugin, manifest));
    QVERIFY(writeManifest(m_builtIn + "/" + kObsPlugin, manifestWith({kObsRecord}, true)));
    QVERIFY(writeManifest(m_builtIn + "/" + kSoundPlugin, manifestWith({kSoundAction}, true)));
    // An installed plugin of the same folder name as a built-in one shadows
    // its manifest, here with one that lists no action.
    QVERIFY(writeManifest(m_builtIn + "/" + kShadowPlugin, manifestWith({kShadowAction}, true)));
    // This installed shadow manifest has no Actions key; it is the one the "manifest without
    // actions" row reaches.
    QVERIFY(writeManifest(m_installed + "/" + kShadowPlugin, QJsonObject{{"Name", "shadow"}}));

    m_server = OVPluginServer::instance();
    m_registered = std::make_unique<QSignalSpy>(m_server, &OVPluginServer::sigRegisterPlugin);
    OVPluginManager *manager = OVPluginManager::instance();
    manager->setPluginFolders(m_builtIn, m_installed);
    // Five manifest folders were written: the test plugin, kObsPlugin, kSoundPlugin and the two
    // shadow folders.
    QCOMPARE(manager->loadPlugins(), 5);
    // Only the test plugin has code to run. The tests that message it need it to be registered
    // first.
    QVERIFY(TestSupport::waitForPluginRegistration(manager, *m_registered, testPlugin, kWait));
}

void TestCanvasPluginPresence::cleanupTestCase()
{
    // The manager is released first, then the spy, and only then the server the spy watches.
    OVPluginManager::release();
    m_registered.reset();
    OVPluginServer::release();
}

void TestCanvasPluginPresence::init()
{
    // Every test starts with kModel saved as the current device and with no store cache file.
    Utilities::saveCurrentDevice(kModel);
    QFile::remove(OVStoreCacheHandler::cacheFilePath());
}

void TestCanvasPluginPresence::marksByManifestAndStoreCache_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("pluginName");
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<QStringList>("storeModels");
    // When `removed` is true, key 0 must emit only sigWillDisappear…; otherwise it must emit only
    // sigWillAppear…. For example, "OBS on UW-482" finds a cache that lists only "Orvane[Q09K]",
    // so the key is expected to be marked removed.
    QTest::addColumn<bool>("removed");
    const QStringList none;
    QTest::newRow("OBS on Q09K, not in the store")
        << "Orvane[Q09K]" << kObsRecord << kObsPlugin << true << none << true;
    QTest::newRow("OBS on Q09K, in the store")
        << "Orvane[Q09K]" << kObsRecord << kObsPlugin << true << QStringList{"Orvane[Q09K]"}
        << false;
    QTest::newRow("OBS on UW-482, store lists another model")
        << "UW-482" << kObsRecord << kObsPlugin << true << QStringList{"Orvane[Q09K]"} << true;
    QTest::newRow("OBS elsewhere") << kModel << kObsRecord << kObsPlugin << true << none << false;
    QTest::newRow("other built-in plugin on Q09K")
        << "Orvane[Q09K]" << kSoundAction << kSoundPlugin << true << none << false;
    QTest::newRow("third-party plugin offered for the model")
        << kModel << kAction << kTestPlugin << false << QStringList{kModel} << false;
    QTest::newRow("third-party plugin not offered for the model")
        << kModel << kAction << kTestPlugin << false << QStringList{"Orvane[Q09K]"} << true;
    QTest::newRow("manifest without actions")
        << kModel << kShadowAction << kShadowPlugin << true << none << false;
}

void TestCanvasPluginPresence::marksByManifestAndStoreCache()
{
    QFETCH(QString, model);
    QFETCH(QString, uuid);
    QFETCH(QString, pluginName);
    QFETCH(bool, builtIn);
    QFETCH(QStringList, storeModels);
    QFETCH(bool, removed);
    // An empty `storeModels` still writes the plugin's entry, with no devices.
    QVERIFY(writeStoreCache(pluginName, storeModels));
    OVActionCanvasWidget canvas(nullptr);
    const QList<OVActionCanvasLabel *> keys = twoKeysOf(canvas, model);
    QCOMPARE(keys.size(), 2);
    keys.at(0)->setActionData(KeySlotFixture::pluginAction(uuid, kActionId));
    // Key 1 holds an action that none of the loaded manifests declares, so it must get neither
    // signal.
    keys.at(1)->setActionData(KeySlotFixture::pluginAction("com.example.other.action", kActionId));
    QSignalSpy gone(keys.at(0), &OVActionCanvasLabel::sigWillDisappearForPrivatePluginAction);
    QSignalSpy back(keys.at(0), &OVActionCanvasLabel::sigWillAppearForPrivatePluginAction);
    QSignalSpy otherGone(keys.at(1), &OVActionCanvasLabel::sigWillDisappearForPrivatePluginAction);
    QSignalSpy otherBack(keys.at(1), &OVActionCanvasLabel::sigWillAppearForPrivatePluginAction);

    // The folder argument is the built-in or installed root, chosen by the row's builtIn flag.
    canvas.isPluginHaveBeenDeleted(model, pluginName, builtIn ? m_builtIn : m_installed);

    QCOMPARE(gone.size(), removed ? 1 : 0);
    QCOMPARE(back.size(), removed ? 0 : 1);
    // The call must leave a key of another plugin alone.
    QCOMPARE(otherGone.size() + otherBack.size(), 0); // another plugin's key
}

void TestCanvasPluginPresence::missingFolderShowsTheRemovedImage()
{
    // The store offers the plugin: only the missing folder can mark it.
    QVERIFY(writeStoreCache(kTestPlugin, {kModel}));
    OVActionCanvasWidget canvas(nullptr);
    OVActionCanvasLabel *key = twoKeysOf(canvas, kModel).first();
    key->setActionData(KeySlotFixture::pluginAction(kAction, kActionId));
    received();
    const QImage removedPicture = OVKeyImageComposer::pluginRemovedImage();
    // Before the folder is moved, the key's centre must differ from the removed picture by more
    // than 30.
    QVERIFY(centreDistance(key->pixmap().toImage(), removedPicture) > 30);
    const QString folder = m_installed + "/" + kTestPlugin;
    const QString moved = m_installed + "/moved";
    QVERIFY(QDir().rename(folder, moved));
    // Moves the folder back if a check fails before the explicit rename further down.
    auto restore = qScopeGuard([&] { QDir().rename(moved, folder); });

    canvas.isPluginHaveBeenDeleted(kModel, kTestPlugin, m_installed);

    const QJsonArray messages = received();
    QCOMPARE(eventsOf(messages), QStringList{"willDisappear"});
    // The context is kActionId with its hyphens removed.
    QCOMPARE(messages.at(0).toObject().value("context").toString(), QString(kActionId).remove('-'));
    QVERIFY(centreDistance(key->pixmap().toImage(), removedPicture) <= 30);

    // Without a folder the keys are only redrawn.
    canvas.isPluginHaveBeenDeleted(kModel, kTestPlugin, QString());
    // With an empty folder, the call sends the plugin nothing.
    QCOMPARE(received(), QJsonArray());

    QVERIFY(QDir().rename(moved, folder));
    restore.dismiss();
    // With an empty model, restoring the folder makes the plugin receive willAppear followed by
    // titleParametersDidChange, and the key's picture is replaced.
    canvas.isPluginHaveBeenDeleted(QString(), kTestPlugin, m_installed);
    QCOMPARE(eventsOf(received()), (QStringList{"willAppear", "titleParametersDidChange"}));
    QVERIFY(centreDistance(key->pixmap().toImage(), removedPicture) > 30);
}

QTEST_MAIN(TestCanvasPluginPresence)
#include "tst_canvaspluginpresence.moc"
