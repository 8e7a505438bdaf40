// Settings of the built-in actions on a real page: the record the slot's
// getters read (their keys and defaults are tst_builtinactions'), the page
// index, the viewer count, file information and the removal of an action's
// custom images.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovbuiltinactionsettings.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginserver.h"
#include "testsupport.h"

using namespace KeySlotFixture;

namespace {

const QString kYouTubeViewers = QStringLiteral("com.nevric.orvane.youtube.viewers");
const QString kPageGoto = QStringLiteral("com.nevric.orvane.page.goto");

// Builds the fixture's plugin action under `uuid` with the fixed action id, then replaces its
// whole Settings object with `settings`.
ActionData actionWith(const QString &uuid, const QJsonObject &settings)
{
    ActionData action = pluginAction(uuid, "action-id");
    action.Settings = settings;
    return action;
}

// The contents are only there so the file exists; no test reads them back.
bool makeFile(const QString &path)
{
    return TestSupport::writeBytes(path, "picture");
}

} // namespace

// Each test function gets a fresh page and slot from `m_setup`, begun in init() and ended in
// cleanup().
class TestKeySlotSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void accessorsReadTheEditedItem();
    void namedAccessorsAnswerAsTheSettings_data();
    void namedAccessorsAnswerAsTheSettings();
    void pageIndex_data();
    void pageIndex();
    void setPageIndexWritesTheSlotsOwnSettings();
    void youTubeViewersCount_data();
    void youTubeViewersCount();
    void fileInformation();
    void oldCustomImagesFolder();
    void removeCustomImages();
    void removeCustomImagesWithoutFolders();

private:
    std::unique_ptr<OVActionCanvasLabel> slotWith(const QString &uuid,
                                                  const QJsonObject &settings) const;

    Setup m_setup;
};

void TestKeySlotSettings::initTestCase()
{
    // Fails the whole run when the private test home cannot be set up, so no test touches real
    // settings.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestKeySlotSettings::init()
{
    QVERIFY(m_setup.begin());
}

void TestKeySlotSettings::cleanup()
{
    // The plugin server is released before the setup ends, in every test, including tests that
    // never load a plugin.
    OVPluginServer::release();
    m_setup.end();
}

std::unique_ptr<OVActionCanvasLabel> TestKeySlotSettings::slotWith(const QString &uuid,
                                                                   const QJsonObject &settings) const
{
    // The caller owns the returned slot; the action is set after placement, so the slot already
    // knows its page.
    auto slot = m_setup.placedSlot();
    slot->setActionData(actionWith(uuid, settings));
    return slot;
}

void TestKeySlotSettings::accessorsReadTheEditedItem()
{
    ActionData routine = actionWith("com.nevric.orvane.multiactions.routine",
                                    {{"pastedText", "own"}, {"PageIndex", 4}});
    routine.Actions = QJsonArray{
        QJsonObject{{"UUID", "com.nevric.orvane.system.text"}},
        QJsonObject{{"UUID", "com.nevric.orvane.system.text"},
                    {"Settings", QJsonObject{{"pastedText", "item two"}, {"PageIndex", 9}}}}};
    auto slot = m_setup.placedSlot();
    slot->setActionData(routine);

    // Index 1 picks the second item, so the built-in getters read that item's Settings ("item
    // two").
    slot->m_currentMultiActionItemIndex = 1;
    QCOMPARE(slot->builtInSettings().getTextActionText(), QString("item two"));
    // The page index is still read from the slot's own Settings: 4, not the item's 9.
    QCOMPARE(slot->getPageIndex(), 4);
    slot->m_currentMultiActionItemIndex = 0;
    // Item 0 has no Settings, so each getter falls back to its default, e.g. -1 for the mouse
    // event index.
    QVERIFY(slot->builtInSettings().getTextActionText().isEmpty());
    QCOMPARE(slot->builtInSettings().getMouseEventActionEventIndex(), -1);
    // With two items, index 5 names none; the getters answer defaults (open in browser is true)
    // instead of failing.
    slot->m_currentMultiActionItemIndex = 5;
    QCOMPARE(slot->builtInSettings().getWebActionIsOpenInBrowser(), true);
    // Index -1 means no item is being edited, so the slot's own Settings ("own") are read.
    slot->m_currentMultiActionItemIndex = -1;
    QCOMPARE(slot->builtInSettings().getTextActionText(), QString("own"));
}

void TestKeySlotSettings::namedAccessorsAnswerAsTheSettings_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QJsonObject>("settings");

    // Every row is compared on all the getters below, so each row also checks that getters for
    // other kinds of action match on keys they do not use.
    QTest::newRow("website") << "com.nevric.orvane.system.website"
                             << QJsonObject{{"openInBrowser", false}, {"path", "https://example.org/"}};
    QTest::newRow("open") << "com.nevric.orvane.system.open"
                          << QJsonObject{{"path", "/usr/bin/editor"}};
    QTest::newRow("text") << "com.nevric.orvane.system.text"
                          << QJsonObject{{"pastedText", "hello"}, {"isSendingEnter", true},
                                         {"useCopyAndPaste", true}};
    QTest::newRow("mouse event")
        << "com.nevric.orvane.mouse.event"
        << QJsonObject{{"mouseEventIndex", 2}, {"mouseButtonIndex", 1}, {"xCoordinate", 30},
                       {"yCoordinate", 40}, {"amountOfWheelMovement", -3}};
    QTest::newRow("soundboard") << "com.nevric.orvane.soundboard.playaudio"
                                << QJsonObject{{"actionType", 2}, {"outputType", "ci_null"},
                                               {"path", "/tmp/bell.wav"}, {"volume", 80}};
    QTest::newRow("vMix shortcut") << "com.nevric.orvane.vmix.shortcut"
                                   << QJsonObject{{"shortcutIdx", 4}};
    QTest::newRow("chat message") << "com.nevric.orvane.youtube.chatmessage"
                                  << QJsonObject{{"chatmessage", "hi all"}};
    QTest::newRow("network udp")
        << "com.nevric.orvane.network.udp"
        << QJsonObject{{"networkIP", "127.0.0.1"}, {"networkPort", "9000"}, {"networkPacket", "0A0B"}};
    QTest::newRow("multimedia") << "com.nevric.orvane.system.multimedia"
                                << QJsonObject{{"actionIdx", 3}};
    QTest::newRow("brightness") << "com.nevric.orvane.device.brightness"
                                << QJsonObject{{"actionIdx", 1}};
    // An empty record checks that the defaults match too.
    QTest::newRow("nothing stored") << "com.nevric.orvane.system.website" << QJsonObject();
}

