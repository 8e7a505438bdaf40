// Sending a key image: through the real device link to a headless virtual
// keypad (its command log and the bytes it holds), the mirror copy, and
// what a closed device, a disabled send or a cleared key do.
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QMovie>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <memory>

#include "gifwriter.h"
#include "keypadcontrol.h"
#include "keyslotfixture.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovkeyimagecache.h"
#include "keyslot/ovstateimagepath.h"
#include "ovlibrary/device/ovdevice.h"
#include "OVCommon/src/utilities.h"
#include "testsupport.h"

using namespace KeySlotFixture;
using KeypadControl::codes;

namespace {

// The GIF's frames as an animated WebP, written by libwebp's img2webp.
bool writeAnimatedWebP(const QString &gifPath, const QString &webpPath)
{
    // Returns false when the img2webp tool or Qt's WebP reader is missing; the caller turns that
    // into a skipped row, not a failure.
    if (QStandardPaths::findExecutable("img2webp").isEmpty()
        || !QImageReader::supportedImageFormats().contains("webp"))
        return false;
    // QMovie decodes the GIF, and each frame is saved beside it as a PNG named after the GIF path
    // plus the frame index, e.g. anim.gif0.png.
    QMovie movie(gifPath);
    // -loop 0 makes the WebP repeat without end, and -lossless keeps each frame's pixels as the
    // GIF had them.
    QStringList arguments{"-loop", "0", "-lossless"};
    for (int frame = 0; frame < movie.frameCount(); ++frame) {
        const QString png = gifPath + QString::number(frame) + ".png";
        // A frame that cannot be reached or saved ends the whole conversion with false.
        if (!movie.jumpToFrame(frame) || !movie.currentImage().save(png))
            return false;
        // Each frame is given a duration of 20 before its PNG file, in the order the frames were
        // read.
        arguments << "-d" << "20" << png;
    }
    arguments << "-o" << webpPath;
    QProcess tool;
    tool.start("img2webp", arguments);
    // Waits at most ten seconds; a timeout and a nonzero exit code both count as failure.
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

// Timeout in milliseconds, used for starting the keypad, opening the device, every command round
// trip and every QTRY wait.
constexpr int kWait = 10000;
// Vendor and product ids the virtual keypad is started with and the device is opened by.
constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
// Serial number the virtual keypad is started with.
const QString kSerial = QStringLiteral("OUTPUT01");
// Each non-empty mirror copy in argument 4 of sigSendImageData starts with this prefix, followed
// by the base64 JPEG; the tests cut it off by its length before decoding.
const QByteArray kMirrorPrefix("data:image/jpg;base64,");

// Encodes the image as PNG in memory and wraps it as a data URI, so a state can carry its picture
// inline with no file on disk.
QString dataUri(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Both states carry the same image and an empty title, so whichever state the slot shows, the key
// is that picture and nothing else.
ActionData actionWithImage(const QString &image)
{
    ActionData action = pluginAction(QStringLiteral("com.example.output.plain"));
    const QJsonObject state{{"Image", image}, {"Title", ""}};
    action.States = QJsonArray{state, state};
    return action;
}

// A flat 40 x 40 red picture, used where only the fact that something is sent matters.
ActionData redAction()
{
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    return actionWithImage(dataUri(red));
}

// A detailed PNG: its key image needs more than the 3000 bytes of a frame.
ActionData detailedAction()
{
    QImage noise(100, 100, QImage::Format_RGB32);
    // Fixed seed, so the noise is the same on every run and the size check below is repeatable.
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            // Linear congruential step; unsigned arithmetic wraps modulo 2^32, so the overflow is
            // well defined.
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits of the seed become the pixel's RGB; Format_RGB32 treats every pixel
            // as opaque.
            noise.setPixel(x, y, seed >> 8);
        }
    }
    return actionWithImage(dataUri(noise));
}

// A picture file in the page's Images folder. BMP: the same size for every
// picture of the same dimensions, so only the content tells two apart.
QString writePagePicture(const Page &page, const QColor &colour,
                         const QString &name = QStringLiteral("key.bmp"))
{
    // mkpath creates the page's Images folder and its parents if they are missing and succeeds
    // when it already exists.
    QDir().mkpath(OVStateImagePath::pageImagesFolder(page.page.profilePath));
    const QString file = OVStateImagePath::pageImageFile(page.page.profilePath, name);
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(colour);
    // An empty string means the save failed; every caller checks for that with isEmpty.
    return picture.save(file, "BMP") ? file : QString();
}

ActionData titledPictureAction()
{
    // State 0 names key.bmp and state 1 names pressed.bmp, both titled "Mail"; writePagePicture
    // places these files in the page's Images folder.
    ActionData action = pluginAction(QStringLiteral("com.example.output.plain"));
    const QJsonObject state{{"Image", "key.bmp"}, {"Title", "Mail"}};
    action.States = QJsonArray{state, QJsonObject{{"Image", "pressed.bmp"}, {"Title", "Mail"}}};
    return action;
}

// The bytes the slot's key takes when composed from nothing.
QByteArray composedAfresh(OVActionCanvasLabel &slot)
{
    // Clearing the shared key image cache first makes the next call compose the key again, so its
    // bytes are the reference a cached answer must equal.
    OVKeyImageCache::instance().clear();
    return slot.getThisImageDataStruct().data;
}

// The quantisation tables of a JPEG: equal tables mean equal quality.
QByteArray quantisationTables(const QByteArray &jpeg)
{
    QByteArray tables;
    // Starts at 2 to step over the two-byte start-of-image marker; every segment begins with 0xff,
    // a marker byte and a two-byte big-endian length. The loop stops at a byte that is not 0xff or
    // when fewer than four bytes remain.
    for (int at = 2; at + 4 <= jpeg.size() && uchar(jpeg.at(at)) == 0xff;) {
        const uchar marker = uchar(jpeg.at(at + 1));
        // The length counts its own two bytes but not the two marker bytes.
        const int length = (uchar(jpeg.at(at + 2)) << 8) | uchar(jpeg.at(at + 3));
        // 0xdb is JPEG's define-quantisation-table marker; its payload after the length is
        // collected, so encodings made at the same quality give equal strings.
        if (marker == 0xdb)
            tables += jpeg.mid(at + 4, length - 2);
        if (marker == 0xda) // the picture data follows
            break;
        // Moves past the marker and the segment, e.g. a table segment of length 67 starting at 20
        // moves the position to 89.
        at += 2 + length;
    }
    return tables;
}

// Turns every copy the spy caught, in order, into JPEG bytes by cutting the prefix and decoding
// the base64; an empty copy from a clear gives empty bytes.
QList<QByteArray> mirroredJpegs(const QSignalSpy &mirror)
{
    QList<QByteArray> jpegs;
    for (const QList<QVariant> &copy : mirror)
        jpegs.append(QByteArray::fromBase64(copy.at(4).toByteArray().mid(kMirrorPrefix.size())));
    return jpegs;
}

} // namespace

