// Key image composition by the composer alone, against real pages, real
// plugin folders and the DejaVu font: the fixed pictures, page and display
// titles and the outline. What a key slot adds (sizes of its records,
// budgets, previews) is tst_keyslotcomposition's.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "keypagefixture.h"
#include "keyslot/ovkeyimagecomposer.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "profiles/ovprofilemanager.h"
#include "OVCommon/src/utilities.h"
#include "composefixture.h"
#include "testsupport.h"

using namespace ComposeFixture;
using namespace KeySlotFixture;

namespace {

// The indicator and go-to actions, whose page texts pageTitles checks.
const QString kIndicator = QStringLiteral("com.nevric.orvane.page.indicator");
const QString kGoto = QStringLiteral("com.nevric.orvane.page.goto");

// Scans row by row and stops at the first pixel within tolerance according to near. An empty image
// gives false.
bool containsColour(const QImage &image, const QColor &colour, int tolerance = 40)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixelColor(x, y), colour, tolerance))
                return true;
        }
    }
    return false;
}

} // namespace

class TestKeyImageComposition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void noLoadableImageGivesMagenta_data();
    void noLoadableImageGivesMagenta();
    void manifestImageWithoutExtensionIsFound();
    void removedPluginGivesTheQuestionMark();
    void pageTitles_data();
    void pageTitles();
    void displayTextShowsOverTheDefaultTitle_data();
    void displayTextShowsOverTheDefaultTitle();
    void outlineIsTheInverseColour_data();
    void outlineIsTheInverseColour();

private:
    // A key of kModel at kLocation showing the page.
    OVKeyImageComposer::Key keyOnPage(const QString &uuid) const;
    // The image of a key with a grey 96 x 96 picture, this title and PageIndex 3. It is the
    // reference that the other tests compare whole images against.
    QImage titled(const QString &uuid, const QString &title, bool shown = true);
    // Holds the installed plugin for the whole run. m_pluginFolder is the path that installPlugin
    // returned.
    QTemporaryDir m_dir;
    QString m_pluginFolder;
    // Made fresh in each init, together with its main profile.
    Page m_page;
};

void TestKeyImageComposition::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY(m_dir.isValid());
    // The plugin is installed once, and removedPluginGivesTheQuestionMark only renames its
    // manifest and puts it back.
    m_pluginFolder = installPlugin(m_dir.path());
    QVERIFY(!m_pluginFolder.isEmpty());
}

void TestKeyImageComposition::cleanupTestCase()
{
    // The plugin manager singleton is released once, after all tests.
    OVPluginManager::release();
}

void TestKeyImageComposition::init()
{
    TestSupport::clearDataFolder();
    // clearDataFolder removed the app data folder, so it is made again before makePage writes into
    // it.
    QVERIFY(QDir().mkpath(Utilities::getAppDataLocation()));
    m_page = makePage();
    QVERIFY(!m_page.page.profileName.isEmpty());
}

void TestKeyImageComposition::cleanup()
{
    // Releasing the profile manager keeps the pages saved by pageTitles from carrying into the
    // next test.
    OVProfileManager::release();
    TestSupport::clearDataFolder();
}

OVKeyImageComposer::Key TestKeyImageComposition::keyOnPage(const QString &uuid) const
{
    OVKeyImageComposer::Key key;
    key.deviceModel = kModel;
    key.location = kLocation;
    key.pagePath = m_page.page.profilePath;
    key.mainProfileName = m_page.main.profileName;
    key.mainProfilePath = m_page.main.profilePath;
    key.pluginFolder = OVPluginManager::instance()->findPluginPathByUUID(uuid);
    return key;
}

QImage TestKeyImageComposition::titled(const QString &uuid, const QString &title, bool shown)
{
    ActionData action = actionOf(uuid, titledState(dataUri(solid(96, 96, Qt::gray)), title, shown));
    action.Settings.insert("PageIndex", 3);
    return OVKeyImageComposer(action, keyOnPage(uuid)).keyImage(true);
}

