// Key images as a key slot makes them, against real pages, real plugin
// folders and the DejaVu font: sizes per model, the device and pressed
// records, budgets, pictures read again, display texts, item icons and the
// preview; the composer alone, with no slot, gives the slot's pixels, and
// the slot's picture operations answer as the composer's.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovkeyimagecomposer.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/plugins/ovpluginmanager.h"
#include "OVCommon/src/utilities.h"
#include "composefixture.h"
#include "testsupport.h"

using namespace ComposeFixture;
using namespace KeySlotFixture;

namespace {


// Detailed content: what a photo-like key costs to encode.
QImage noise(int w, int h)
{
    // Fixed seed, so every run encodes the same photo-like noise.
    QImage image(w, h, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits of the wrapped 32-bit seed become the pixel's RGB.
            image.setPixel(x, y, seed >> 8);
        }
    }
    return image;
}

} // namespace

// Slots come from slotOn, each on a device of its own; the plugin folder is installed once for all
// tests, and the devices live in m_devices until cleanup.
class TestKeySlotComposition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void imageSizePerModel_data();
    void imageSizePerModel();
    void pressedRecordIsShrunkOnBlack();
    void recordsStayWithinTheKeyBudget();
    void secondaryScreenRecordKind_data();
    void secondaryScreenRecordKind();
    void replacedPictureIsReadAgain();
    void undecodableDataUriGivesNoData();
    void displayTextShowsOnlyWhenAllowed_data();
    void displayTextShowsOnlyWhenAllowed();
    void multiActionItemIconsAreRounded_data();
    void multiActionItemIconsAreRounded();
    void previewIsRounded_data();
    void previewIsRounded();
    void previewRoundingIsThePaintersClip_data();
    void previewRoundingIsThePaintersClip();
    void composerAloneComposesAsTheSlot_data();
    void composerAloneComposesAsTheSlot();
    void pictureOperationsAnswerAsTheComposer_data();
    void pictureOperationsAnswerAsTheComposer();

private:
    // Builds a slot for one model, kind and location on a new device held by m_devices, shows the
    // fixture's page on it and sets the action.
    std::unique_ptr<OVActionCanvasLabel> slotOn(const QString &model, const QString &kind,
                                                int location, const ActionData &action);
    // A key of kModel at kLocation showing the page, for the composer alone.
    OVKeyImageComposer::Key keyOnPage(const QString &uuid) const;
    // The reference image, composed without any slot, that the slots' titled keys are compared
    // against.
    QImage titled(const QString &uuid, const QString &title, bool shown = true);
    // Holds the installed plugin for the whole run.
    QTemporaryDir m_dir;
    QString m_pluginFolder;
    Setup m_setup;
    // Each slot's device; slots only keep a pointer, so the devices are owned here and cleared in
    // cleanup.
    std::vector<std::unique_ptr<OVDevice>> m_devices;
};

void TestKeySlotComposition::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    QVERIFY(m_dir.isValid());
    // The installed plugin's folder; empty means the install failed.
    m_pluginFolder = installPlugin(m_dir.path());
    QVERIFY(!m_pluginFolder.isEmpty());
}

void TestKeySlotComposition::cleanupTestCase()
{
    // Releases the plugin manager once every test has run.
    OVPluginManager::release();
}

void TestKeySlotComposition::init()
{
    QVERIFY(m_setup.begin());
}

void TestKeySlotComposition::cleanup()
{
    // The devices are dropped before the setup ends.
    m_devices.clear();
    m_setup.end();
}

std::unique_ptr<OVActionCanvasLabel>
TestKeySlotComposition::slotOn(const QString &model, const QString &kind, int location,
                                const ActionData &action)
{
    m_devices.push_back(std::make_unique<OVDevice>(nullptr, nullptr));
    // The model string given to the device is what later decides sizes and record kinds.
    m_devices.back()->setCurrentDeviceUUID(model);
    auto slot = std::make_unique<OVActionCanvasLabel>(m_devices.back().get(), nullptr);
    // Controller and location are set before the page and the action arrive, so the slot already
    // knows its kind and place when it composes.
    slot->setController(kind);
    slot->setLocation(location);
    showPage(*slot, m_setup.page);
    slot->setActionData(action);
    return slot;
}

