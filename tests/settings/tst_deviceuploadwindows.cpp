// The screensaver and animated-image upload windows: which pictures they
// take for which model, what reaches a real (virtual) keypad, how the
// device's upload signals drive the window, and what closing it cancels.
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>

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
#include "settings/ovgifdisplayupdatewindow.h"
#include "settings/ovscreensaverupdatewindow.h"
#include "testsupport.h"

namespace {

// Timeout in milliseconds for the keypad session, its command log and upload waits.
constexpr int kWait = 10000;
// USB ids used both to start the virtual keypad and to open it as a HID device.
constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
// Model name given to the keypad session and saved as the current device unless a test overrides
// it.
const QString kKeypadModel = QStringLiteral("Orvane[Q09K]");
const QString kNotConnected = QStringLiteral("Make sure your device is connected!");

// The two upload windows share OVDeviceUploadWindow; most tests take the kind as a data column.
enum Twin { Screensaver, Animated };

std::unique_ptr<OVDeviceUploadWindow> makeWindow(Twin twin)
{
    if (twin == Screensaver)
        return std::make_unique<OVScreensaverUpdateWindow>(nullptr);
    return std::make_unique<OVGifDisplayUpdateWindow>(nullptr);
}

// The picture kind name KeypadControl::storedPicture expects.
QString pictureKind(Twin twin)
{
    return twin == Screensaver ? QStringLiteral("screensaver") : QStringLiteral("animated");
}

// What the window must hand the keypad for the picture at `path`.
QByteArray expectedPayload(Twin twin, const QString &path, int frames)
{
    // The screensaver is converted with the same call and arguments the test expects the window to
    // use: a single RGB16 image.
    if (twin == Screensaver)
        return DataFormatConversion::imageToBin(path, QImage::Format_RGB16, true, 90.0, false,
                                                false);
    // The GIF is decoded up to frames frames, and the decoded count, not the requested one, goes
    // to gifToBin.
    const QList<QImage> decoded = OVGIFTool::decodeGifInRealTime(path, false, frames);
    int count = int(decoded.size());
    return DataFormatConversion::gifToBin(decoded, count, QImage::Format_RGB16, false, true, 90.0,
                                          false, false);
}

// A keypad that the test can hold still: while it is held it reads
// nothing, so a large upload stays in flight and what is queued behind it
// stays queued.
class HeldKeypad
{
public:
    ~HeldKeypad() { stop(); }

    bool open(OVDevice &device)
    {
        // The model is set as the device's UUID before the session starts. The && skips opening
        // the HID device when the session does not start.
        device.setCurrentDeviceUUID(kKeypadModel);
        return m_session.start(kKeypadModel, kVid, kPid, QStringLiteral("WIN01"), kWait)
            && KeypadControl::Session::openDevice(
                   &device, kKeypadModel, [&device] { device.openHidDevice(kVid, kPid, QString()); },
                   kWait);
    }

    void hold(bool held)
    {
        // A zero peer (no socket, or a failed lookup) sends no signal, so hold does nothing on a
        // closed session.
        if (const pid_t keypad = peer())
            ::kill(keypad, held ? SIGSTOP : SIGCONT);
    }

    void stop()
    {
        // The process is resumed before the session stops, so a stopped keypad can still answer
        // the stop.
        hold(false);
        m_session.stop();
    }

    // The command names the keypad logged once a marker queued now on
    // `device` has arrived: everything queued before it has too.
    QStringList settledCodes(OVDevice &device)
    {
        // Commands reach the keypad in queue order, so the LAMP marker showing up in the log means
        // everything queued before it has arrived.
        device.addLampControlCommand(QStringLiteral("marker"), true);
        QDeadlineTimer deadline(kWait);
        while (!deadline.hasExpired()) {
            // Each poll may wait for the remaining time, so the whole loop stays within kWait.
            const QStringList codes = KeypadControl::codes(
                KeypadControl::commandLog(m_session.control, int(deadline.remainingTime())));
            if (codes.contains(QStringLiteral("LAMP")))
                return codes;
        }
        // When the deadline passes, a single entry naming the failure is returned, so the caller's
        // assertion prints it.
        return {QStringLiteral("<marker never arrived>")};
    }