void TestKeyImageComposition::noLoadableImageGivesMagenta_data()
{
    // Every row, including a missing file, must end in the magenta fallback.
    QTest::addColumn<QByteArray>("content"); // of the page's "pic.png"; empty: no file
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not an image") << QByteArray("not an image at all");
    QByteArray huge;
    QBuffer buffer(&huge);
    buffer.open(QIODevice::WriteOnly);
    // A valid PNG, 5000 pixels wide, for the "huge" row.
    solid(5000, 2, Qt::blue).save(&buffer, "PNG");
    QTest::newRow("huge") << huge;
}

void TestKeyImageComposition::noLoadableImageGivesMagenta()
{
    QFETCH(QByteArray, content);
    if (!content.isEmpty()) {
        QVERIFY(TestSupport::writeBytes(m_page.page.profilePath + "/Images/pic.png",
                                        content));
    }
    // Neither the page, the plugin folder nor a manifest gives a picture.
    const ActionData action = actionOf(kPlain, titledState("pic.png", ""));
    const QImage image = OVKeyImageComposer(action, keyOnPage(kPlain)).keyImage(true);
    QVERIFY(!image.isNull());
    // The corners and the centre are all magenta, so the fallback fills the whole key.
    for (const QPoint &p : {QPoint(0, 0), QPoint(image.width() / 2, image.height() / 2),
                            QPoint(image.width() - 1, image.height() - 1)})
        QCOMPARE(image.pixelColor(p), QColor(255, 0, 255));
    // The bundled default action image is checked on its own: 256 x 256 and without alpha.
    const QImage resource(":/images/defaultActionImage.png");
    QCOMPARE(resource.size(), QSize(256, 256));
    QVERIFY(!resource.hasAlphaChannel());
}

void TestKeyImageComposition::manifestImageWithoutExtensionIsFound()
{
    // The state names no image, so the picture comes from the plugin's manifest, whose image path
    // has no extension. The centre must be green (0, 128, 0) within 4.
    ActionData action = actionOf(kRemovable, titledState("", ""));
    const QImage image = OVKeyImageComposer(action, keyOnPage(kRemovable)).keyImage(true);
    QVERIFY(near(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0, 128, 0), 4));
}

void TestKeyImageComposition::removedPluginGivesTheQuestionMark()
{
    const ActionData action = actionOf(kRemovable, titledState("", ""));
    // The key is built while the manifest is in place, so its plugin folder is found. The composer
    // then sees no manifest.
    const OVKeyImageComposer::Key key = keyOnPage(kRemovable);
    QVERIFY(QFile::rename(m_pluginFolder + "/manifest.json", m_pluginFolder + "/manifest.off"));
    const QImage image = OVKeyImageComposer(action, key).keyImage(true);
    // The manifest is restored before any check, so a failed comparison cannot leave the plugin
    // looking removed for later tests.
    QVERIFY(QFile::rename(m_pluginFolder + "/manifest.off", m_pluginFolder + "/manifest.json"));

    // The fallback is scaled to the device's key size, and its corner is fully transparent.
    QCOMPARE(image.size(), Utilities::getDeviceSize(kModel, "Keypad", QSize()));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    // The dot of the question mark lies at (128, 196) of 256 x 256.
    const QColor dot = image.pixelColor(image.width() / 2, image.height() * 196 / 256);
    QCOMPARE(dot.alpha(), 255);
    QVERIFY(near(dot, Qt::white, 8));
    const QImage full = OVKeyImageComposer::pluginRemovedImage();
    QCOMPARE(full.size(), QSize(256, 256));
    QVERIFY(full.hasAlphaChannel());
}

