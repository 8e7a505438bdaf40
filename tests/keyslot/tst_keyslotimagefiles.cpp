// The image files of a key slot's states: setImage replacing a custom
// image, the move of a legacy per-key image into the page's Images folder
// and the custom image paths. Names come from imported profiles and plugins,
// so names that leave their folder are tried against real files outside it;
// the resolver itself is tst_stateimagepaths'.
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

// Each test runs between init and cleanup, so every test begins and ends its own m_setup, while
// initTestCase prepares the private home once for the whole case.
class TestKeySlotImageFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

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
    // Places a slot and gives it a plugin action with one state per name, where state i shows
    // images[i], plus the given settings.
    std::unique_ptr<OVActionCanvasLabel> slotWithImages(const QStringList &images,
                                                        const QJsonObject &settings = {});
    QString imagesFolder() const { return m_setup.page.page.profilePath + "/Images"; }
    QString image(const QString &name) const { return imagesFolder() + "/" + name; }
    QStringList savedImages() const;

    Setup m_setup;
};

void TestKeySlotImageFiles::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestKeySlotImageFiles::init()
{
    QVERIFY(m_setup.begin());
}

void TestKeySlotImageFiles::cleanup()
{
    OVPluginServer::release();
    m_setup.end();
}

std::unique_ptr<OVActionCanvasLabel>
TestKeySlotImageFiles::slotWithImages(const QStringList &images, const QJsonObject &settings)
{
    auto slot = m_setup.placedSlot();
    ActionData action = pluginAction("com.example.action", kActionId);
    // States is cleared first so the state list is exactly the given names in their order, and a
    // state index in a test equals the index into images.
    action.States = QJsonArray();
    for (const QString &name : images)
        action.States.append(QJsonObject{{"Image", name}});
    action.Settings = settings;
    slot->setActionData(action);
    return slot;
}

QStringList TestKeySlotImageFiles::savedImages() const
{
    // Reads the Image of each state in the action the page saved; with nothing saved the states
    // array is empty, and so is the list.
    QStringList names;
    for (const QJsonValue &state : savedAction(m_setup.page).value("States").toArray())
        names.append(state.toObject().value("Image").toString());
    return names;
}

// ---- setImage and the custom image it replaces ----

void TestKeySlotImageFiles::setImageReplacesTheCustomFile_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<int>("changed");
    // With no State in the settings the slot's current state takes the new image, which the row
    // expects to be state 0; the second row makes State name state 1 instead.
    QTest::newRow("current state") << QJsonObject() << 0;
    QTest::newRow("state named by the settings") << QJsonObject{{"State", 1}} << 1;
}

void TestKeySlotImageFiles::setImageReplacesTheCustomFile()
{
    QFETCH(QJsonObject, settings);
    QFETCH(int, changed);
    // Each file holds its own name as bytes, so the two files differ and both exist before the
    // call.
    const QStringList old{"OLDSTATEZERO.png", "OLDSTATEONE.png"};
    for (const QString &name : old)
        QVERIFY(TestSupport::writeBytes(image(name), name.toUtf8()));
    auto slot = slotWithImages(old, settings);

    slot->setImage("new.png");

    QStringList expected = old;
    // For the second row expected becomes {"OLDSTATEZERO.png", "new.png"}: only the replaced
    // state's name changes among the saved states.
    expected[changed] = "new.png";
    QCOMPARE(savedImages(), expected);
    // The replaced state's file is deleted, while 1 - changed picks the other of the two states,
    // whose file must remain.
    QVERIFY(!QFileInfo::exists(image(old.at(changed))));
    QVERIFY(QFileInfo::exists(image(old.at(1 - changed))));
}