// Through the key, as the inspector and the key's own actions call them:
// each answers what OVBuiltInActionSettings answers for the same record.
void TestKeySlotSettings::namedAccessorsAnswerAsTheSettings()
{
    QFETCH(QString, uuid);
    QFETCH(QJsonObject, settings);
    auto slot = slotWith(uuid, settings);
    const OVBuiltInActionSettings expected(uuid, settings);

// Expands to one comparison per getter, slot against a settings object built from the same uuid
// and record.
#define SAME_AS_SETTINGS(getter) QCOMPARE(slot->getter(), expected.getter())
    SAME_AS_SETTINGS(getWebActionIsOpenInBrowser);
    SAME_AS_SETTINGS(getWebActionUrl);
    SAME_AS_SETTINGS(getOpenActionUrl);
    SAME_AS_SETTINGS(getTextActionText);
    SAME_AS_SETTINGS(getTextActionIsSendingEnter);
    SAME_AS_SETTINGS(getTextActionUseCopyAndPaste);
    SAME_AS_SETTINGS(getMouseEventActionEventIndex);
    SAME_AS_SETTINGS(getMouseEventActionButtonIndex);
    SAME_AS_SETTINGS(getMouseEventActionXCoordinate);
    SAME_AS_SETTINGS(getMouseEventActionYCoordinate);
    SAME_AS_SETTINGS(getMouseEventActionAmountOfWheelMovement);
    SAME_AS_SETTINGS(getSoundboardActionType);
    SAME_AS_SETTINGS(getSoundboardActionOutputType);
    SAME_AS_SETTINGS(getSoundboardActionFileUrl);
    SAME_AS_SETTINGS(getSoundboardActionVolume);
    SAME_AS_SETTINGS(getvMixShortcutActionIndex);
    SAME_AS_SETTINGS(getYouTubeChatMessage);
    SAME_AS_SETTINGS(getNetworkIPAddress);
    SAME_AS_SETTINGS(getNetworkPort);
    SAME_AS_SETTINGS(getNetworkPacket);
    SAME_AS_SETTINGS(getMultimediaActionIndex);
    SAME_AS_SETTINGS(getDeviceBrightnessActionIndex);
#undef SAME_AS_SETTINGS
}

void TestKeySlotSettings::pageIndex_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::addColumn<int>("expected");
    // A missing key gives 1, while a key holding a text or null gives 0; only a JSON number is
    // taken as written, e.g. "3" as text yields 0, not 3.
    QTest::newRow("absent") << QJsonObject() << 1;
    QTest::newRow("a number") << QJsonObject{{"PageIndex", 3}} << 3;
    QTest::newRow("a text") << QJsonObject{{"PageIndex", "3"}} << 0;
    QTest::newRow("null") << QJsonObject{{"PageIndex", QJsonValue()}} << 0;
}