void TestKeySlotComposition::imageSizePerModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("location");
    QTest::addColumn<bool>("pluginImage");
    QTest::addColumn<QSize>("expected");
    // The Hesk-YV2 location at coordinates (3, 0), used by the large-knob rows.
    const int largeKnob = Utilities::getLocationByCoordinates("Hesk-YV2", 3, 0);
    QTest::newRow("Q51V2 key") << "Orvane[Q51V2]" << "Keypad" << 1 << false << QSize(100, 100);
    QTest::newRow("YV4 knob") << "Hesk-YV4" << "Knob" << 1 << false << QSize(176, 112);
    QTest::newRow("YV2 large knob") << "Hesk-YV2" << "Knob" << largeKnob << false
                                    << QSize(140, 140);
    QTest::newRow("YV2 large knob, plugin image")
        << "Hesk-YV2" << "Knob" << largeKnob << true << QSize(60, 60);
    // A model the code does not know falls back to 96 x 96.
    QTest::newRow("unknown model") << "NoSuchModel" << "Keypad" << 1 << false << QSize(96, 96);
}

void TestKeySlotComposition::imageSizePerModel()
{
    QFETCH(QString, model);
    QFETCH(QString, kind);
    QFETCH(int, location);
    QFETCH(bool, pluginImage);
    QFETCH(QSize, expected);
    auto slot = slotOn(model, kind, location,
                       actionOf(kPlain, titledState(dataUri(solid(50, 30, Qt::blue)), "")));
    // The widget is resized to a size no row expects, so the key size must come from the model and
    // location, not from the widget.
    slot->resize(300, 200); // the widget size never decides
    if (pluginImage) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        solid(33, 33, Qt::red).save(&buffer, "PNG");
        // A 33 x 33 plugin-set image; on the large knob it gives a 60 x 60 key instead of 140 x
        // 140.
        slot->setTmpDisplayImageData(png);
    }
    QCOMPARE(slot->getThisImage(true).size(), expected);
    const ImageStruct record = slot->getThisImageDataStruct();
    // The device record is a key image for the same location, with flag 0 and data that decodes as
    // JPEG.
    QCOMPARE(record.type, int(ImageStruct::KeyImage));
    QCOMPARE(record.location, location);
    QCOMPARE(record.flag, qint64(0));
    QVERIFY(!QImage::fromData(record.data, "JPG").isNull());
}

void TestKeySlotComposition::pressedRecordIsShrunkOnBlack()
{
    auto slot = slotOn("Hesk-YV2", "Keypad", 1,
                       actionOf(kPlain, titledState(dataUri(solid(60, 60, Qt::white)), "")));
    QSignalSpy log(slot.get(), &OVActionCanvasLabel::sigPrintLog);
    // The pressed record writes one log line naming its size.
    const ImageStruct record = slot->getThisScaledImageDataStruct();
    QCOMPARE(log.count(), 1);
    QCOMPARE(log.at(0).at(0).toString(), QString("Send this image to device, image size(60, 60)"));
    const QImage pressed = QImage::fromData(record.data, "JPG");
    QCOMPARE(pressed.size(), QSize(60, 60));
    // 48 x 48 white at (6, 6): black border of 6 pixels on every side.
    for (const QPoint &p : {QPoint(2, 2), QPoint(57, 30), QPoint(30, 57), QPoint(3, 30)})
        QVERIFY2(near(pressed.pixelColor(p), Qt::black, 40), qPrintable(QString::number(p.x())));
    // Inside the shrunk square the pixels stay white, within a JPEG tolerance of 40.
    for (const QPoint &p : {QPoint(9, 9), QPoint(50, 50), QPoint(30, 30)})
        QVERIFY(near(pressed.pixelColor(p), Qt::white, 40));
}

void TestKeySlotComposition::recordsStayWithinTheKeyBudget()
{
    // Noise with a two-line title, close to the worst case; both the key record and the pressed
    // record must fit within 9000 bytes.
    auto slot = slotOn("Orvane[Q51V2]", "Keypad", 1,
                       actionOf(kPlain, titledState(dataUri(noise(100, 100)), "Two\nLines")));
    const ImageStruct record = slot->getThisImageDataStruct();
    QVERIFY(!record.data.isEmpty());
    QVERIFY2(record.data.size() <= 9000, qPrintable(QString::number(record.data.size())));
    QVERIFY(slot->getThisScaledImageDataStruct().data.size() <= 9000);
}