void TestKeySlotImageFiles::namesOutsideImagesAreNeverDeleted_data()
{
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<QString>("victim"); // relative to the Images folder
    // Each row reaches a file outside Images another way: a name climbing out, a full path filled
    // in at run time for "@victim", and a link inside Images that points at the victim; the
    // manifest row aims one folder up, at the page's own manifest.
    QTest::newRow("parent of parent") << "../../victim.png" << "../../victim.png";
    QTest::newRow("page manifest") << "../manifest.json" << "../manifest.json";
    QTest::newRow("absolute") << "@victim" << "../../victim.png";
    QTest::newRow("link in Images") << "link.png" << "../../victim.png";
}

void TestKeySlotImageFiles::namesOutsideImagesAreNeverDeleted()
{
    QFETCH(QString, replaced);
    QFETCH(QString, victim);
    // With the folder there, a name joined to it really reaches the victim.
    QVERIFY(QDir().mkpath(imagesFolder()));
    // cleanPath resolves the dots, so "../../victim.png" ends two folders above Images and
    // "../manifest.json" ends in the folder holding Images.
    const QString victimPath = QDir::cleanPath(imagesFolder() + "/" + victim);
    // The victim is written only when missing, so a manifest already there keeps its content.
    if (!QFileInfo::exists(victimPath))
        QVERIFY(TestSupport::writeBytes(victimPath, "keep me"));
    // The "@victim" row's name becomes the victim's absolute path here, since that path is only
    // known at run time.
    if (replaced == QLatin1String("@victim"))
        replaced = victimPath;
    if (replaced == QLatin1String("link.png"))
        QVERIFY(QFile::link(victimPath, image("link.png")));
    const QByteArray before = TestSupport::readBytes(victimPath);
    auto slot = slotWithImages({replaced});

    // Both removal paths run, the explicit one first, and neither may reach a file outside Images.
    slot->tryToRemoveOldImage();
    slot->setImage("new.png");

    QVERIFY(QFileInfo::exists(victimPath));
    // Only emptiness is compared, so a file that the page's save rewrites still passes, while a
    // deleted or emptied victim fails.
    QCOMPARE(TestSupport::readBytes(victimPath).isEmpty(), before.isEmpty());
    // The state still takes the new name although its old file was left alone.
    QCOMPARE(savedImages(), QStringList{"new.png"});
    if (replaced == QLatin1String("link.png"))
        QVERIFY(QFileInfo(image("link.png")).isSymLink());
}

void TestKeySlotImageFiles::sameNameAgainKeepsTheFile()
{
    // Replacing a name with the same name must not delete the file that the state still shows.
    QVERIFY(TestSupport::writeBytes(image("SAME.png"), "image"));
    auto slot = slotWithImages({"SAME.png"});

    slot->setImage("SAME.png");

    QVERIFY(QFileInfo::exists(image("SAME.png")));
    QCOMPARE(savedImages(), QStringList{"SAME.png"});
}

void TestKeySlotImageFiles::setImageOutsideTheStatesSavesNothing()
{
    QVERIFY(TestSupport::writeBytes(image("KEEP.png"), "image"));
    // State 4 names no state of a one-state action, so setImage has nothing to change.
    auto slot = slotWithImages({"KEEP.png"}, QJsonObject{{"State", 4}});

    slot->setImage("new.png");

    // An empty saved action means no save happened at all, and the existing file is untouched.
    QVERIFY(savedAction(m_setup.page).isEmpty());
    QVERIFY(QFileInfo::exists(image("KEEP.png")));
}

// ---- The legacy per-key image ----