void TestKeySlotSettings::pageIndex()
{
    QFETCH(QJsonObject, settings);
    QFETCH(int, expected);
    auto slot = slotWith(kPageGoto, settings);
    QCOMPARE(slot->getPageIndex(), expected);
}

void TestKeySlotSettings::setPageIndexWritesTheSlotsOwnSettings()
{
    // The action keeps an unrelated key and one item, so the test can show what setPageIndex()
    // changes and what it leaves.
    ActionData action = actionWith(kPageGoto, {{"Other", "stays"}});
    action.Actions = QJsonArray{QJsonObject{{"UUID", "x"}, {"Settings", QJsonObject{{"a", 1}}}}};
    auto slot = m_setup.placedSlot();
    slot->setActionData(action);
    // Even with item 0 being edited, the page index below goes into the slot's own Settings.
    slot->m_currentMultiActionItemIndex = 0;

    slot->setPageIndex(5);

    // The record stored for the page shows the write was saved, merged with "Other" rather than
    // replacing it.
    const QJsonObject saved = savedAction(m_setup.page);
    QCOMPARE(saved.value("Settings").toObject(),
             (QJsonObject{{"Other", "stays"}, {"PageIndex", 5}}));
    // The edited item's Settings stay exactly as they were.
    QCOMPARE(slot->getMultiActionItemSettingsData(0), (QJsonObject{{"a", 1}}));
    QCOMPARE(slot->getPageIndex(), 5);
}

void TestKeySlotSettings::youTubeViewersCount_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("shown");
    // For the viewers action an empty count is shown as "0"; for any other uuid, including an
    // empty one, nothing is shown, whatever the count.
    QTest::newRow("empty count") << kYouTubeViewers << "" << "0";
    QTest::newRow("a count") << kYouTubeViewers << "1234" << "1234";
    QTest::newRow("another key") << "com.nevric.orvane.youtube.chatmessage" << "" << "";
    QTest::newRow("an empty key") << "" << "12" << "";
}

void TestKeySlotSettings::youTubeViewersCount()
{
    QFETCH(QString, uuid);
    QFETCH(QString, count);
    QFETCH(QString, shown);
    auto slot = slotWith(uuid, QJsonObject());
    // Counts how often the slot asks for its picture to be redrawn.
    QSignalSpy refreshed(slot.get(), &OVActionCanvasLabel::tryToUpdateChoosingLabelPixmap);

    slot->setYouTubeViewersCounts(count);

    QCOMPARE(slot->getTmpDisplayString(), shown);
    // Exactly one redraw when a count is shown, none when the display string stays empty.
    QCOMPARE(refreshed.count(), shown.isEmpty() ? 0 : 1);
}

void TestKeySlotSettings::fileInformation()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The canonical folder is used so expected paths compare equal to resolved ones, even when the
    // temporary path runs through a link.
    const QString folder = QDir(dir.path()).canonicalPath();
    QVERIFY(makeFile(folder + "/notes.txt"));
    QVERIFY(TestSupport::writeBytes(folder + "/bin/tool.sh", "#!/bin/sh\n", true));
    // The link sits beside the file and points into "bin", so its target has a different name and
    // folder.
    QVERIFY(QFile::link(folder + "/bin/tool.sh", folder + "/tool-link"));
    QVERIFY(QDir().mkpath(folder + "/docs.d"));

    // A plain document keeps the given path, even one that is not canonical.
    const QString document = folder + "/./notes.txt";
    FileInformation info = OVActionCanvasLabel::getFileInformation(document);
    // For the plain document every path field equals the path as given, "/./" included.
    QCOMPARE(info.baseName, QString("notes"));
    QCOMPARE(info.fileName, QString("notes.txt"));
    QCOMPARE(info.filePath, document);
    QCOMPARE(info.originalFilePath, document);
    QCOMPARE(info.canonicalFilePath, document);
    QCOMPARE(QDir(info.path).canonicalPath(), folder);
    QVERIFY(info.icon.isNull());

    // A link names its target.
    info = OVActionCanvasLabel::getFileInformation(folder + "/tool-link");
    // The base name comes from the link, while the file name and canonical path come from the
    // target.
    QCOMPARE(info.baseName, QString("tool-link"));
    QCOMPARE(info.fileName, QString("tool.sh"));
    QCOMPARE(info.originalFilePath, folder + "/tool-link");
    QCOMPARE(info.canonicalFilePath, folder + "/bin/tool.sh");

    // A program reached by a roundabout path gets its canonical one.
    info = OVActionCanvasLabel::getFileInformation(folder + "/bin/../bin/tool.sh");
    // The canonical path is resolved, while filePath keeps the given "/../" form.
    QCOMPARE(info.canonicalFilePath, folder + "/bin/tool.sh");
    QCOMPARE(info.filePath, folder + "/bin/../bin/tool.sh");

    // A folder is no program, whatever its permission bits.
    info = OVActionCanvasLabel::getFileInformation(folder + "/./docs.d");
    // For a folder the canonical path stays as given, and it gets no icon.
    QCOMPARE(info.canonicalFilePath, folder + "/./docs.d");
    QVERIFY(info.icon.isNull());

    // A path that does not exist still yields its file name, with the given path as its canonical
    // path.
    info = OVActionCanvasLabel::getFileInformation(folder + "/missing.wav");
    QCOMPARE(info.fileName, QString("missing.wav"));
    QCOMPARE(info.canonicalFilePath, folder + "/missing.wav");
}

