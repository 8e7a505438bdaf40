// The device link against a headless VirtualKeypad process.
//
// (a) A page: CLEAR_ALL, 6 or 15 key images of about 9000 bytes (drawn
//     keys, encoded with Utilities::getImageByteArrayData at the 9000-byte
//     budget), FINISH, sent through OVDevice until the keypad has shown
//     them. Two floors write the same reports, encoded beforehand, through a
//     bare Unix socket to the same keypad: one send() per message, as
//     OVDevice writes to a virtual keypad (the floor it is compared with),
//     and one send() per report, as a USB device must be written (one
//     report per write; what OVDevice's USB transport would cost at best).
//     The end of a page is detected in band: an empty BOOT_LOGO follows the
//     FINISH, and the keypad, which handles messages strictly in order,
//     acknowledges it only after it has shown the page. The ACK is one report
//     back; OVDevice turns it into sigLogoUploaded. Both cases end on the
//     same ACK, so the fence costs them the same. Before and after timing,
//     the control socket confirms that the keypad shows the page's images.
// (b) A key press: from writing "press 11" to the keypad's control socket
//     until OVDevice emits sigHandleKeyEvents in this thread, which waits in
//     its event loop as the application does. The floor is the KEY report
//     arriving on a bare Unix socket host, which waits in poll().
//
//   bench_devicelink [--pages N] [--presses N]
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPainter>
#include <QRectF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <vector>

#include "benchkeypad.h"
#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/device/ovdeviceprotocol.h"
#include "OVCommon/src/utilities.h"

namespace {

using OVDeviceProtocol::Message;

constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
constexpr int kKeyCount = 15; // keys of the model
constexpr int kByteBudget = 9000;
constexpr int kPressLocation = 11; // top left
constexpr int kPageWarmUp = 20;
constexpr int kPressWarmUp = 200;
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kSerial = QStringLiteral("VKBENCH1");

int channel(int value) { return qBound(0, value, 255); }

// A user's picture key: a photo-like background with fine detail and a
// title, different for every location.
QImage drawnKey(int location)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    quint32 seed = quint32(location) * 2654435761u;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 27) - 16;
            const int r = 120 + int(80 * std::sin(x * 0.31 + location) * std::cos(y * 0.17));
            const int g = 110 + int(70 * std::sin((x + y) * 0.23 - location));
            const int b = 140 + int(60 * std::cos(x * 0.11 - y * 0.29));
            image.setPixel(x, y, qRgb(channel(r + grain), channel(g + grain), channel(b + grain)));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 60, 0, 100);
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 180));
    painter.fillRect(QRectF(0, 60, 100, 40), shade);
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 72, 100, 24), Qt::AlignCenter, QStringLiteral("Scene %1").arg(location));
    painter.end();
    return image;
}

class Bench
{
public:
    bool startKeypad(const QString &runtime);
    void stopKeypad() { m_keypad.stop(); }
    // With `perReport`, one send() a report as USB must; else one a
    // message, as OVDevice writes to a virtual keypad.
    bool measurePageFloor(int keys, int samples, bool perReport, std::vector<qint64> &out);
    bool measurePageDevice(int keys, int samples, std::vector<qint64> &out);
    bool measurePressFloor(int samples, std::vector<qint64> &out);
    bool measurePressDevice(int samples, std::vector<qint64> &out);
    const QList<QByteArray> &images() const { return m_images; }

    void makeImages();

private:
    bool keypadShowsThePage(int keys) { return m_keypad.shows(page(keys)); }
    bool waitForStatus(const QString &status) { return m_keypad.waitForStatus(status); }
    // The first `keys` images at the locations 1, 2, ...
    QMap<int, QByteArray> page(int keys) const;
    bool pressFloorOnce(RawSocket &host, const QString &command, int state, qint64 *elapsed);

    BenchKeypad m_keypad;
    QList<QByteArray> m_images;
    int m_reportSize = 512;
};

void Bench::makeImages()
{
    for (int location = 1; location <= kKeyCount; ++location) {
        QImage image = drawnKey(location);
        m_images.append(Utilities::getImageByteArrayData(kModel, image, kByteBudget));
    }
    QString model = kModel;
    int sizePlusOne = 0;
    Utilities::getDevicePacketSize(model, m_reportSize, sizePlusOne);
}

bool Bench::startKeypad(const QString &runtime)
{
    return m_keypad.start(runtime, kModel, kVid, kPid, kSerial);
}

QMap<int, QByteArray> Bench::page(int keys) const
{
    QMap<int, QByteArray> images;
    for (int i = 0; i < keys; ++i)
        images.insert(i + 1, m_images.at(i));
    return images;
}

