// The boot logo from the settings window to a real (virtual) keypad: what
// each model is sent, what is refused, and the upload dialog that follows.
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "OVCommon/src/language/languageutilities.h"
#include "OVCommon/src/utilities.h"
#include "core/ovcoreconfiguration.h"
#include "gifwriter.h"
#include "keypadcontrol.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/storage/dataformatconversion.h"
#include "ovlibrary/system/ovgiftool.h"
#include "ovlibrary/ui/custommessagebox.h"
#include "ovlibrary/ui/ovfiledialog.h"
#include "settings/ovsetting.h"
#include "settings/ovuploaddialog.h"
#include "testsupport.h"

using namespace TestSupport;

namespace {

// Drives the settings window's boot-logo button against a running virtual keypad and checks what
// reaches it, what is refused and how the upload dialog follows. Each test opens a keypad through
// openKeypad, writes a picture into m_files, then calls upload, which answers the file dialog with
// that path and clicks the button. A responder installed in init answers every message box Ok and
// records it in m_boxes, so a test can require silence or read the exact text shown. Encoders
// rebuild the expected bytes from the same file so the stored logo is compared byte for byte.
// kWait is the millisecond timeout passed to each wait on the keypad, signals and polled values.
constexpr int kWait = 10000;

// One recorded message box; the responder keeps the icon and body text and drops the title.
struct Box
{
    QMessageBox::Icon icon;
    QString text;
};

// Fills a picture of the given size and adds a dot at every seventh column, with y = x mod height
// so the dots wrap. For 800 x 480, x runs 0, 7, …, 798, and x = 483 lands at y = 3. A null format
// lets QImage choose the format from the file suffix. An empty return on a failed save makes the
// caller's QVERIFY fail.
QString writePicture(const QString &path, QSize size, const char *format = nullptr)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (int x = 0; x < size.width(); x += 7)
        image.setPixel(x, x % size.height(), qRgb(250, 200, 0));
    return image.save(path, format) ? path : QString();
}

// Returns the path only when the file opened and every byte was written; otherwise it returns an
// empty string.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

using Encoder = std::function<QByteArray(const QString &path)>;

// Gives the expected bytes for a model that takes JPEG: the file reloaded as a pixmap and encoded
// as JPG at quality 100 through DataFormatConversion.
QByteArray jpeg100(const QString &path)
{
    return DataFormatConversion::QPixmapToQByteArrayUseQBuffer(QPixmap(path), "JPG", 100, false, 0.0);
}

// Builds an encoder that turns a file into raw picture data in the given pixel format, optionally
// rotated by angle and mirrored. The arguments are captured by value, so the encoder stays valid
// after the data function that made it returns.
Encoder pictureData(QImage::Format format, bool rotate, double angle, bool mirrorLeftRight = false,
                    bool mirrorTopBottom = false)
{
    return [=](const QString &path) {
        return DataFormatConversion::imageToBin(path, format, rotate, angle, mirrorLeftRight,
                                                mirrorTopBottom);
    };
}

} // namespace

// Registering Encoder lets it be a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(Encoder)

class TestOVSettingBootLogo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stillLogoReachesTheKeypad_data();
    void stillLogoReachesTheKeypad();
    void refusedPictureTouchesNothingQueued_data();
    void refusedPictureTouchesNothingQueued();
    void animatedLogoIsCentredAndCapped_data();
    void animatedLogoIsCentredAndCapped();
    void withoutAnOpenDeviceOnlyTheFolderIsKept();
    void visibleDialogFollowsTheUpload();

private:
    bool openKeypad(const QString &model);
    void upload(const QString &path);

    std::unique_ptr<OVDevice> m_device;
    std::unique_ptr<RunningKeypad> m_keypad;
    std::unique_ptr<OVSetting> m_settings;
    // Holds every written picture. Its path, with a native trailing separator, is what the
    // settings must remember as the last open folder.
    QTemporaryDir m_files;
    QList<Box> m_boxes;
    // The filter the settings passed to the file dialog on the last upload.
    QString m_filter;
};

void TestOVSettingBootLogo::initTestCase()
{
    QVERIFY2(initTestHome(), "run through ctest (private home)");
    // English is loaded so the message texts compared below match word for word.
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
}