// Each test gets a fresh Setup from init; tests that call openKeypad also run a virtual keypad
// session, which cleanup stops after the setup has ended.
class TestKeyImageOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendReachesTheKeypad();
    void secondaryScreenSendsNoFinish();
    void clearReachesTheKeypad();
    void closedDeviceStillMirrors();
    void disabledSendDoesNothing();
    void undecodableImageSendsNothing();
    void animationSendsFramesWithinTheFrameBudget_data();
    void animationSendsFramesWithinTheFrameBudget();
    void animationKeepsItsFirstFramesQuality();
    void animatedNamesThatNeverAnimate_data();
    void animatedNamesThatNeverAnimate();
    void shownAgainResendsTheCachedBytes();
    void changedKeyIsNeverServedFromTheCache_data();
    void changedKeyIsNeverServedFromTheCache();
    void rotationSettingTurnsTheKeysBytes();

private:
    // Starts a keypad of the fixture's model and opens the device on it.
    bool openKeypad();

    // Gives the device, the page and the placed slots; begun in init and ended in cleanup.
    Setup m_setup;
    // The headless keypad session; its control channel answers the command log and "image N"
    // queries.
    KeypadControl::Session m_keypad;
};

void TestKeyImageOutput::initTestCase()
{
    // Every test depends on a private home directory; the message says to run the test through
    // ctest, which provides one.
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
}

void TestKeyImageOutput::init()
{
    QVERIFY(m_setup.begin());
}

void TestKeyImageOutput::cleanup()
{
    // The setup ends before the keypad session stops.
    m_setup.end();
    m_keypad.stop();
}

bool TestKeyImageOutput::openKeypad()
{
    // Both steps must succeed: the keypad of kModel starts with the fixture's ids and serial, then
    // openDevice runs the lambda that opens the HID device by vendor and product id, with an empty
    // serial and -1, -1, under kWait.
    OVDevice *device = m_setup.device.get();
    return m_keypad.start(kModel, kVid, kPid, kSerial, kWait)
        && KeypadControl::Session::openDevice(
            device, kModel, [device] { device->openHidDevice(kVid, kPid, QString(), -1, -1); },
            kWait);
}