void TestKeySlotImageFiles::legacyImageMoves()
{
    // The legacy image sits in a per-key folder under the profile, outside Images, with the name
    // state0.png that the state holds.
    const QString legacy = m_setup.page.page.profilePath + "/2,1/CustomImages/state0.png";
    QVERIFY(TestSupport::writeBytes(legacy, "legacy image"));
    // Showing the slot composes its image, which moves the legacy file.
    auto slot = slotWithImages({"state0.png"});

    const QString path = slot->getCustomImagesAbsolutePath(slot->getImage(0));

    const QString name = QFileInfo(path).fileName();
    // The moved file gets a generated name of 27 capitals or digits plus .png, placed directly in
    // Images.
    QVERIFY2(QRegularExpression("^[A-Z0-9]{27}\\.png$").match(name).hasMatch(), qPrintable(name));
    QCOMPARE(path, image(name));
    QCOMPARE(TestSupport::readBytes(path), QByteArray("legacy image"));
    // The legacy file is gone, so it was moved rather than copied, and both the saved state and
    // getImage(0) use the new name.
    QVERIFY(!QFileInfo::exists(legacy));
    QCOMPARE(savedImages(), QStringList{name});
    QCOMPARE(slot->getImage(0), name);
}

void TestKeySlotImageFiles::legacyNameIsExact()
{
    // Same layout as the test above but with a capital S: only the exact name counts as legacy, so
    // here nothing moves.
    const QString legacy = m_setup.page.page.profilePath + "/2,1/CustomImages/State0.png";
    QVERIFY(TestSupport::writeBytes(legacy, "legacy image"));
    auto slot = slotWithImages({"State0.png"});

    // The name simply resolves inside Images, whether or not a file is there.
    QCOMPARE(slot->getCustomImagesAbsolutePath("State0.png"), image("State0.png"));

    QVERIFY(QFileInfo::exists(legacy));
    QVERIFY(savedAction(m_setup.page).isEmpty());
    // The legacy file stays and nothing is saved, yet the call still creates the Images folder.
    QVERIFY(QFileInfo(imagesFolder()).isDir());
}

// A link left where the legacy image was must not carry a file from
// elsewhere into the profile, nor lose it.
void TestKeySlotImageFiles::legacyLinkIsNotFollowed()
{
    // The secret lies in a temporary folder outside the profile, removed when the test returns.
    QTemporaryDir outside;
    const QString secret = outside.filePath("secret.png");
    QVERIFY(TestSupport::writeBytes(secret, "secret"));
    const QString legacy = m_setup.page.page.profilePath + "/2,1/CustomImages/state0.png";
    QVERIFY(QDir().mkpath(QFileInfo(legacy).path()));
    QVERIFY(QFile::link(secret, legacy));
    auto slot = slotWithImages({"state0.png"});

    const QString path = slot->getCustomImagesAbsolutePath("state0.png");

    // The state gets a new name whose path in Images holds no file: the link's target is neither
    // copied in nor moved, and the secret keeps its bytes.
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(TestSupport::readBytes(secret), QByteArray("secret"));
    QCOMPARE(savedImages(), QStringList{QFileInfo(path).fileName()});
}

void TestKeySlotImageFiles::customImagePaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("namesFile");
    // Only a plain file name resolves into Images; a climbing name, a name with a folder in it, a
    // data URI and an empty name all give an empty path.
    QTest::newRow("custom image") << "ABC.png" << true;
    QTest::newRow("parent of parent") << "../../victim.png" << false;
    QTest::newRow("plugin path") << "Images/icon" << false;
    QTest::newRow("data URI") << "data:image/png;base64,AAAA" << false;
    QTest::newRow("empty") << "" << false;
}

void TestKeySlotImageFiles::customImagePaths()
{
    QFETCH(QString, name);
    QFETCH(bool, namesFile);
    auto slot = slotWithImages({"ABC.png"});

    const QString path = slot->getCustomImagesAbsolutePath(name);

    QCOMPARE(path, namesFile ? image(name) : QString());
    // The folder is made even when the name is refused, and resolving a name never saves the page.
    QVERIFY(QFileInfo(imagesFolder()).isDir());
    QVERIFY(savedAction(m_setup.page).isEmpty());

    // Without a page there is no folder to make.
    OVActionCanvasLabel detached(nullptr, nullptr);
    QCOMPARE(detached.getCustomImagesAbsolutePath(name), QString());
}

QTEST_MAIN(TestKeySlotImageFiles)
#include "tst_keyslotimagefiles.moc"