void TestKeyImageComposition::pageTitles_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("expected");
    // "b.ovProfile" is second in Pages, so it gives "2". With no Current the first page gives "1".
    // An unknown current gives no text, and the go-to key shows its PageIndex 3.
    QTest::newRow("indicator, second page") << kIndicator << "b.ovProfile" << "2";
    QTest::newRow("indicator, no current") << kIndicator << "" << "1";
    QTest::newRow("indicator, unknown current") << kIndicator << "x.ovProfile" << "";
    QTest::newRow("goto, title hidden") << kGoto << "b.ovProfile" << "3";
}

void TestKeyImageComposition::pageTitles()
{
    QFETCH(QString, uuid);
    QFETCH(QString, current);
    QFETCH(QString, expected);
    QJsonObject pages{{"Pages", QJsonArray{"a.ovProfile", "b.ovProfile", "c.ovProfile"}}};
    if (!current.isEmpty())
        pages.insert("Current", current);
    // The pages list is saved for the main profile before composing, so the composer reads it from
    // there.
    OVProfileManager::saveProfilePages(pages, m_page.main.profileName,
                                       m_page.main.profilePath);
    // ShowTitle off and a title of its own: the page texts show regardless.
    const QImage page = titled(uuid, "ignored", false);
    // The page text must render exactly as a plain key titled with that text.
    QCOMPARE(page, titled(kPlain, expected));
}

// The manifest's default title is no title of the user's; any other is.
void TestKeyImageComposition::displayTextShowsOverTheDefaultTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("displayText");
    QTest::addColumn<QString>("expected");
    // The key's defaultTitle is "0". A title equal to it yields to the display text. An own title
    // wins, and a cleared title also shows the display text.
    QTest::newRow("default title under a plugin's title") << "0" << "3" << "3";
    QTest::newRow("default title alone") << "0" << "" << "0";
    QTest::newRow("own title over a plugin's title") << "Mine" << "3" << "Mine";
    QTest::newRow("cleared title") << "" << "3" << "3";
}

void TestKeyImageComposition::displayTextShowsOverTheDefaultTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, displayText);
    QFETCH(QString, expected);
    ActionData action = actionOf(kPlain, titledState(dataUri(solid(96, 96, Qt::gray)), title));
    action.Settings.insert("PageIndex", 3);
    OVKeyImageComposer::Key key = keyOnPage(kPlain);
    key.defaultTitle = QStringLiteral("0");
    key.displayText = displayText;
    QCOMPARE(OVKeyImageComposer(action, key).keyImage(true), titled(kPlain, expected));
}

void TestKeyImageComposition::outlineIsTheInverseColour_data()
{
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QColor>("outline");
    // The outline takes each channel as 255 minus the title's: red (255, 0, 0) gives (0, 255,
    // 255), and white gives black.
    QTest::newRow("white") << "#ffffff" << QColor(0, 0, 0);
    QTest::newRow("red") << "#ff0000" << QColor(0, 255, 255);
}

void TestKeyImageComposition::outlineIsTheInverseColour()
{
    QFETCH(QString, colour);
    QFETCH(QColor, outline);
    // The mid grey is far enough from both colours that only drawn title text can match within
    // tolerance 40, which the untitled check confirms.
    const QColor background(128, 128, 128);
    const QString picture = dataUri(solid(96, 96, background));
    const ActionData action = actionOf(kPlain, titledState(picture, "WM", true, colour));
    const QImage image = OVKeyImageComposer(action, keyOnPage(kPlain)).keyImage(true);
    QVERIFY(containsColour(image, QColor(colour)));
    QVERIFY(containsColour(image, outline));
    // Without a title neither colour appears.
    const ActionData untitled = actionOf(kPlain, titledState(picture, "", true, colour));
    QVERIFY(!containsColour(OVKeyImageComposer(untitled, keyOnPage(kPlain)).keyImage(true),
                            outline));
}

QTEST_MAIN(TestKeyImageComposition)
#include "tst_keyimagecomposition.moc"