void TestKeyImageOutput::sendReachesTheKeypad()
{
    // Opens the real device on a virtual keypad, then follows one send end to end: the mirror
    // copy, the keypad's command log, and the bytes the keypad ends up holding at the key's
    // location.
    QVERIFY(openKeypad());
    auto slot = m_setup.placedSlot();
    slot->setActionData(redAction());
    QSignalSpy mirror(slot.get(), &OVActionCanvasLabel::sigSendImageData);

    slot->sendThisPixmap();

    // The mirror copy is emitted inside sendThisPixmap, so it is counted at once; only what the
    // keypad receives needs a QTRY wait.
    QCOMPARE(mirror.count(), 1);
    const QByteArray uri = mirror.at(0).at(4).toByteArray();
    QVERIFY(uri.startsWith(kMirrorPrefix));
    const QByteArray jpeg = QByteArray::fromBase64(uri.mid(kMirrorPrefix.size()));
    QVERIFY(!QImage::fromData(jpeg, "JPG").isNull());
    // Argument 1 of the signal is the key's location.
    QCOMPARE(mirror.at(0).at(1).toInt(), kLocation);

    const auto log = [&] { return KeypadControl::commandLog(m_keypad.control, kWait); };
    // Device writes arrive asynchronously, so the test first waits for FINISH and then reads the
    // log once more to check the order.
    QTRY_VERIFY_WITH_TIMEOUT(codes(log()).contains("FINISH"), kWait);
    const QStringList lines = log();
    const int image = int(codes(lines).indexOf("KEY_IMAGE"));
    QVERIFY2(image >= 0, qPrintable(lines.join('|')));
    // From the first KEY_IMAGE on, the log holds exactly one image command and then the finish
    // command.
    QCOMPARE(codes(lines).mid(image), (QStringList{"KEY_IMAGE", "FINISH"}));
    // "image N" asks the keypad for the bytes it holds at location N, answered in base64; they
    // must equal the mirrored JPEG byte for byte.
    const QString held = KeypadControl::command(
        m_keypad.control, QStringLiteral("image %1").arg(kLocation), kWait);
    QCOMPARE(QByteArray::fromBase64(held.toLatin1()), jpeg);
}

void TestKeyImageOutput::secondaryScreenSendsNoFinish()
{
    QVERIFY(openKeypad());
    // A secondary-screen region at location 1 and a plain key at the default location, both red.
    auto region = m_setup.placedSlot(1);
    region->setController("SecondaryScreen");
    region->setActionData(redAction());
    auto key = m_setup.placedSlot();
    key->setActionData(redAction());

    region->sendThisPixmap();
    key->sendThisPixmap();

    const auto log = [&] { return codes(KeypadControl::commandLog(m_keypad.control, kWait)); };
    QTRY_VERIFY_WITH_TIMEOUT(log().contains("FINISH"), kWait);
    const QStringList lines = log();
    const int first = int(lines.indexOf("KEY_IMAGE"));
    QVERIFY(first >= 0);
    // Two image commands but only one FINISH, after the key: the region's send adds no FINISH of
    // its own.
    QCOMPARE(lines.mid(first), (QStringList{"KEY_IMAGE", "KEY_IMAGE", "FINISH"}));
}