void TestKeySlotComposition::secondaryScreenRecordKind_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kind");
    // For KEBA and ZP6IN2 a secondary screen gives a region record; for another model it gives a
    // plain key record.
    QTest::newRow("KEBA") << "KEBA" << int(ImageStruct::RegionImage);
    QTest::newRow("ZP6IN2") << "ZP6IN2" << int(ImageStruct::RegionImage);
    QTest::newRow("other model") << "Hesk-YV4" << int(ImageStruct::KeyImage);
}

void TestKeySlotComposition::secondaryScreenRecordKind()
{
    QFETCH(QString, model);
    QFETCH(int, kind);
    auto slot = slotOn(model, "SecondaryScreen", 2,
                       actionOf(kPlain, titledState(dataUri(solid(40, 40, Qt::gray)), "")));
    const QRect region(10, 20, 100, 50);
    // The region's rect is kept in the record only when the record is a region image; otherwise
    // the rect is empty.
    slot->setTmpBackgroundImageRect(region);
    const ImageStruct record = slot->getThisImageDataStruct();
    QCOMPARE(record.type, kind);
    QCOMPARE(record.rect, kind == ImageStruct::RegionImage ? region : QRect());
}

void TestKeySlotComposition::replacedPictureIsReadAgain()
{
    // The picture lives in the plugin's own Images folder and the state names it by a relative
    // path.
    const QString file = m_pluginFolder + "/Images/swap.png";
    QVERIFY(solid(72, 72, QColor(0, 128, 0)).save(file));
    auto slot = slotOn(kModel, "Keypad", kLocation,
                       actionOf(kRemovable, titledState("Images/swap.png", "")));
    const auto centre = [&] {
        const QImage image = slot->getThisImage(true);
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    QVERIFY(near(centre(), QColor(0, 128, 0), 4));
    // Reading twice gives the same green, so a second read does not change the result.
    QVERIFY(near(centre(), QColor(0, 128, 0), 4));

    QVERIFY(QFile::remove(file));
    // Replaced with a picture of other size and colour; the next key must show the new red, so the
    // file is read again.
    QVERIFY(solid(60, 60, QColor(200, 0, 0)).save(file));
    QVERIFY(near(centre(), QColor(200, 0, 0), 4));
}

void TestKeySlotComposition::undecodableDataUriGivesNoData()
{
    auto slot = slotOn(kModel, "Keypad", kLocation,
                       actionOf(kPlain, titledState("data:image/png;base64,bm90IGFuIGltYWdl", "")));
    QSignalSpy log(slot.get(), &OVActionCanvasLabel::sigPrintLog);
    // An undecodable picture gives a null image, empty records and a log line with size (0, 0).
    QVERIFY(slot->getThisImage(true).isNull());
    QVERIFY(slot->getThisImageDataStruct().data.isEmpty());
    QVERIFY(slot->getThisScaledImageDataStruct().data.isEmpty());
    QCOMPARE(log.at(0).at(0).toString(), QString("Send this image to device, image size(0, 0)"));
    // A plugin-set image that does not decode does not fall back either.
    slot->setActionData(actionOf(kPlain, titledState(dataUri(solid(8, 8, Qt::red)), "")));
    // A plugin-set image that does not decode gives a null image even though the state's own
    // picture is valid.
    slot->setTmpDisplayImageData("broken");
    QVERIFY(slot->getThisImage(true).isNull());
}

void TestKeySlotComposition::displayTextShowsOnlyWhenAllowed_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("expected");
    // The plugin-set text shows only while the title is empty and the target is 0 or 1; target 2
    // or a negative target hides it, and a title of the key's own wins.
    QTest::newRow("empty title, target 0") << "" << 0 << "Live";
    QTest::newRow("empty title, target 1") << "" << 1 << "Live";
    QTest::newRow("target 2 hides") << "" << 2 << "";
    QTest::newRow("negative target hides") << "" << -1 << "";
    QTest::newRow("own title wins") << "Own" << 0 << "Own";
}

void TestKeySlotComposition::displayTextShowsOnlyWhenAllowed()
{
    QFETCH(QString, title);
    QFETCH(int, target);
    QFETCH(QString, expected);
    auto slot = slotOn(kModel, "Keypad", kLocation,
                       actionOf(kPlain, titledState(dataUri(solid(96, 96, Qt::gray)), title)));
    slot->setTmpDisplayString("Live");
    slot->setTarget(target);
    // Compared pixel for pixel with a composition made without a slot; an expected empty text
    // means an untitled key.
    QCOMPARE(slot->getThisImage(true), titled(kPlain, expected));
}