void TestOVSettingBootLogo::init()
{
    // Each row starts from freshly made data folders, so a device, folder or logo saved by one row
    // does not carry into the next.
    clearDataFolder();
    QVERIFY(makeDataFolders());
    m_boxes.clear();
    // No modal box can block a row: each one is recorded and answered Ok at once.
    CustomMessageBox::setResponder([this](QMessageBox::Icon icon, const QString &, const QString &text) {
        m_boxes.append({icon, text});
        return QMessageBox::Ok;
    });
}

void TestOVSettingBootLogo::cleanup()
{
    // Responders are cleared first, then the settings are destroyed before the keypad and the
    // device they point at.
    CustomMessageBox::setResponder({});
    OVFileDialog::setResponder({});
    m_settings.reset();
    m_keypad.reset();
    m_device.reset();
}

bool TestOVSettingBootLogo::openKeypad(const QString &model)
{
    // The model is saved and set on the device before the keypad opens against it. Settings are
    // built only after a successful open, so a failed open leaves m_settings empty.
    Utilities::saveCurrentDevice(model);
    m_device = std::make_unique<OVDevice>(nullptr, nullptr);
    m_device->setCurrentDeviceUUID(model);
    m_keypad = std::make_unique<RunningKeypad>();
    if (!m_keypad->open(*m_device, model, "LOGO01", kWait))
        return false;
    m_settings = std::make_unique<OVSetting>();
    m_settings->setCurrentDevice(m_device.get());
    m_settings->updateDisplay(model);
    return true;
}

// What a user does: the boot-logo button, then the file in the dialog.
void TestOVSettingBootLogo::upload(const QString &path)
{
    // The responder returns path whatever the mode, so an empty path acts as a cancelled dialog.
    OVFileDialog::setResponder([this, path](OVFileDialog::Mode, const QString &, const QString &,
                                            const QString &filter) {
        m_filter = filter;
        return path;
    });
    m_settings->findChild<QPushButton *>("BootLogoButton")->click();
}

void TestOVSettingBootLogo::stillLogoReachesTheKeypad_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("location");
    QTest::addColumn<Encoder>("encode");
    QTest::addColumn<bool>("logoState");
    // The location column is the first value storedPicture must report. logoState says whether
    // "LOGO_STATE 1 1 0" must appear in the keypad log. The upper-case .GIF row holds a one-frame
    // GIF that is expected as a still picture, rotated 180 degrees.
    const auto bgr = QImage::Format_BGR888;
    QTest::newRow("JPEG model") << "Orvane[Q51]" << "logo.png" << QSize(800, 480) << 0
                                << Encoder(jpeg100) << false;
    QTest::newRow("picture data, mirrored") << "Orvane[Q51V2]" << "logo.png" << QSize(800, 480) << 1
                                            << pictureData(bgr, false, 0, true, true) << true;
    QTest::newRow("RGB565 turned 90") << "Hesk-YV2" << "logo.jpg" << QSize(320, 240) << 1
                                      << pictureData(QImage::Format_RGB16, true, 90) << true;
    QTest::newRow(".GIF is still") << "VDR470" << "LOGO.GIF" << QSize(480, 854) << 1
                                   << pictureData(bgr, true, 180) << true;
}

void TestOVSettingBootLogo::stillLogoReachesTheKeypad()
{
    QFETCH(QString, model);
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(int, location);
    QFETCH(Encoder, encode);
    QFETCH(bool, logoState);
    QVERIFY(openKeypad(model));
    // Files ending in ".GIF" are written as a one-frame GIF; any other file is written as a plain
    // picture of the given size.
    const QString path = file.endsWith(".GIF")
        ? writeFile(m_files.filePath(file), GifWriter::animatedGif(size.width(), size.height(), 1))
        : writePicture(m_files.filePath(file), size);
    QVERIFY(!path.isEmpty());
    QSignalSpy dialog(m_settings.get(), &OVSetting::sigShowUploadProgressDialog);
    QSignalSpy uploaded(m_device.get(), &OVDevice::sigLogoUploaded);

    upload(path);

    // If any box was shown, its text becomes the failure message.
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
    QCOMPARE(dialog.size(), 1);
    // The dialog request carries the model and an empty second argument.
    QCOMPARE(dialog.first(), (QVariantList{model, QString()}));
    QVERIFY(m_device->lastAppendSendDataFlag());
    // The keypad's store is read only after the device reports that the logo went out.
    QVERIFY(uploaded.wait(kWait));
    const auto [stored, bytes] = m_keypad->storedPicture("logo", kWait);
    QCOMPARE(stored, location);
    QCOMPARE(bytes, encode(path));
    const QStringList log = m_keypad->log(kWait);
    // Rows without a state announcement must not send one at all.
    QCOMPARE(log.contains("LOGO_STATE 1 1 0"), logoState);
    if (logoState) // announced before the picture
        QVERIFY(log.indexOf("LOGO_STATE 1 1 0") < log.indexOf(QRegularExpression("BOOT_LOGO .*")));
    // Even a successful upload must keep the chosen file's folder, in native separators with a
    // trailing slash.
    QCOMPARE(Utilities::getOpenFilePath(), QDir::toNativeSeparators(m_files.path() + "/"));
}