    QPair<int, QByteArray> picture(Twin twin)
    {
        // Returns the location and bytes the keypad stored for that kind of picture.
        return KeypadControl::storedPicture(m_session.control, pictureKind(twin), kWait);
    }

private:
    // The keypad process at the other end of its control socket.
    pid_t peer() const
    {
        // SO_PEERCRED is a Linux socket option that reports the pid of the process at the other
        // end of a Unix socket.
        ucred credentials{};
        socklen_t size = sizeof credentials;
        const int socket = int(m_session.control.socketDescriptor());
        if (socket < 0 || ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
            return 0;
        return credentials.pid;
    }

    KeypadControl::Session m_session;
};

} // namespace

// Twin can be used as a QTest data column only once it is a registered metatype.
Q_DECLARE_METATYPE(Twin)

class TestDeviceUploadWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void selectPutsTheChosenFileInThePathField_data();
    void selectPutsTheChosenFileInThePathField();
    void picturesMustHaveTheModelsSize_data();
    void picturesMustHaveTheModelsSize();
    void refusedWithoutAUsableDevice_data();
    void refusedWithoutAUsableDevice();
    void uploadReachesTheKeypad_data();
    void uploadReachesTheKeypad();
    void deviceSignalsDriveTheWindow_data();
    void deviceSignalsDriveTheWindow();
    void closingForgetsTheDeviceAndShowingResets();
    void closingCancelsOnlyAnUnfinishedUpload_data();
    void closingCancelsOnlyAnUnfinishedUpload();

private:
    // A picture for `twin` of `size`: a PNG, or a GIF of `frames` frames.
    QString writePicture(Twin twin, QSize size, int frames = 1);
    // The icon, title and text of each box shown, in order.
    QStringList m_boxes;
    // Replaced in init, so each test writes into an empty folder and the previous one is deleted.
    std::unique_ptr<QTemporaryDir> m_folder;
    // A new device for each test; some rows reset it on purpose to test a device that is gone.
    std::unique_ptr<OVDevice> m_device;
    HeldKeypad m_keypad;
};

void TestDeviceUploadWindows::initTestCase()
{
    QVERIFY2(TestSupport::initTestHome(), "run through ctest (private home)");
    LanguageUtilities *language = LanguageUtilities::instance(nullptr);
    language->initLanguage(OVCoreConfiguration::getSoftwareUUID());
    language->setLanguageString("en");
    // Every message box is recorded as its kind, title and text, then answered with Ok so none
    // blocks. Any icon other than Critical counts as information.
    CustomMessageBox::setResponder(
        [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
            const char *kind = icon == QMessageBox::Critical ? "error" : "information";
            m_boxes.append(QStringLiteral("%1 %2: %3").arg(QLatin1String(kind), title, text));
            return QMessageBox::Ok;
        });
}

void TestDeviceUploadWindows::init()
{
    // Starts each test from empty data folders, with the keypad model as the saved device.
    TestSupport::clearDataFolder();
    QVERIFY(TestSupport::makeDataFolders());
    Utilities::saveCurrentDevice(kKeypadModel);
    m_boxes.clear();
    m_folder = std::make_unique<QTemporaryDir>();
    m_device = std::make_unique<OVDevice>(nullptr, nullptr);
}

void TestDeviceUploadWindows::cleanup()
{
    // The file-dialog responder may capture a test's locals by reference. The device is released
    // before the keypad session stops.
    OVFileDialog::setResponder({});
    m_device.reset();
    m_keypad.stop();
}

QString TestDeviceUploadWindows::writePicture(Twin twin, QSize size, int frames)
{
    // Every call in a test writes the same file name, so a later picture replaces the earlier one.
    if (twin == Animated)
        return TestSupport::writeFileIn(*m_folder, QStringLiteral("picture.gif"),
                                        GifWriter::animatedGif(size.width(), size.height(), frames));
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(30, 140, 200));
    // Yellow dots every 7 columns along the diagonal keep the picture from being uniform. With 320
    // x 240, column 7 gets row 7 * 240 / 320 = 5.
    for (int x = 0; x < size.width(); x += 7)
        picture.setPixelColor(x, x * size.height() / size.width(), Qt::yellow);
    const QString path = m_folder->filePath(QStringLiteral("picture.png"));
    // An empty path means the PNG could not be saved.
    return picture.save(path) ? path : QString();
}