void TestKeySlotSettings::oldCustomImagesFolder()
{
    auto slot = slotWith("com.example.action", QJsonObject());
    const QString page = m_setup.page.page.profilePath;
    // The old folder is the page's profile path, then the slot's position, then "CustomImages",
    // with native separators; an empty name leaves the trailing separator.
    QCOMPARE(slot->getOldCustomImagesAbsolutePath(QString()),
             QDir::toNativeSeparators(page + "/" + kPosition + "/CustomImages/"));
    QCOMPARE(slot->getOldCustomImagesAbsolutePath("state0.png"),
             QDir::toNativeSeparators(page + "/" + kPosition + "/CustomImages/state0.png"));
}

void TestKeySlotSettings::removeCustomImages()
{
    const QString page = m_setup.page.page.profilePath;
    // The old per-position folder that removeCustomImages() empties.
    const QString legacy = page + "/" + kPosition + "/CustomImages";
    QTemporaryDir outside;
    QTemporaryDir plugin;
    QVERIFY(outside.isValid() && plugin.isValid());
    // Plain files in the old folder, hidden one included, are expected to be removed.
    for (const char *name : {"state0.png", "state1.jpg", ".hidden"})
        QVERIFY(makeFile(legacy + "/" + QString::fromLatin1(name)));
    // A file in a subfolder and a link into another folder are expected to stay, and so is the
    // file the link points at.
    QVERIFY(makeFile(legacy + "/sub/kept.png"));
    QVERIFY(makeFile(outside.path() + "/target.png"));
    QVERIFY(QFile::link(outside.path() + "/target.png", legacy + "/linked.png"));
    // Of the two files in the page's Images folder, only the one a state names directly is
    // expected to go.
    QVERIFY(makeFile(page + "/Images/custom.png"));
    QVERIFY(makeFile(page + "/Images/another-key.png"));
    QVERIFY(makeFile(plugin.path() + "/icons/plugin.png"));

    ActionData action = pluginAction("com.example.action", "action-id");
    // The states name, in order, a page image, a plugin image, inline data, a path leading out of
    // the slot's name, and nothing.
    action.States = QJsonArray{QJsonObject{{"Image", "custom.png"}},
                               QJsonObject{{"Image", "icons/plugin.png"}},
                               QJsonObject{{"Image", "data:image/png;base64,AAAA"}},
                               QJsonObject{{"Image", "../Images/another-key.png"}},
                               QJsonObject{{"Image", ""}}};
    auto slot = m_setup.placedSlot();
    slot->setActionData(action);
    // The plugin folder is set so the state naming "icons/plugin.png" refers to a file there,
    // which must survive.
    slot->setPluginFilePath(plugin.path());

    slot->removeCustomImages();

    // Only the folder's entries go; the folder itself is kept.
    QVERIFY(QDir(legacy).exists());
    // The entry list shows exactly what survives: the link and the subfolder.
    QCOMPARE(QDir(legacy).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"linked.png", "sub"}));
    QVERIFY(QFile::exists(legacy + "/sub/kept.png"));
    QVERIFY(QFile::exists(outside.path() + "/target.png"));
    QVERIFY(!QFile::exists(page + "/Images/custom.png"));
    QVERIFY(QFile::exists(page + "/Images/another-key.png"));
    QVERIFY(QFile::exists(plugin.path() + "/icons/plugin.png"));
    // The action itself is untouched.
    QCOMPARE(slot->getActionData().States, action.States);
}

void TestKeySlotSettings::removeCustomImagesWithoutFolders()
{
    auto slot = slotWith("com.example.action", QJsonObject());
    // With no folders on disk, removal must not create the position folder.
    slot->removeCustomImages();
    const QString page = m_setup.page.page.profilePath;
    QVERIFY(!QDir(page + "/" + kPosition).exists());

    // A slot with no parents has no page; removal only needs to return.
    OVActionCanvasLabel detached(nullptr, nullptr);
    detached.setActionData(pluginAction("com.example.action", "action-id"));
    detached.removeCustomImages();
}

QTEST_MAIN(TestKeySlotSettings)
#include "tst_keyslotsettings.moc"