void TestOVSettingBootLogo::refusedPictureTouchesNothingQueued_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");
    // Each refusal names the expected resolution. One row has a model whose message reads "-1 x
    // -1". Animated rows say "at most" and refuse a GIF one pixel wider than 480, as well as an
    // unreadable one.
    const QString exactly = "Please make sure the image resolution is %1.";
    QTest::newRow("one pixel too wide") << "Orvane[Q51]" << "wide.png" << QSize(801, 480)
                                        << exactly.arg("800 x 480");
    QTest::newRow("model without a logo") << "Orvane[Q09K]" << "any.png" << QSize(800, 480)
                                          << exactly.arg("-1 x -1");
    QTest::newRow("not a picture") << "Orvane[Q51V2]" << "broken.png" << QSize() << exactly.arg("800 x 480");
    QTest::newRow("animated too wide") << "VDR470" << "wide.gif" << QSize(481, 100)
                                       << "Please make sure the image resolution is at most 480 x 854.";
    QTest::newRow("animated unreadable") << "VDR470" << "broken.gif" << QSize()
                                         << "Please make sure the image resolution is at most 480 x 854.";
}

void TestOVSettingBootLogo::refusedPictureTouchesNothingQueued()
{
    QFETCH(QString, model);
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QString, text);
    QVERIFY(openKeypad(model));
    QString path;
    // An invalid size marks the unreadable rows, whose file gets bytes that are neither PNG nor
    // GIF.
    if (!size.isValid())
        path = writeFile(m_files.filePath(file), "neither PNG nor GIF");
    else if (file.endsWith(".gif"))
        path = writeFile(m_files.filePath(file), GifWriter::animatedGif(size.width(), size.height(), 2));
    else
        path = writePicture(m_files.filePath(file), size);
    // A refusal must leave the device's queue uncleared and must not ask for the progress dialog.
    QSignalSpy cleared(m_device.get(), &OVDevice::sigQueueCleared);
    QSignalSpy dialog(m_settings.get(), &OVSetting::sigShowUploadProgressDialog);

    upload(path);

    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].icon, QMessageBox::Information);
    QCOMPARE(m_boxes[0].text, text);
    QCOMPARE(cleared.size(), 0); // what was queued for the keys stays
    QCOMPARE(dialog.size(), 0);
    const QStringList log = m_keypad->logAfterMarker(*m_device, kWait);
    // The keypad must receive the 0 0 0 state and never the 1 1 0 state. Neither the still store
    // nor the animated store may hold any bytes.
    QVERIFY(log.contains("LOGO_STATE 0 0 0"));
    QVERIFY(!log.contains("LOGO_STATE 1 1 0"));
    QCOMPARE(m_keypad->storedPicture("logo", kWait).second, QByteArray());
    QCOMPARE(m_keypad->storedPicture("animated", kWait).second, QByteArray());
}

void TestOVSettingBootLogo::animatedLogoIsCentredAndCapped_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("sent");
    // Rows cover a full 480 x 854 GIF, a 200 x 200 one that must arrive centred, and 51 frames of
    // which 50 are sent.
    QTest::newRow("full size") << QSize(480, 854) << 2 << 2;
    QTest::newRow("small, centred") << QSize(200, 200) << 3 << 3;
    QTest::newRow("more frames than taken") << QSize(8, 8) << 51 << 50;
}