void TestDeviceUploadWindows::selectPutsTheChosenFileInThePathField_data()
{
    QTest::addColumn<Twin>("twin");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filter");
    QTest::newRow("screensaver") << Screensaver << "Select Screensaver" << "Image ( *.jpg *.jpeg *.png )";
    QTest::newRow("animated") << Animated << "Select GIF" << "Image ( *.gif )";
}

void TestDeviceUploadWindows::selectPutsTheChosenFileInThePathField()
{
    QFETCH(Twin, twin);
    QFETCH(QString, caption);
    QFETCH(QString, filter);
    // The dialog must start in the saved open-file folder, which it is given with a trailing
    // slash.
    Utilities::saveOpenFilePath(m_folder->path());
    // The chosen path is only returned by the responder; no file has to exist there.
    const QString chosen = m_folder->filePath(QStringLiteral("pictures/chosen"));
    QString answer = chosen;
    QStringList asked;
    OVFileDialog::setResponder([&](OVFileDialog::Mode, const QString &askedCaption,
                                   const QString &start, const QString &askedFilter) {
        asked = {askedCaption, start, askedFilter};
        return answer;
    });
    auto window = makeWindow(twin);
    QVERIFY(!window->selectButton()->icon().isNull());

    const QString chosenFolder = QFileInfo(chosen).path() + '/';

    // After a choice the path field holds the file and the saved folder becomes its folder with a
    // trailing slash.
    window->selectButton()->click();
    QCOMPARE(asked, (QStringList{caption, m_folder->path() + '/', filter}));
    QCOMPARE(window->pathField()->text(), chosen);
    QCOMPARE(Utilities::getOpenFilePath(), chosenFolder);

    // An empty answer counts as a cancel; neither the field nor the saved folder may change.
    answer.clear(); // cancelled
    window->selectButton()->click();
    QCOMPARE(window->pathField()->text(), chosen);
    QCOMPARE(Utilities::getOpenFilePath(), chosenFolder);
}

void TestDeviceUploadWindows::picturesMustHaveTheModelsSize_data()
{
    QTest::addColumn<Twin>("twin");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("box"); // empty: taken
    const QString wrong =
        QStringLiteral("information Tips: Please make sure the image resolution is %1.");
    QTest::newRow("Q09K, one column too wide") << Screensaver << kKeypadModel << QSize(321, 240) << wrong.arg("320 x 240");
    QTest::newRow("Q09K, 320 x 240") << Screensaver << kKeypadModel << QSize(320, 240) << QString();
    QTest::newRow("Q29, 320 x 240") << Screensaver << "Q29" << QSize(320, 240) << wrong.arg("480 x 320");
    QTest::newRow("Q29, 480 x 320") << Screensaver << "Q29" << QSize(480, 320) << QString();
    QTest::newRow("animated, Q29, 320 x 240") << Animated << "Q29" << QSize(320, 240) << wrong.arg("480 x 320");
    QTest::newRow("animated, UW-482, 320 x 240") << Animated << "UW-482" << QSize(320, 240) << QString();
}

void TestDeviceUploadWindows::picturesMustHaveTheModelsSize()
{
    QFETCH(Twin, twin);
    QFETCH(QString, model);
    QFETCH(QSize, size);
    QFETCH(QString, box);
    // The keypad opens under its own model. The saved model is then overridden, because the size
    // rule follows the saved model and not the device.
    QVERIFY(m_keypad.open(*m_device));
    Utilities::saveCurrentDevice(model); // the rules follow the saved model
    auto window = makeWindow(twin);
    window->setCurrentDevice(m_device.get());
    window->show();
    window->pathField()->setText(writePicture(twin, size));

    // An empty box column means the picture was accepted and its upload code must reach the
    // keypad. Otherwise only the resolution tip may appear, and no upload code.
    window->startUpload();

    QCOMPARE(m_boxes, box.isEmpty() ? QStringList() : QStringList{box});
    const QString code = twin == Screensaver ? "SCREENSAVER" : "ANIMATED_IMAGE";
    QCOMPARE(m_keypad.settledCodes(*m_device).contains(code), box.isEmpty());
}