void TestKeySlotComposition::multiActionItemIconsAreRounded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("offered");
    QTest::newRow("key 112") << "Keypad" << 112 << true;
    QTest::newRow("key 60") << "Keypad" << 60 << true;
    QTest::newRow("knob") << "Knob" << 60 << true;
    QTest::newRow("not offered for the model") << "Keypad" << 60 << false;
}

void TestKeySlotComposition::multiActionItemIconsAreRounded()
{
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(bool, offered);
    // A plugin that is not private shows only where the store offers it.
    const QJsonObject cache{
        {"Plugins", QJsonObject{{"compose.ovPlugin",
                                 QJsonObject{{"Devices", QJsonArray{offered ? kModel : "Other"}}}}}}};
    QVERIFY(TestSupport::writeBytes(Utilities::getOrvaneStoreCachePath() + "/StoreCache.json",
                                    QJsonDocument(cache).toJson()));
    // A multi-action routine with a single item, the removable plugin's action, whose state names
    // no image.
    ActionData action = actionOf("com.nevric.orvane.multiactions.routine", titledState("", ""));
    action.Actions = QJsonArray{QJsonObject{{"UUID", kRemovable},
                                            {"States", QJsonArray{QJsonObject{{"Image", ""}}}}}};
    auto slot = slotOn(kModel, kind, kLocation, action);
    slot->resize(width, width);
    // Index 1 lies past the only item, so its pixmap is null.
    QVERIFY(slot->getMultiActionItemPixmap(1).isNull());
    // The current item index is set directly so item 0 is the one asked for.
    slot->m_currentMultiActionItemIndex = 0;
    const QImage icon = slot->getMultiActionItemPixmap(0).toImage();
    QCOMPARE(icon.size(), QSize(width, width));
    // The top-left corner is transparent in every row, rounded or round.
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
    if (!offered) {
        // The question mark's dot, white on transparent.
        QVERIFY(near(icon.pixelColor(width / 2, width * 196 / 256), Qt::white, 8));
        return;
    }
    // When offered, the centre shows the plugin's icon in this exact green.
    QCOMPARE(icon.pixelColor(width / 2, width / 2), QColor(0, 128, 0));
    // (w/10, w/10) lies inside a corner of radius 2w/9 but outside a circle.
    const int probe = width / 10;
    QCOMPARE(icon.pixelColor(probe, probe).alpha() > 0, kind != "Knob");
}

void TestKeySlotComposition::previewIsRounded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("key") << "Keypad";
    QTest::newRow("knob") << "Knob";
}

// The on-screen preview: a key has rounded corners of 2w/9, a knob is round.
void TestKeySlotComposition::previewIsRounded()
{
    QFETCH(QString, kind);
    auto slot = slotOn(kModel, kind, kLocation,
                       actionOf(kPlain, titledState(dataUri(solid(96, 96, Qt::green)), "")));
    // updateThisPixmap builds the on-screen preview read below.
    slot->updateThisPixmap();
    const QImage preview = slot->pixmap().toImage();
    QVERIFY(!preview.isNull());
    const int w = preview.width();
    QCOMPARE(preview.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(preview.pixelColor(w / 2, w / 2).alpha(), 255);
    const int probe = w / 10;
    // A key keeps the probe pixel, a knob's circle leaves it transparent.
    QCOMPARE(preview.pixelColor(probe, probe).alpha() > 0, kind != "Knob");
}

void TestKeySlotComposition::previewRoundingIsThePaintersClip_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("format");
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32,
                                      QImage::Format_ARGB32_Premultiplied};
    // Three widths times two kinds times three formats give 18 rows; the odd width 57 checks the
    // rounding of integer radii.
    for (const int width : {100, 72, 57})
        for (const char *kind : {"Keypad", "Knob"})
            for (const QImage::Format format : formats)
                QTest::addRow("%d %s format %d", width, kind, int(format))
                    << width << QString(kind) << int(format);
}