void TestKeyImageOutput::clearReachesTheKeypad()
{
    QVERIFY(openKeypad());
    auto slot = m_setup.placedSlot();
    slot->setActionData(redAction());
    QSignalSpy mirror(slot.get(), &OVActionCanvasLabel::sigSendImageData);

    // A clear emits one mirror copy with empty data and makes the keypad log CLEAR_KEY.
    slot->clearThisPixmap();

    QCOMPARE(mirror.count(), 1);
    QVERIFY(mirror.at(0).at(4).toByteArray().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(
        codes(KeypadControl::commandLog(m_keypad.control, kWait)).contains("CLEAR_KEY"), kWait);
}

void TestKeyImageOutput::closedDeviceStillMirrors()
{
    // The device is never opened here, yet both the send and the clear still emit their mirror
    // copies: first the image, then the empty copy.
    auto slot = m_setup.placedSlot();
    slot->setActionData(redAction());
    QSignalSpy mirror(slot.get(), &OVActionCanvasLabel::sigSendImageData);

    slot->sendThisPixmap();
    slot->clearThisPixmap();

    QCOMPARE(mirror.count(), 2);
    QVERIFY(mirror.at(0).at(4).toByteArray().startsWith(kMirrorPrefix));
    QVERIFY(mirror.at(1).at(4).toByteArray().isEmpty());
}

void TestKeyImageOutput::disabledSendDoesNothing()
{
    auto slot = m_setup.placedSlot();
    slot->setActionData(redAction());
    // With sending disabled, sendThisPixmap emits neither a mirror copy nor a log message.
    slot->setSendImageState(OVActionCanvasLabel::SendImageDisabled);
    QSignalSpy mirror(slot.get(), &OVActionCanvasLabel::sigSendImageData);
    QSignalSpy log(slot.get(), &OVActionCanvasLabel::sigPrintLog);

    slot->sendThisPixmap();

    QCOMPARE(mirror.count(), 0);
    QCOMPARE(log.count(), 0);
}

void TestKeyImageOutput::undecodableImageSendsNothing()
{
    auto slot = m_setup.placedSlot();
    // A data URI whose payload does not decode as a PNG: nothing is mirrored and the slot's
    // preview pixmap stays null.
    slot->setActionData(actionWithImage("data:image/png;base64,bm90IGFuIGltYWdl"));
    QSignalSpy mirror(slot.get(), &OVActionCanvasLabel::sigSendImageData);

    slot->sendThisPixmap();

    QCOMPARE(mirror.count(), 0);
    QVERIFY(slot->pixmap().isNull());
}

void TestKeyImageOutput::animationSendsFramesWithinTheFrameBudget_data()
{
    // The same animation, once as the written GIF and once as a WebP converted from it.
    QTest::addColumn<QString>("name");
    QTest::newRow("GIF") << "anim.gif";
    QTest::newRow("WebP") << "anim.webp";
}

void TestKeyImageOutput::animationSendsFramesWithinTheFrameBudget()
{
    QFETCH(QString, name);
    const QString images = m_setup.page.page.profilePath + "/Images/";
    // The animation written here must give exactly three distinct frames, as the check on
    // distinct.size() requires.
    QVERIFY(TestSupport::writeBytes(images + "anim.gif", GifWriter::animatedGif(100, 100, 3)));
    // Only the WebP row needs converting; without the tool or the reader the row is skipped.
    if (name.endsWith(".webp") && !writeAnimatedWebP(images + "anim.gif", images + name))
        QSKIP("img2webp or Qt's WebP reader is not installed");
    // The file must already read as a valid animation before the slot is given it.
    QVERIFY(QMovie(images + name).isValid());
    QVERIFY(openKeypad());
    auto slot = m_setup.placedSlot();
    QSignalSpy mirror(slot.get(), &OVActionCanvasLabel::sigSendImageData);

    // Setting an animated image is enough: frames are sent and mirrored on their own, with no call
    // to sendThisPixmap.
    slot->setActionData(actionWithImage(name));
    const QImage preview = slot->pixmap().toImage();
    // Six copies are two loops of three frames; the on-screen preview stays the still captured
    // when the action was set.
    QTRY_VERIFY_WITH_TIMEOUT(mirror.count() >= 6, kWait); // two loops
    QCOMPARE(slot->pixmap().toImage(), preview); // the preview stays still
    QSet<QByteArray> distinct;
    for (const QList<QVariant> &copy : mirror) {
        const QByteArray jpeg =
            QByteArray::fromBase64(copy.at(4).toByteArray().mid(kMirrorPrefix.size()));
        // Each frame's JPEG must fit within the 3000-byte frame budget; the size is printed on
        // failure.
        QVERIFY2(jpeg.size() <= 3000, qPrintable(QString::number(jpeg.size())));
        distinct.insert(jpeg);
    }
    // Exactly three distinct byte strings: each frame encodes to the same bytes on every loop.
    QCOMPARE(distinct.size(), 3);
    // The keypad itself must also have received at least six image commands.
    QTRY_VERIFY_WITH_TIMEOUT(
        codes(KeypadControl::commandLog(m_keypad.control, kWait)).count("KEY_IMAGE") >= 6, kWait);

    // A still picture ends the animation and the frame budget.
    slot->setActionData(detailedAction());
    // A still picture stops the animation: no motion image is kept and no QMovie child remains on
    // the slot.
    QVERIFY(slot->getTmpMotionGraphImage().isNull());
    QVERIFY(slot->findChild<QMovie *>() == nullptr);
    mirror.clear();
    slot->sendThisPixmap();
    QCOMPARE(mirror.count(), 1);
    const int stillSize =
        QByteArray::fromBase64(mirror.first().at(4).toByteArray().mid(kMirrorPrefix.size())).size();
    // The detailed still is larger than 3000 bytes, so the frame budget no longer applies, yet it
    // stays within the 9000-byte key budget.
    QVERIFY2(stillSize > 3000 && stillSize <= 9000, qPrintable(QString::number(stillSize)));
}

// Fine stripes need a low quality for the frame budget, a flat frame would
// fit at 100; the flat frame is sent at the quality the first one found.
void TestKeyImageOutput::animationKeepsItsFirstFramesQuality()
{
    const QString images = m_setup.page.page.profilePath + "/Images/";
    QVERIFY(TestSupport::writeBytes(images + "anim.gif", GifWriter::animatedGif(100, 100, {4, 100})));
    QVERIFY(openKeypad());
    auto slot = m_setup.placedSlot();
    QSignalSpy mirror(slot.get(), &OVActionCanvasLabel::sigSendImageData);

    slot->setActionData(actionWithImage("anim.gif"));
    // Two copies are enough to see both frames of this animation.
    QTRY_VERIFY_WITH_TIMEOUT(mirror.count() >= 2, kWait);
    const QList<QByteArray> jpegs = mirroredJpegs(mirror);
    // The two frames must differ in their bytes, so the quality check compares two real encodings.
    QCOMPARE(QSet<QByteArray>(jpegs.begin(), jpegs.end()).size(), 2);
    const QByteArray first = quantisationTables(jpegs.first());
    // A non-empty result proves the parser found at least one quantisation table segment.
    QVERIFY(!first.isEmpty());
    for (const QByteArray &jpeg : jpegs) {
        QVERIFY2(jpeg.size() <= 3000, qPrintable(QString::number(jpeg.size())));
        // Every frame carries the first frame's tables, so the flat frame is encoded at the
        // striped frame's lower quality, not at a quality of its own.
        QCOMPARE(quantisationTables(jpeg), first);
    }
}

void TestKeyImageOutput::animatedNamesThatNeverAnimate_data()
{
    QTest::addColumn<QString>("image");
    // Both rows name an animated GIF, yet the slot must show each as a still picture with no
    // QMovie.
    QTest::newRow("upper-case ending") << "anim.GIF";
    QTest::newRow("data URI") << QString("data:image/gif;base64,")
            + QString::fromLatin1(GifWriter::animatedGif(8, 8, 2).toBase64());
}

void TestKeyImageOutput::animatedNamesThatNeverAnimate()
{
    QFETCH(QString, image);
    // The file is written for the upper-case row, so that name points at a real animated GIF; the
    // data URI row does not use it.
    QVERIFY(TestSupport::writeBytes(m_setup.page.page.profilePath + "/Images/anim.GIF",
                                    GifWriter::animatedGif(8, 8, 2)));
    auto slot = m_setup.placedSlot();
    slot->setActionData(actionWithImage(image));
    QVERIFY(slot->findChild<QMovie *>() == nullptr);
    QVERIFY(!slot->pixmap().isNull()); // shown still
}

void TestKeyImageOutput::rotationSettingTurnsTheKeysBytes()
{
    QImage halves(100, 100, QImage::Format_RGB32);
    // Left half red, right half blue: the blue columns start at x = 50.
    halves.fill(Qt::red);
    for (int y = 0; y < halves.height(); ++y) {
        for (int x = halves.width() / 2; x < halves.width(); ++x)
            halves.setPixel(x, y, qRgb(0, 0, 255));
    }
    auto slot = m_setup.placedSlot();
    slot->setActionData(actionWithImage(dataUri(halves)));
    // Decodes the slot's current key bytes and samples at x = 10, half way down; the wide
    // thresholds leave room for JPEG error.
    const auto leftIsRed = [&slot] {
        const QImage key = QImage::fromData(slot->getThisImageDataStruct().data, "JPG");
        const QColor left = key.pixelColor(10, key.height() / 2);
        return left.red() > 200 && left.blue() < 60;
    };
    // Precondition: the fixture's model must follow the rotation setting, or the angle would
    // change nothing.
    QVERIFY(Utilities::followsRotationSetting(kModel));

    Utilities::saveRotationAngle(0);
    QVERIFY(leftIsRed());
    Utilities::saveRotationAngle(180);
    // At 180 degrees the left side turns blue; the bytes made for the upright key must not be
    // reused.
    QVERIFY2(!leftIsRed(), "turned half way, not the bytes kept for the upright key");
    Utilities::saveRotationAngle(0);
    // Back at 0 degrees the left side is red again, so each angle gets bytes of its own.
    QVERIFY(leftIsRed());
}

QTEST_MAIN(TestKeyImageOutput)
#include "tst_keyimageoutput.moc"

void TestKeyImageOutput::shownAgainResendsTheCachedBytes()
{
    // This page's key.bmp is dark cyan; the other page gives a key that differs from it.
    QVERIFY(!writePagePicture(m_setup.page, Qt::darkCyan).isEmpty());
    const Page other = makePage();
    QVERIFY(!other.page.profilePath.isEmpty());
    QVERIFY(openKeypad());
    auto slot = m_setup.placedSlot();
    slot->setActionData(titledPictureAction());
    slot->sendThisPixmap();
    const auto held = [&] {
        return QByteArray::fromBase64(
            KeypadControl::command(m_keypad.control, QStringLiteral("image %1").arg(kLocation),
                                   kWait)
                .toLatin1());
    };
    // Waits until the keypad holds bytes for the location, then keeps them as the reference.
    QTRY_VERIFY_WITH_TIMEOUT(!held().isEmpty(), kWait);
    const QByteArray first = held();

    // Another page's key, then this page's again.
    showPage(*slot, other);
    slot->setActionData(redAction());
    slot->sendThisPixmap();
    // The other page's red key must actually reach the keypad before this page is shown again.
    QTRY_VERIFY_WITH_TIMEOUT(held() != first, kWait);
    showPage(*slot, m_setup.page);
    slot->setActionData(titledPictureAction());
    // After the page comes back, the job must already be complete, the key shown before being
    // served from the cache.
    QVERIFY2(slot->imageJob(true).isComplete(), "the key shown before is in the cache");
    slot->sendThisPixmap();

    // The keypad ends up with the very bytes of the first send, and these equal a fresh
    // composition, so the cache did not serve stale bytes.
    QTRY_COMPARE_WITH_TIMEOUT(held(), first, kWait);
    QCOMPARE(composedAfresh(*slot), first);
}

void TestKeyImageOutput::changedKeyIsNeverServedFromTheCache_data()
{
    // Each row changes one input after the key has been composed and cached.
    QTest::addColumn<QString>("change");
    QTest::newRow("title") << "title";
    QTest::newRow("title colour") << "colour";
    QTest::newRow("state") << "state";
    QTest::newRow("plugin-set title") << "display";
    QTest::newRow("picture file, same size and time") << "file";
}

void TestKeyImageOutput::changedKeyIsNeverServedFromTheCache()
{
    QFETCH(QString, change);
    // key.bmp and pressed.bmp give the two states different pictures, so a state change changes
    // the picture.
    const QString file = writePagePicture(m_setup.page, Qt::darkCyan);
    QVERIFY(!file.isEmpty());
    QVERIFY(!writePagePicture(m_setup.page, Qt::darkYellow, "pressed.bmp").isEmpty());
    auto slot = m_setup.placedSlot();
    slot->setActionData(titledPictureAction());
    const QByteArray before = slot->getThisImageDataStruct().data;
    QVERIFY(!before.isEmpty());
    // Before the change, the key is in the cache.
    QVERIFY(slot->imageJob(true).isComplete());

    if (change == "title") {
        slot->setTitle("Post");
    } else if (change == "colour") {
        slot->setTitleColor(Qt::yellow);
    } else if (change == "state") {
        slot->setState(1);
    } else if (change == "display") {
        // The plugin-set text only shows when the key has no title of its own, so the title is
        // cleared after it is set.
        slot->setTmpDisplayString("12:00");
        slot->setTitle(QString());
    } else {
        // The picture is rewritten in another colour at the same dimensions, so a BMP keeps its
        // byte size, and its old modification time is put back: only the content tells the two
        // versions apart.
        const QDateTime modified = QFileInfo(file).lastModified();
        QVERIFY(!writePagePicture(m_setup.page, Qt::darkMagenta).isEmpty());
        QFile picture(file);
        // setFileTime needs an open file, hence the ReadWrite open first.
        QVERIFY(picture.open(QIODevice::ReadWrite));
        QVERIFY(picture.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    const QByteArray after = slot->getThisImageDataStruct().data;
    // The change must give new bytes, and those bytes must equal a fresh composition, not an older
    // cached key.
    QVERIFY(after != before);
    QCOMPARE(after, composedAfresh(*slot));
}