void TestDeviceUploadWindows::refusedWithoutAUsableDevice_data()
{
    QTest::addColumn<Twin>("twin");
    QTest::addColumn<QString>("device"); // "open", "closed", "none" or "deleted"
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("withPath");
    QTest::addColumn<QString>("box");
    const QString notConnected = QStringLiteral("error Tips: ") + kNotConnected;
    QTest::newRow("another model, connected") << Screensaver << "open" << "Orvane[Q51]" << true << notConnected;
    QTest::newRow("animated, another model") << Animated << "open" << "Hesk-YV2" << true << notConnected;
    QTest::newRow("closed device") << Screensaver << "closed" << kKeypadModel << true << notConnected;
    QTest::newRow("no device") << Animated << "none" << kKeypadModel << true << notConnected;
    QTest::newRow("device gone") << Screensaver << "deleted" << kKeypadModel << true << notConnected;
    QTest::newRow("empty path") << Screensaver << "open" << kKeypadModel << false
                                << "error Error: Enter or select a screensaver image";
    QTest::newRow("animated, empty path") << Animated << "open" << kKeypadModel << false
                                          << "error Error: Please enter the GIF path";
}

void TestDeviceUploadWindows::refusedWithoutAUsableDevice()
{
    QFETCH(Twin, twin);
    QFETCH(QString, device);
    QFETCH(QString, model);
    QFETCH(bool, withPath);
    QFETCH(QString, box);
    // device is "open", "closed", "none" or "deleted". Only the open device gets a keypad, and
    // only for it are the keypad's codes checked.
    if (device == "open")
        QVERIFY(m_keypad.open(*m_device));
    Utilities::saveCurrentDevice(model);
    auto window = makeWindow(twin);
    if (device != "none")
        window->setCurrentDevice(m_device.get());
    window->show();
    if (withPath)
        window->pathField()->setText(writePicture(twin, QSize(320, 240)));
    // The device is deleted after the window was given it, so startUpload and close face a device
    // that no longer exists.
    if (device == "deleted")
        m_device.reset();

    window->startUpload();

    QCOMPARE(m_boxes, QStringList{box});
    if (device == "open") {
        const QStringList codes = m_keypad.settledCodes(*m_device);
        QVERIFY2(!codes.contains("SCREENSAVER") && !codes.contains("ANIMATED_IMAGE"),
                 qPrintable(codes.join(' ')));
    }
    // Whatever the row, closing leaves the window with no current device.
    window->close(); // touches no device that is gone
    QVERIFY(!window->currentDevice());
}

void TestDeviceUploadWindows::uploadReachesTheKeypad_data()
{
    QTest::addColumn<Twin>("twin");
    QTest::addColumn<int>("place"); // the location box's index
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("location");
    QTest::addColumn<QStringList>("boxes");
    // The location is the box index plus one: index 0 stores at 1 and index 2 at 3. The animated
    // rows leave the location box alone, since that window may have none.
    QTest::newRow("first place") << Screensaver << 0 << 1 << 1 << QStringList();
    QTest::newRow("third place") << Screensaver << 2 << 1 << 3 << QStringList();
    QTest::newRow("30 frames") << Animated << 0 << 30 << 1 << QStringList();
    // 31 frames trigger the tip, and only the first 30 are sent, so the expected bytes are built
    // from qMin(frames, 30).
    QTest::newRow("31 frames: the first 30")
        << Animated << 0 << 31 << 1
        << QStringList{"information Tips: The GIF has too many frames; only the first 30 frames are used."};
}

