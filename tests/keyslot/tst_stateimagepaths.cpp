// State image names and the files they name: the one resolver every reader
// and deleter goes through, setImage replacing a custom image, and the move
// of a legacy per-key image into the page's Images folder. Names come from
// imported profiles and plugins, so names that leave their folder are tried
// against real files outside it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "profiles/ovprofilemanager.h"
#include "keyslot/ovstateimagepath.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

using namespace KeySlotFixture;
using Kind = OVStateImagePath::Kind;

namespace {

const QString kActionId = QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");

} // namespace

class TestStateImagePaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void kindOfName_data();
    void kindOfName();
    void pluginFileStaysInItsFolder_data();
    void pluginFileStaysInItsFolder();

    void setImageReplacesTheCustomFile_data();
    void setImageReplacesTheCustomFile();
    void namesOutsideImagesAreNeverDeleted_data();
    void namesOutsideImagesAreNeverDeleted();
    void sameNameAgainKeepsTheFile();
    void setImageOutsideTheStatesSavesNothing();

    void legacyImageMoves();
    void legacyNameIsExact();
    void legacyLinkIsNotFollowed();
    void customImagePaths_data();
    void customImagePaths();

private:
    std::unique_ptr<OVActionCanvasLabel> slotWithImages(const QStringList &images,
                                                        const QJsonObject &settings = {});
    QString imagesFolder() const { return m_setup.page.page.profilePath + "/Images"; }
    QString image(const QString &name) const { return imagesFolder() + "/" + name; }
    QStringList savedImages() const;

    Setup m_setup;
};

void TestStateImagePaths::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestStateImagePaths::init()
{
    QVERIFY(m_setup.begin());
}

void TestStateImagePaths::cleanup()
{
    OVPluginServer::release();
    m_setup.end();
}

std::unique_ptr<OVActionCanvasLabel>
TestStateImagePaths::slotWithImages(const QStringList &images, const QJsonObject &settings)
{
    auto slot = m_setup.placedSlot();
    ActionData action = pluginAction("com.example.action", kActionId);
    action.States = QJsonArray();
    for (const QString &name : images)
        action.States.append(QJsonObject{{"Image", name}});
    action.Settings = settings;
    slot->setActionData(action);
    return slot;
}

QStringList TestStateImagePaths::savedImages() const
{
    QStringList names;
    for (const QJsonValue &state : savedAction(m_setup.page).value("States").toArray())
        names.append(state.toObject().value("Image").toString());
    return names;
}

// ---- The resolver ----

void TestStateImagePaths::kindOfName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("empty") << "" << int(Kind::NoFile);
    QTest::newRow("custom image") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ0.png" << int(Kind::FileName);
    QTest::newRow("data URI") << "data:image/png;base64,iVBORw0" << int(Kind::DataUri);
    QTest::newRow("data URI in capitals") << "DATA:IMAGE/PNG;base64,iVBORw0" << int(Kind::DataUri);
    QTest::newRow("plugin image") << "Images/icon" << int(Kind::RelativePath);
    QTest::newRow("inner dots staying inside") << "Images/../icon" << int(Kind::RelativePath);
    QTest::newRow("parent of parent") << "../../victim.png" << int(Kind::NoFile);
    QTest::newRow("inner dots leaving") << "Images/../../victim.png" << int(Kind::NoFile);
    QTest::newRow("dot dot") << ".." << int(Kind::NoFile);
    QTest::newRow("absolute") << "/etc/passwd" << int(Kind::NoFile);
}

void TestStateImagePaths::kindOfName()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QCOMPARE(int(OVStateImagePath::kindOf(name)), kind);
    const QString pageFile = OVStateImagePath::pageImageFile("/page", name);
    QCOMPARE(pageFile.isEmpty(), kind != int(Kind::FileName));
    if (!pageFile.isEmpty())
        QCOMPARE(pageFile, "/page/Images/" + name);
}