// The preview's corners are the picture drawn through the painter's
// antialiased clip of a rounded rectangle, to the last bit.
void TestKeySlotComposition::previewRoundingIsThePaintersClip()
{
    QFETCH(int, width);
    QFETCH(QString, kind);
    QFETCH(int, format);
    QImage picture(width, width, QImage::Format_ARGB32);
    quint32 seed = 7;
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Every third column is opaque; all the others have alpha 0 but random colour bits, to
            // catch differences in how transparent pixels are handled.
            picture.setPixel(x, y, seed | (x % 3 == 0 ? 0xff000000u : 0u));
        }
    picture = picture.convertToFormat(QImage::Format(format));

    // Integer division: for width 57 a key's radius is 12 and a knob's 28, making a circle.
    const int radius = kind == "Knob" ? width / 2 : 2 * width / 9;
    QPixmap expected(picture.size());
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // AbsoluteSize makes the radius a pixel count, not a percentage of the rectangle.
    clip.addRoundedRect(QRectF(expected.rect()), radius, radius, Qt::AbsoluteSize);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, QPixmap::fromImage(picture));
    painter.end();

    const QImage got = OVKeyImageComposer::previewPixmap(picture, kind).toImage();
    // Both sides are compared in premultiplied form, so the colour bits of fully transparent
    // pixels do not count.
    QCOMPARE(got.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             expected.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TestKeySlotComposition::composerAloneComposesAsTheSlot_data()
{
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("corrected"); // the slot corrects its record
    const QString grey = dataUri(solid(96, 96, Qt::gray));
    QTest::newRow("picture and title") << kPlain << grey << 1 << false;
    // State index 5 lies beyond the two states; the renamed picture's row names a file that is not
    // there; in both rows the slot corrects its record.
    QTest::newRow("stale state index") << kPlain << grey << 5 << true;
    QTest::newRow("picture the plugin renamed") << kRemovable << "Images/gone" << 0 << true;
}

// The same pixels as the slot; alone, the composer changes and saves
// nothing, while the slot takes (and saves) the corrections.
void TestKeySlotComposition::composerAloneComposesAsTheSlot()
{
    QFETCH(QString, uuid);
    QFETCH(QString, image);
    QFETCH(int, state);
    QFETCH(bool, corrected);
    ActionData action = actionOf(uuid, titledState(image, "Two\nLines"));
    action.State = state;
    // A copy of the states, to prove the composer leaves the action untouched.
    const QJsonArray states = action.States;

    // Composed with no slot, from the action and a key at the slot's model, location and page.
    const QImage alone = OVKeyImageComposer(action, keyOnPage(uuid)).keyImage(true);

    QVERIFY(!alone.isNull());
    QCOMPARE(action.State, state);
    QCOMPARE(action.States, states);
    // Composing alone saves nothing to the page.
    QVERIFY(savedAction(m_setup.page).isEmpty());
    auto slot = slotOn(kModel, "Keypad", kLocation, action);
    QCOMPARE(slot->getThisImage(true), alone);
    // The slot's state or states differ from the given ones exactly when the row expects a
    // correction.
    QCOMPARE(slot->getState() != state || slot->getStates() != states, corrected);
}

void TestKeySlotComposition::pictureOperationsAnswerAsTheComposer_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("titleScale");
    QTest::newRow("icon key") << QString(kModel) << "Keypad" << kLocation << 1;
    // The large knob draws its titles at twice the font size; the icon key at the size given.
    QTest::newRow("large knob") << "Hesk-YV2" << "Knob"
                                << Utilities::getLocationByCoordinates("Hesk-YV2", 3, 0) << 2;
}