void TestDeviceUploadWindows::uploadReachesTheKeypad()
{
    QFETCH(Twin, twin);
    QFETCH(int, place);
    QFETCH(int, frames);
    QFETCH(int, location);
    QFETCH(QStringList, boxes);
    QVERIFY(m_keypad.open(*m_device));
    auto window = makeWindow(twin);
    window->setCurrentDevice(m_device.get());
    window->show();
    const QString path = writePicture(twin, QSize(320, 240), frames);
    window->pathField()->setText(path);
    if (auto *box = window->findChild<QComboBox *>())
        box->setCurrentIndex(place);
    QSignalSpy answered(m_device.get(), &OVDevice::sigLogoUploaded);

    window->startUpload();

    QCOMPARE(m_boxes, boxes);
    // After the upload is queued, the last append flag must be false.
    QVERIFY(!m_device->lastAppendSendDataFlag());
    const QByteArray expected = expectedPayload(twin, path, qMin(frames, 30));
    QVERIFY(!expected.isEmpty());
    // The stored picture is polled until it is non-empty, since the keypad fills it once the
    // transfer ends.
    QTRY_VERIFY_WITH_TIMEOUT(!m_keypad.picture(twin).second.isEmpty(), kWait);
    const QPair<int, QByteArray> stored = m_keypad.picture(twin);
    QCOMPARE(stored.first, location);
    QVERIFY(stored.second == expected);
    // The keypad's answer fills the bar and gives the controls back.
    QVERIFY(answered.count() > 0 || answered.wait(kWait));
    QVERIFY(window->progressBar()->maximum() > 1);
    // The last progress report may still be queued behind the answer.
    QTRY_COMPARE_WITH_TIMEOUT(window->progressBar()->value(), window->progressBar()->maximum(), kWait);
    QVERIFY(window->pathField()->isEnabled() && window->updateButton()->isEnabled());
}

void TestDeviceUploadWindows::deviceSignalsDriveTheWindow_data()
{
    QTest::addColumn<Twin>("twin");
    QTest::addColumn<QString>("end"); // how the upload ends
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("status"); // empty: the bar stays
    QTest::newRow("finished") << Screensaver << "finished" << 10 << QString();
    QTest::newRow("failed") << Screensaver << "error" << 4 << "Upload failed";
    QTest::newRow("too large") << Screensaver << "too large" << 4 << "The file exceeds the size limit";
    QTest::newRow("animated, finished") << Animated << "finished" << 10 << QString();
    QTest::newRow("animated, failed") << Animated << "error" << 4 << "Upload failed";
}

void TestDeviceUploadWindows::deviceSignalsDriveTheWindow()
{
    QFETCH(Twin, twin);
    QFETCH(QString, end);
    QFETCH(int, value);
    QFETCH(QString, status);
    auto window = makeWindow(twin);
    auto *location = window->findChild<QComboBox *>();
    window->setCurrentDevice(m_device.get());
    // Signals before show are not connected, so the bar keeps its default maximum of 100.
    emit m_device->sigSetUploadProgressMaxSize(10); // connected only once shown
    QCOMPARE(window->progressBar()->maximum(), 100);
    window->show();

    // After show, a maximum report locks the path field, the update button and any location box
    // for the upload.
    emit m_device->sigSetUploadProgressMaxSize(10);
    QCOMPARE(window->progressBar()->maximum(), 10);
    QVERIFY(!window->pathField()->isEnabled() && !window->updateButton()->isEnabled());
    QVERIFY(!location || !location->isEnabled());
    emit m_device->sigUpdateLogoUploadProgress(4);
    // A report equal to the maximum is ignored, so the bar stays at 4 until the keypad's answer.
    emit m_device->sigUpdateLogoUploadProgress(10); // the maximum: left to the answer
    QCOMPARE(window->progressBar()->value(), 4);

    if (end == "finished")
        emit m_device->sigLogoUploaded();
    else if (end == "error")
        emit m_device->sigLogoUploadError();
    else
        emit m_device->sigExceededLogoSizeLimit();

    // A finished upload fills the bar to 10; a failure leaves it at 4 and swaps the bar for a
    // status text. A late report of 9 after the finish must not move the bar back.
    QCOMPARE(window->progressBar()->value(), value);
    if (end == "finished") {
        // The write thread's last report may come after the keypad's answer.
        emit m_device->sigUpdateLogoUploadProgress(9);
        QCOMPARE(window->progressBar()->value(), value);
    }
    QCOMPARE(window->progressBar()->isVisible(), status.isEmpty());
    QCOMPARE(window->statusLabel()->isVisible(), !status.isEmpty());
    if (!status.isEmpty())
        QCOMPARE(window->statusLabel()->text(), status);
    // However the upload ends, the controls are given back.
    QVERIFY(window->pathField()->isEnabled() && window->updateButton()->isEnabled());
    QVERIFY(!location || location->isEnabled());
}