void TestStateImagePaths::pluginFileStaysInItsFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // relative to the plugin folder; "" names no file
    QTest::newRow("image in a sub-folder") << "Images/icon" << "Images/icon";
    QTest::newRow("plain name") << "icon.png" << "icon.png";
    QTest::newRow("dots staying inside") << "Images/../icon.png" << "icon.png";
    QTest::newRow("leaving the folder") << "../other.ovPlugin/icon.png" << "";
    QTest::newRow("link out of the folder") << "Images/outside.png" << "";
    QTest::newRow("absolute") << "/etc/passwd" << "";
    QTest::newRow("data URI") << "data:image/png;base64,AAAA" << "";
}

void TestStateImagePaths::pluginFileStaysInItsFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString folder = dir.filePath("test.ovPlugin");
    QVERIFY(TestSupport::writeBytes(folder + "/Images/icon", "png"));
    QVERIFY(TestSupport::writeBytes(dir.filePath("outside.png"), "secret"));
    QVERIFY(QFile::link(dir.filePath("outside.png"), folder + "/Images/outside.png"));

    const QString resolved = OVStateImagePath::pluginFile(folder, name);
    QCOMPARE(resolved, expected.isEmpty() ? QString() : folder + "/" + expected);
}

// ---- setImage and the custom image it replaces ----

void TestStateImagePaths::setImageReplacesTheCustomFile_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<int>("changed");
    QTest::newRow("current state") << QJsonObject() << 0;
    QTest::newRow("state named by the settings") << QJsonObject{{"State", 1}} << 1;
}

void TestStateImagePaths::setImageReplacesTheCustomFile()
{
    QFETCH(QJsonObject, settings);
    QFETCH(int, changed);
    const QStringList old{"OLDSTATEZERO.png", "OLDSTATEONE.png"};
    for (const QString &name : old)
        QVERIFY(TestSupport::writeBytes(image(name), name.toUtf8()));
    auto slot = slotWithImages(old, settings);

    slot->setImage("new.png");

    QStringList expected = old;
    expected[changed] = "new.png";
    QCOMPARE(savedImages(), expected);
    QVERIFY(!QFileInfo::exists(image(old.at(changed))));
    QVERIFY(QFileInfo::exists(image(old.at(1 - changed))));
}

void TestStateImagePaths::namesOutsideImagesAreNeverDeleted_data()
{
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<QString>("victim"); // relative to the Images folder
    QTest::newRow("parent of parent") << "../../victim.png" << "../../victim.png";
    QTest::newRow("page manifest") << "../manifest.json" << "../manifest.json";
    QTest::newRow("absolute") << "@victim" << "../../victim.png";
    QTest::newRow("link in Images") << "link.png" << "../../victim.png";
}

void TestStateImagePaths::namesOutsideImagesAreNeverDeleted()
{
    QFETCH(QString, replaced);
    QFETCH(QString, victim);
    // With the folder there, a name joined to it really reaches the victim.
    QVERIFY(QDir().mkpath(imagesFolder()));
    const QString victimPath = QDir::cleanPath(imagesFolder() + "/" + victim);
    if (!QFileInfo::exists(victimPath))
        QVERIFY(TestSupport::writeBytes(victimPath, "keep me"));
    if (replaced == QLatin1String("@victim"))
        replaced = victimPath;
    if (replaced == QLatin1String("link.png"))
        QVERIFY(QFile::link(victimPath, image("link.png")));
    const QByteArray before = TestSupport::readBytes(victimPath);
    auto slot = slotWithImages({replaced});

    slot->tryToRemoveOldImage();
    slot->setImage("new.png");

    QVERIFY(QFileInfo::exists(victimPath));
    QCOMPARE(TestSupport::readBytes(victimPath).isEmpty(), before.isEmpty());
    QCOMPARE(savedImages(), QStringList{"new.png"});
    if (replaced == QLatin1String("link.png"))
        QVERIFY(QFileInfo(image("link.png")).isSymLink());
}

void TestStateImagePaths::sameNameAgainKeepsTheFile()
{
    QVERIFY(TestSupport::writeBytes(image("SAME.png"), "image"));
    auto slot = slotWithImages({"SAME.png"});

    slot->setImage("SAME.png");

    QVERIFY(QFileInfo::exists(image("SAME.png")));
    QCOMPARE(savedImages(), QStringList{"SAME.png"});
}