bool Bench::measurePageFloor(int keys, int samples, bool perReport, std::vector<qint64> &out)
{
    RawSocket host;
    if (!host.connectTo(m_keypad.socketPath()) || !waitForStatus(QStringLiteral("connected")))
        return false;
    const QList<QByteArray> messages = pageMessages(page(keys), m_reportSize);
    QList<QByteArray> reports;
    for (const QByteArray &message : messages)
        for (qsizetype at = 0; at < message.size(); at += m_reportSize)
            reports.append(message.mid(at, m_reportSize));
    const QList<QByteArray> &writes = perReport ? reports : messages;
    QElapsedTimer timer;
    for (int i = 0; i < kPageWarmUp + samples; ++i) {
        timer.start();
        for (const QByteArray &bytes : writes) {
            if (!host.writeAll(bytes))
                return false;
        }
        const Message ack = host.readMessage(m_reportSize);
        const qint64 elapsed = timer.nsecsElapsed();
        if (ack.code != OVDeviceProtocol::Ack || ack.argA != OVDeviceProtocol::BootLogo)
            return false;
        if (i == 0 && !keypadShowsThePage(keys))
            return false;
        if (i >= kPageWarmUp)
            out.push_back(elapsed);
    }
    const bool shown = keypadShowsThePage(keys);
    host.close();
    return shown && waitForStatus(QStringLiteral("disconnected"));
}

bool Bench::measurePageDevice(int keyCount, int samples, std::vector<qint64> &out)
{
    OVDevice device(nullptr, nullptr);
    device.setPacketSize(m_reportSize);
    EventWait wait;
    int started = 0;
    int fences = 0;
    QObject::connect(&device, &OVDevice::sigWriteThreadHasStarted, [&] { ++started; wait.wake(); });
    QObject::connect(&device, &OVDevice::sigLogoUploaded, [&] { ++fences; wait.wake(); });
    if (!device.openHidDevice(kVid, kPid, QString(), -1, -1) || !wait.until([&] { return started > 0; }))
        return false;

    QList<ImageStruct> keys;
    for (int i = 0; i < keyCount; ++i) {
        ImageStruct record;
        record.type = ImageStruct::KeyImage;
        record.location = i + 1;
        record.data = m_images.at(i);
        keys.append(record);
    }
    ImageStruct fence;
    fence.type = ImageStruct::BootLogo;
    fence.location = 1;

    QElapsedTimer timer;
    for (int i = 0; i < kPageWarmUp + samples; ++i) {
        const int before = fences;
        timer.start();
        device.addClearAllCommand();
        for (const ImageStruct &key : keys)
            device.appendSendData(key, false);
        device.addFinishCommand();
        device.appendSendData(fence, true);
        if (!wait.until([&] { return fences > before; }))
            return false;
        const qint64 elapsed = timer.nsecsElapsed();
        if (i == 0 && !keypadShowsThePage(keyCount))
            return false;
        if (i >= kPageWarmUp)
            out.push_back(elapsed);
    }
    const bool shown = keypadShowsThePage(keyCount);
    device.closeHidDevice();
    return shown && waitForStatus(QStringLiteral("disconnected"));
}

bool Bench::pressFloorOnce(RawSocket &host, const QString &command, int state, qint64 *elapsed)
{
    QElapsedTimer timer;
    timer.start();
    if (!m_keypad.control().writeAll(command.toUtf8() + '\n'))
        return false;
    const Message event = host.readMessage(m_reportSize);
    *elapsed = timer.nsecsElapsed();
    return event.code == OVDeviceProtocol::KeyEvent && event.argB == state
           && m_keypad.control().readLine() == QLatin1String("ok");
}

bool Bench::measurePressFloor(int samples, std::vector<qint64> &out)
{
    RawSocket host;
    if (!host.connectTo(m_keypad.socketPath()) || !waitForStatus(QStringLiteral("connected")))
        return false;
    const QString press = QStringLiteral("press %1").arg(kPressLocation);
    const QString release = QStringLiteral("release %1").arg(kPressLocation);
    for (int i = 0; i < kPressWarmUp + samples; ++i) {
        qint64 elapsed = 0;
        qint64 ignored = 0;
        if (!pressFloorOnce(host, press, 1, &elapsed) || !pressFloorOnce(host, release, 0, &ignored))
            return false;
        if (i >= kPressWarmUp)
            out.push_back(elapsed);
    }
    host.close();
    return waitForStatus(QStringLiteral("disconnected"));
}