void TestDeviceUploadWindows::closingForgetsTheDeviceAndShowingResets()
{
    OVScreensaverUpdateWindow window;
    window.setCurrentDevice(m_device.get());
    window.show();
    window.pathField()->setText(QStringLiteral("/somewhere/picture.png"));
    window.locationBox()->setCurrentIndex(2);
    emit m_device->sigSetUploadProgressMaxSize(10);
    emit m_device->sigLogoUploadError();

    // Closing disconnects the device: a later report of 20 leaves the maximum at 10.
    window.close();
    QVERIFY(!window.currentDevice());
    emit m_device->sigSetUploadProgressMaxSize(20); // no longer connected
    QCOMPARE(window.progressBar()->maximum(), 10);

    OVDevice other(nullptr, nullptr);
    window.setCurrentDevice(&other);
    // Showing again with another device clears the path, location, status and value, and connects
    // the new device.
    window.show();
    QVERIFY(window.pathField()->text().isEmpty());
    QCOMPARE(window.locationBox()->currentIndex(), 0);
    QVERIFY(window.progressBar()->isVisible() && !window.statusLabel()->isVisible());
    QCOMPARE(window.progressBar()->value(), 0);
    emit other.sigSetUploadProgressMaxSize(30);
    QCOMPARE(window.progressBar()->maximum(), 30);
    window.close();
}

void TestDeviceUploadWindows::closingCancelsOnlyAnUnfinishedUpload_data()
{
    QTest::addColumn<bool>("finishedFirst");
    QTest::newRow("after a finished upload: nothing cancelled") << true;
    QTest::newRow("below the maximum: cancelled") << false;
}

// A large upload the held keypad cannot take keeps the next one queued
// until the window is closed; a cancelled one never arrives.
void TestDeviceUploadWindows::closingCancelsOnlyAnUnfinishedUpload()
{
    QFETCH(bool, finishedFirst);
    QVERIFY(m_keypad.open(*m_device));
    OVScreensaverUpdateWindow window;
    window.setCurrentDevice(m_device.get());
    window.show();
    const QString path = writePicture(Screensaver, QSize(320, 240));
    window.pathField()->setText(path);
    // With a finished upload first, the bar sits at its maximum, so closing has nothing unfinished
    // to cancel.
    if (finishedFirst) {
        QSignalSpy answered(m_device.get(), &OVDevice::sigLogoUploaded);
        window.startUpload();
        QVERIFY(answered.wait(kWait));
        QTRY_COMPARE_WITH_TIMEOUT(window.progressBar()->value(), window.progressBar()->maximum(), kWait);
    }

    // The held keypad cannot take the 4 MiB item (4 * 1024 * 1024 = 4194304 bytes) or the finish
    // command queued after it, so the screensaver upload queued next stays waiting while the
    // window is closed.
    m_keypad.hold(true);
    ImageStruct large;
    large.type = ImageStruct::AnimatedImage;
    large.location = 1;
    large.data = QByteArray(4 * 1024 * 1024, '\x5a');
    m_device->appendSendData(QList<ImageStruct>{large, m_device->getFinishCommand()}, false);
    window.startUpload();
    window.close();
    m_keypad.hold(false);

    // Two screensaver codes arrive when the queued upload was not cancelled (the earlier one plus
    // the queued one), and none arrive when closing cancelled it.
    const QStringList codes = m_keypad.settledCodes(*m_device);
    QCOMPARE(codes.count("SCREENSAVER"), finishedFirst ? 2 : 0);
}

QTEST_MAIN(TestDeviceUploadWindows)
#include "tst_deviceuploadwindows.moc"