void TestStateImagePaths::setImageOutsideTheStatesSavesNothing()
{
    QVERIFY(TestSupport::writeBytes(image("KEEP.png"), "image"));
    auto slot = slotWithImages({"KEEP.png"}, QJsonObject{{"State", 4}});

    slot->setImage("new.png");

    QVERIFY(savedAction(m_setup.page).isEmpty());
    QVERIFY(QFileInfo::exists(image("KEEP.png")));
}

// ---- The legacy per-key image ----

void TestStateImagePaths::legacyImageMoves()
{
    const QString legacy = m_setup.page.page.profilePath + "/2,1/CustomImages/state0.png";
    QVERIFY(TestSupport::writeBytes(legacy, "legacy image"));
    // Showing the slot composes its image, which moves the legacy file.
    auto slot = slotWithImages({"state0.png"});

    const QString path = slot->getCustomImagesAbsolutePath(slot->getImage(0));

    const QString name = QFileInfo(path).fileName();
    QVERIFY2(QRegularExpression("^[A-Z0-9]{27}\\.png$").match(name).hasMatch(), qPrintable(name));
    QCOMPARE(path, image(name));
    QCOMPARE(TestSupport::readBytes(path), QByteArray("legacy image"));
    QVERIFY(!QFileInfo::exists(legacy));
    QCOMPARE(savedImages(), QStringList{name});
    QCOMPARE(slot->getImage(0), name);
}

void TestStateImagePaths::legacyNameIsExact()
{
    const QString legacy = m_setup.page.page.profilePath + "/2,1/CustomImages/State0.png";
    QVERIFY(TestSupport::writeBytes(legacy, "legacy image"));
    auto slot = slotWithImages({"State0.png"});

    QCOMPARE(slot->getCustomImagesAbsolutePath("State0.png"), image("State0.png"));

    QVERIFY(QFileInfo::exists(legacy));
    QVERIFY(savedAction(m_setup.page).isEmpty());
    QVERIFY(QFileInfo(imagesFolder()).isDir());
}

// A link left where the legacy image was must not carry a file from
// elsewhere into the profile, nor lose it.
void TestStateImagePaths::legacyLinkIsNotFollowed()
{
    QTemporaryDir outside;
    const QString secret = outside.filePath("secret.png");
    QVERIFY(TestSupport::writeBytes(secret, "secret"));
    const QString legacy = m_setup.page.page.profilePath + "/2,1/CustomImages/state0.png";
    QVERIFY(QDir().mkpath(QFileInfo(legacy).path()));
    QVERIFY(QFile::link(secret, legacy));
    auto slot = slotWithImages({"state0.png"});

    const QString path = slot->getCustomImagesAbsolutePath("state0.png");

    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(TestSupport::readBytes(secret), QByteArray("secret"));
    QCOMPARE(savedImages(), QStringList{QFileInfo(path).fileName()});
}

void TestStateImagePaths::customImagePaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("namesFile");
    QTest::newRow("custom image") << "ABC.png" << true;
    QTest::newRow("parent of parent") << "../../victim.png" << false;
    QTest::newRow("plugin path") << "Images/icon" << false;
    QTest::newRow("data URI") << "data:image/png;base64,AAAA" << false;
    QTest::newRow("empty") << "" << false;
}

void TestStateImagePaths::customImagePaths()
{
    QFETCH(QString, name);
    QFETCH(bool, namesFile);
    auto slot = slotWithImages({"ABC.png"});

    const QString path = slot->getCustomImagesAbsolutePath(name);

    QCOMPARE(path, namesFile ? image(name) : QString());
    QVERIFY(QFileInfo(imagesFolder()).isDir());
    QVERIFY(savedAction(m_setup.page).isEmpty());

    // Without a page there is no folder to make.
    OVActionCanvasLabel detached(nullptr, nullptr);
    QCOMPARE(detached.getCustomImagesAbsolutePath(name), QString());
}

QTEST_MAIN(TestStateImagePaths)
#include "tst_stateimagepaths.moc"