bool Bench::measurePressDevice(int samples, std::vector<qint64> &out)
{
    OVDevice device(nullptr, nullptr);
    device.setPacketSize(m_reportSize);
    EventWait wait;
    int started = 0;
    int events = 0;
    int lastState = -1;
    int lastCode = -1;
    QElapsedTimer timer;
    qint64 elapsed = 0;
    QObject::connect(&device, &OVDevice::sigWriteThreadHasStarted, [&] { ++started; wait.wake(); });
    QObject::connect(&device, &OVDevice::sigHandleKeyEvents, [&](int code, int state) {
        elapsed = timer.nsecsElapsed();
        lastCode = code;
        lastState = state;
        ++events;
        wait.wake();
    });
    if (!device.openHidDevice(kVid, kPid, QString(), -1, -1) || !wait.until([&] { return started > 0; })
        || !waitForStatus(QStringLiteral("connected")))
        return false;

    const auto once = [&](const QString &command, int state) {
        const int before = events;
        timer.start();
        if (!m_keypad.control().writeAll(command.toUtf8() + '\n'))
            return false;
        return wait.until([&] { return events > before; }) && lastState == state
               && Utilities::mapToSoftwareLocation(kModel, lastCode) == kPressLocation
               && m_keypad.control().readLine() == QLatin1String("ok");
    };
    const QString press = QStringLiteral("press %1").arg(kPressLocation);
    const QString release = QStringLiteral("release %1").arg(kPressLocation);
    for (int i = 0; i < kPressWarmUp + samples; ++i) {
        if (!once(press, 1))
            return false;
        const qint64 pressed = elapsed;
        if (!once(release, 0))
            return false;
        if (i >= kPressWarmUp)
            out.push_back(pressed);
    }
    device.closeHidDevice();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing the keys' titles needs a GUI application; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A throw-away home and socket folder: never the user's settings or keypads.
    QTemporaryDir home;
    QTemporaryDir runtime;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int pageCount = optionValue(arguments, QStringLiteral("--pages"), 300);
    const int presses = optionValue(arguments, QStringLiteral("--presses"), 3000);

    Bench bench;
    bench.makeImages();
    if (!bench.startKeypad(runtime.path())) {
        std::fprintf(stderr, "the virtual keypad did not start\n");
        return 1;
    }
    struct PageCases
    {
        int keys;
        std::vector<qint64> perMessage, perReport, device;
    };
    std::vector<PageCases> pages{{6, {}, {}, {}}, {kKeyCount, {}, {}, {}}};
    std::vector<qint64> pressFloor, pressDevice;
    bool ok = true;
    for (PageCases &page : pages) {
        ok = ok && bench.measurePageFloor(page.keys, pageCount, false, page.perMessage)
             && bench.measurePageFloor(page.keys, pageCount, true, page.perReport)
             && bench.measurePageDevice(page.keys, pageCount, page.device);
    }
    ok = ok && bench.measurePressFloor(presses, pressFloor) && bench.measurePressDevice(presses, pressDevice);
    bench.stopKeypad();
    if (!ok) {
        std::fprintf(stderr, "measurement failed\n");
        return 1;
    }

    qsizetype smallest = kByteBudget;
    qsizetype largest = 0;
    for (const QByteArray &image : bench.images()) {
        smallest = qMin(smallest, image.size());
        largest = qMax(largest, image.size());
    }
    QTextStream output(stdout);
    output << "page: JPEGs of " << smallest << ".." << largest << " bytes, " << pageCount
           << " pages per case after " << kPageWarmUp << " warm-up\n";
    output << QStringLiteral("%1 %2 %3\n").arg("case", -50).arg("median us", 10).arg("p99 us", 10);
    for (const PageCases &page : pages) {
        const Summary perMessage = summarise(page.perMessage);
        const Summary device = summarise(page.device);
        const QString keys = QString::number(page.keys);
        output << row(keys + QStringLiteral(" keys, bare socket, send() per message (floor)"), perMessage, true);
        output << row(keys + QStringLiteral(" keys, bare socket, send() per report (USB way)"),
                      summarise(page.perReport), true);
        output << row(keys + QStringLiteral(" keys, OVDevice"), device, true);
        output << QStringLiteral("%1 keys, ratio OVDevice / floor: median %2, p99 %3\n")
                      .arg(keys)
                      .arg(device.median / perMessage.median, 0, 'f', 2)
                      .arg(device.p99 / perMessage.p99, 0, 'f', 2);
    }
    const Summary floorPress = summarise(pressFloor);
    const Summary devicePress = summarise(pressDevice);
    output << "key press: " << presses << " presses per case after " << kPressWarmUp << " warm-up\n";
    output << row(QStringLiteral("press -> KEY report on a bare socket (floor)"), floorPress, true);
    output << row(QStringLiteral("press -> sigHandleKeyEvents (event loop)"), devicePress, true);
    output << QStringLiteral("ratio (OVDevice / floor): median %1, p99 %2\n")
                  .arg(devicePress.median / floorPress.median, 0, 'f', 2)
                  .arg(devicePress.p99 / floorPress.p99, 0, 'f', 2);
    return 0;
}