// Through the slot, as the device view and the inspector call them: each
// gives what OVKeyImageComposer gives for a key at the same place.
void TestKeySlotComposition::pictureOperationsAnswerAsTheComposer()
{
    QFETCH(QString, model);
    QFETCH(QString, kind);
    QFETCH(int, location);
    QFETCH(int, titleScale);
    const ActionData action =
        actionOf(kPlain, titledState(dataUri(solid(96, 96, Qt::gray)), "Two\nLines"));
    auto slot = slotOn(model, kind, location, action);
    // The composer's key is placed where the slot is: same model, kind and location.
    OVKeyImageComposer::Key key = keyOnPage(kPlain);
    key.deviceModel = model;
    key.controller = kind;
    key.location = location;
    OVKeyImageComposer composer(action, key);

    const QImage picture = solid(50, 40, Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    QVERIFY(!composer.displayImage(png).isNull());
    QCOMPARE(slot->getTmpDisplayImage(png), composer.displayImage(png));
    QCOMPARE(slot->getTmpDisplayImage(picture), composer.displayImage(picture));
    QCOMPARE(slot->getTmpDisplayPixmap(png).toImage(), composer.displayPixmap(png).toImage());
    // Bytes that are no picture give a null display image.
    QVERIFY(slot->getTmpDisplayImage(QByteArray("not a picture")).isNull());
    QCOMPARE(slot->getPluginRemovedPixmap().toImage(), composer.pluginRemovedPixmap().toImage());
    // Indices -1 to 3 take in values past both ends of the picture lists.
    for (int index = -1; index <= 3; ++index) {
        QCOMPARE(slot->getMultimediaActionImage(index),
                 OVKeyImageComposer::multimediaPicture(index, kind));
        QCOMPARE(OVActionCanvasLabel::getDeviceBrightnessActionImage(index),
                 OVKeyImageComposer::deviceBrightnessPicture(index));
    }

    QImage drawn = picture;
    QImage expected = picture;
    slot->drawTextToImage(drawn, true);
    composer.drawTitle(expected, true);
    // The title must actually change the picture, so the equal result is not two untouched copies.
    QVERIFY(drawn != picture);
    QCOMPARE(drawn, expected);
    QPixmap drawnPixmap = QPixmap::fromImage(picture);
    QPixmap expectedPixmap = QPixmap::fromImage(picture);
    slot->drawTextToPixmap(drawnPixmap, true);
    composer.drawTitle(expectedPixmap, true);
    QCOMPARE(drawnPixmap.toImage(), expectedPixmap.toImage());

    // The large knob's title path is the plain key's with the font doubled.
    const QRect rect(0, 0, 96, 96);
    QFont font("DejaVu Sans");
    font.setPointSize(12);
    // The slot's title path equals the composer's for the same font.
    const QPainterPath path = slot->addPathText(rect, font, "Two\nLines", "middle");
    QCOMPARE(path, composer.titlePath(rect, font, "Two\nLines", "middle"));
    QFont scaled = font;
    scaled.setPointSize(font.pointSize() * titleScale);
    // For the large knob, the slot's path at the given font equals a plain key's path at double
    // the font; for the icon key the scale of 1 makes both fonts equal.
    QCOMPARE(path, OVKeyImageComposer(action, keyOnPage(kPlain))
                       .titlePath(rect, scaled, "Two\nLines", "middle"));

    QPixmap rounded = QPixmap::fromImage(picture);
    QPixmap roundedExpected = rounded;
    // The same arguments on both, so the slot's rounding must equal the composer's rounding pixel
    // for pixel.
    OVActionCanvasLabel::addRoundedCorners(rounded, 10, 6);
    OVKeyImageComposer::addRoundedCorners(roundedExpected, 10, 6);
    QCOMPARE(rounded.toImage(), roundedExpected.toImage());
    // The rounding must change the picture, so the comparison above is not between two untouched
    // copies.
    QVERIFY(rounded.toImage() != picture.convertToFormat(rounded.toImage().format()));
}

OVKeyImageComposer::Key TestKeySlotComposition::keyOnPage(const QString &uuid) const
{
    OVKeyImageComposer::Key key;
    key.deviceModel = kModel;
    key.location = kLocation;
    key.pagePath = m_setup.page.page.profilePath;
    key.mainProfileName = m_setup.page.main.profileName;
    key.mainProfilePath = m_setup.page.main.profilePath;
    // The plugin folder is looked up by the action's UUID through the plugin manager.
    key.pluginFolder = OVPluginManager::instance()->findPluginPathByUUID(uuid);
    return key;
}

// Composed without a slot: the slots' titles must match it pixel for pixel.
QImage TestKeySlotComposition::titled(const QString &uuid, const QString &title, bool shown)
{
    // A grey 96 x 96 picture as in displayTextShowsOnlyWhenAllowed, with the given title and its
    // shown flag.
    ActionData action = actionOf(uuid, titledState(dataUri(solid(96, 96, Qt::gray)), title, shown));
    action.Settings.insert("PageIndex", 3);
    return OVKeyImageComposer(action, keyOnPage(uuid)).keyImage(true);
}

QTEST_MAIN(TestKeySlotComposition)
#include "tst_keyslotcomposition.moc"