void TestOVSettingBootLogo::animatedLogoIsCentredAndCapped()
{
    QFETCH(QSize, size);
    QFETCH(int, frames);
    QFETCH(int, sent);
    QVERIFY(openKeypad("VDR470"));
    const QString path = writeFile(m_files.filePath("logo.gif"),
                                   GifWriter::animatedGif(size.width(), size.height(), frames));
    QSignalSpy uploaded(m_device.get(), &OVDevice::sigLogoUploaded);

    upload(path);

    QCOMPARE(m_filter, "Image ( *.jpg *.jpeg *.png *.gif )");
    // Only a GIF over the frame limit shows a notice, and the upload still goes ahead.
    if (sent < frames) {
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, "The GIF has too many frames; only the first 50 frames are used.");
    } else {
        QVERIFY(m_boxes.isEmpty());
    }
    QVERIFY(m_device->lastAppendSendDataFlag());
    QVERIFY(uploaded.wait(kWait));
    // The expected bytes come from the file itself: decode it, keep the first sent frames, and pad
    // each to 480 x 854 on black. The frames are then converted to BGR888 rotated 180 degrees. A
    // 200 x 200 frame therefore gains a black border on every side.
    QList<QImage> expected = OVGIFTool::decodeGifInRealTime(path, false).mid(0, sent);
    for (QImage &frame : expected)
        frame = Utilities::resizeImage(frame, 480, 854, Qt::black);
    int count = sent;
    const QByteArray bytes = DataFormatConversion::gifToBin(expected, count, QImage::Format_BGR888,
                                                            false, true, 180.0, false, false);
    // gifToBin reports the converted frame count through count, and all sent frames must have been
    // kept.
    QCOMPARE(count, sent);
    QCOMPARE(m_keypad->storedPicture("animated", kWait), qMakePair(1, bytes));
}

void TestOVSettingBootLogo::withoutAnOpenDeviceOnlyTheFolderIsKept()
{
    // No keypad is opened, so the settings know a model but hold no device.
    Utilities::saveCurrentDevice("Orvane[Q51]");
    m_settings = std::make_unique<OVSetting>();
    m_settings->updateDisplay("Orvane[Q51]");
    const QString path = writePicture(m_files.filePath("logo.png"), QSize(800, 480));

    const QString startFolder = Utilities::getOpenFilePath();
    upload(QString()); // cancelled: not even the folder is kept
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(Utilities::getOpenFilePath(), startFolder);

    QSignalSpy dialog(m_settings.get(), &OVSetting::sigShowUploadProgressDialog);
    upload(path); // no device given
    // A device that was never opened is refused in the same way as no device at all.
    OVDevice closed(nullptr, nullptr);
    m_settings->setCurrentDevice(&closed);
    upload(path);
    // The two uploads with a file each show the same critical box and no dialog. The chosen file's
    // folder is still remembered, although the cancelled upload kept none.
    QCOMPARE(m_boxes.size(), 2);
    for (const Box &box : std::as_const(m_boxes)) {
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, "Make sure your device is connected!");
    }
    QCOMPARE(dialog.size(), 0);
    QCOMPARE(Utilities::getOpenFilePath(), QDir::toNativeSeparators(m_files.path() + "/"));
}

// The dialog is on screen for another device when the logo goes: it takes
// the new one at once, shows its progress and finish, and closing it then
// cancels nothing.
void TestOVSettingBootLogo::visibleDialogFollowsTheUpload()
{
    const QString model = "Orvane[Q51V2]";
    QVERIFY(openKeypad(model));
    OVDevice other(nullptr, nullptr);
    OVUploadDialog dialog(nullptr);
    dialog.setCurrentDevice(&other);
    dialog.show();
    // When the settings ask for the progress dialog, this slot switches the already visible dialog
    // to the uploading device and shows it again.
    connect(m_settings.get(), &OVSetting::sigShowUploadProgressDialog, &dialog, [&] {
        dialog.setCurrentDevice(m_device.get());
        dialog.show();
    });
    // The bar's maximum must equal the last size the device announced.
    QSignalSpy maximum(m_device.get(), &OVDevice::sigSetUploadProgressMaxSize);

    upload(writePicture(m_files.filePath("logo.png"), QSize(800, 480)));

    QTRY_COMPARE_WITH_TIMEOUT(dialog.statusLabel()->text(), QString("Upload successful"), kWait);
    QVERIFY(!maximum.isEmpty());
    QCOMPARE(dialog.progressBar()->maximum(), maximum.last().at(0).toInt());
    QCOMPARE(dialog.progressBar()->value(), dialog.progressBar()->maximum());
    dialog.close();
    // Closing the dialog after success must not send "LOGO_STATE 0 1 0", and the stored logo stays
    // on the keypad.
    QVERIFY(!m_keypad->logAfterMarker(*m_device, kWait).contains("LOGO_STATE 0 1 0"));
    QVERIFY(!m_keypad->storedPicture("logo", kWait).second.isEmpty());
}

QTEST_MAIN(TestOVSettingBootLogo)
#include "tst_ovsettingbootlogo.moc"
