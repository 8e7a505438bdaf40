// A whole page of the device view against a headless VirtualKeypad process.
//
// The view of "TamblinDidaVur" holds 15 keys, each with its own 256 x 256
// PNG from the page's "Images" folder (photo-like pictures with grain, and
// gradient icons) and a title. Timed: from refreshDisplay() (every key
// composed and encoded by its slot, then CLEAR_ALL, 15 KEY_IMAGEs, FINISH
// queued with the device link) until the keypad has shown the page. The
// end is detected in band, as in bench_devicelink: an empty BOOT_LOGO
// follows the page, and the keypad, which handles messages in order,
// acknowledges it only after it has shown the page. The caller waits in its
// event loop, as the application does.
//
// The floor: 15 plain JPEG encodes of the composed key images, each at the
// quality the budget search ends on (checked to give the very bytes the
// view sends), plus one send() per message of the same page and fence,
// encoded beforehand, on a bare Unix socket to the same keypad. Before and
// after timing, the control socket confirms that the keypad shows every
// image of the page byte for byte.
//
//   bench_pagerefresh [--refreshes N]
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPainter>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchhome.h"
#include "benchkeypad.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "ovlibrary/device/ovdevice.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "profiles/ovprofilemanager.h"
#include "plainjpeg.h"
#include "OVCommon/src/utilities.h"

namespace {

constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
constexpr int kByteBudget = 9000;
constexpr int kWarmUp = 3;
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kSerial = QStringLiteral("VKPAGE01");
const QStringList kTitles{"Scene\nIntro", "Mic\nMute", "Camera", "Lights", "Play",
                          "Next\nTrack", "Volume", "Chat", "Record", "Studio\nA",
                          "Break", "Outro", "Clip", "Deck\nB", "Stream"};

int channel(int value) { return qBound(0, value, 255); }

// A user's own photo: fine detail and grain everywhere, different per key.
QImage photo(int key)
{
    QImage image(256, 256, QImage::Format_RGB32);
    quint32 seed = quint32(key + 1) * 2654435761u;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 27) - 16;
            const int r = 120 + int(80 * std::sin(x * 0.12 + key) * std::cos(y * 0.07));
            const int g = 110 + int(70 * std::sin((x + y) * 0.09 - key));
            const int b = 140 + int(60 * std::cos(x * 0.04 - y * 0.11 + key));
            image.setPixel(x, y, qRgb(channel(r + grain), channel(g + grain), channel(b + grain)));
        }
    }
    return image;
}

// An icon as users draw them: a gradient tile with a glowing disc.
QImage icon(int key)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 256, 256);
    background.setColorAt(0, QColor::fromHsv((key * 47) % 360, 200, 200));
    background.setColorAt(1, QColor::fromHsv((key * 47 + 90) % 360, 220, 120));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 36, 36);
    QRadialGradient glow(128, 100, 64);
    glow.setColorAt(0, QColor(255, 255, 255, 230));
    glow.setColorAt(1, QColor(255, 220, 120, 160));
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(128, 100), 56, 56);
    painter.end();
    return image;
}

// Two photos to one icon, as a page of scenes and controls has.
QByteArray keyPng(int key)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    (key % 3 == 2 ? icon(key) : photo(key)).save(&buffer, "PNG");
    return bytes;
}

QString pictureName(int key) { return QStringLiteral("key%1.png").arg(key); }

ActionData titledAction(int key)
{
    const QJsonObject state{{"Image", pictureName(key)},      {"Title", kTitles.at(key)},
                            {"ShowTitle", true},              {"TitleColor", "#ffffff"},
                            {"TitleAlignment", "bottom"},     {"FontFamily", "DejaVu Sans"},
                            {"FontSize", 9}};
    ActionData action;
    action.UUID = QStringLiteral("com.example.bench.key");
    action.ActionID = QStringLiteral("bench-key-%1").arg(key);
    action.Name = QStringLiteral("Bench");
    action.States = QJsonArray{state, state};
    return action;
}

bool writePictures(const QString &folder, int count)
{
    QDir().mkpath(folder);
    for (int key = 0; key < count; ++key) {
        QFile file(QDir(folder).filePath(pictureName(key)));
        if (!file.open(QIODevice::WriteOnly) || file.write(keyPng(key)) < 0)
            return false;
    }
    return true;
}

// Every slot of the view shows the page, each with its own picture.
bool fillPage(OVDeviceDisplayWidget &view)
{
    OVProfileManager *store = OVProfileManager::instance();
    const ProfileData main = store->createProfile(kModel, QString());
    const ProfileData page = store->createPageProfile(kModel, main.profileName);
    const QList<OVActionCanvasLabel *> keySlots = view.getActionCanvasLabelList();
    if (page.profilePath.isEmpty()
        || !writePictures(page.profilePath + "/Images", int(keySlots.size())))
        return false;
    for (int key = 0; key < keySlots.size(); ++key) {
        OVActionCanvasLabel *slot = keySlots.at(key);
        slot->setCurrentMainProfileName(main.profileName);
        slot->setCurrentMainProfilePath(main.profilePath);
        slot->setCurrentProfileName(page.profileName);
        slot->setCurrentProfilePath(page.profilePath);
        slot->setActionData(titledAction(key));
    }
    return true;
}

struct Key
{
    int location = 0;
    QImage composed;
    int quality = -1;
    QByteArray bytes; // as the view sends them
};

class Bench
{
public:
    bool start(const QString &runtime);
    void stop() { m_keypad.stop(); }
    // The composed images and the bytes the slots make of them; false
    // unless a plain encode at the fitting quality gives the same bytes.
    bool collectKeys(OVDeviceDisplayWidget &view);
    bool measureView(OVDeviceDisplayWidget &view, int samples, std::vector<qint64> &out);
    // Per sample: the encodes, the socket write until the ACK, both.
    bool measureFloor(int samples, std::vector<qint64> &encodes, std::vector<qint64> &writes,
                      std::vector<qint64> &total);
    void measureComposeOnly(OVDeviceDisplayWidget &view, int samples, std::vector<qint64> &out);
    const QList<Key> &keys() const { return m_keys; }

private:
    QMap<int, QByteArray> page() const;
    qint64 encodeAll() const;

    BenchKeypad m_keypad;
    QList<Key> m_keys;
    int m_reportSize = 512;
};

bool Bench::start(const QString &runtime)
{
    QString model = kModel;
    int sizePlusOne = 0;
    return Utilities::getDevicePacketSize(model, m_reportSize, sizePlusOne)
           && m_keypad.start(runtime, kModel, kVid, kPid, kSerial);
}

bool Bench::collectKeys(OVDeviceDisplayWidget &view)
{
    for (OVActionCanvasLabel *slot : view.getActionCanvasLabelList()) {
        Key key;
        key.location = slot->getLocation();
        key.composed = slot->getThisImage(true);
        key.quality = PlainJpeg::fittingQuality(key.composed, kByteBudget);
        key.bytes = slot->getThisImageDataStruct().data;
        if (key.bytes.isEmpty() || PlainJpeg::encode(key.composed, key.quality) != key.bytes)
            return false;
        m_keys.append(key);
    }
    return !m_keys.isEmpty();
}

QMap<int, QByteArray> Bench::page() const
{
    QMap<int, QByteArray> images;
    for (const Key &key : m_keys)
        images.insert(key.location, key.bytes);
    return images;
}

bool Bench::measureView(OVDeviceDisplayWidget &view, int samples, std::vector<qint64> &out)
{
    OVDevice *device = view.getCurrentDevice();
    EventWait wait;
    int started = 0;
    int fences = 0;
    QObject::connect(device, &OVDevice::sigWriteThreadHasStarted, device, [&] {
        ++started;
        wait.wake();
    });
    QObject::connect(device, &OVDevice::sigLogoUploaded, device, [&] { ++fences; wait.wake(); });
    // Set here as well, so the figure does not hang on openDevice doing it.
    device->setPacketSize(m_reportSize);
    view.openDevice(kVid, kPid, QString(), -1, -1);
    if (!wait.until([&] { return started > 0; }))
        return false;
    ImageStruct fence;
    fence.type = ImageStruct::BootLogo;
    fence.location = 1;
    QElapsedTimer timer;
    for (int i = 0; i < kWarmUp + samples; ++i) {
        const int before = fences;
        timer.start();
        view.refreshDisplay();
        device->appendSendData(fence, true);
        if (!wait.until([&] { return fences > before; }))
            return false;
        const qint64 elapsed = timer.nsecsElapsed();
        if (i == 0 && !m_keypad.shows(page()))
            return false;
        if (i >= kWarmUp)
            out.push_back(elapsed);
    }
    QObject::disconnect(device, nullptr, device, nullptr);
    const bool shown = m_keypad.shows(page());
    view.closeDevice();
    return shown && m_keypad.waitForStatus(QStringLiteral("disconnected"));
}

qint64 Bench::encodeAll() const
{
    qint64 bytes = 0;
    for (const Key &key : m_keys)
        bytes += PlainJpeg::encode(key.composed, key.quality).size();
    return bytes;
}

bool Bench::measureFloor(int samples, std::vector<qint64> &encodes, std::vector<qint64> &writes,
                         std::vector<qint64> &total)
{
    RawSocket host;
    if (!host.connectTo(m_keypad.socketPath())
        || !m_keypad.waitForStatus(QStringLiteral("connected")))
        return false;
    const QList<QByteArray> messages = pageMessages(page(), m_reportSize);
    qint64 expectedBytes = 0;
    for (const Key &key : m_keys)
        expectedBytes += key.bytes.size();
    QElapsedTimer timer;
    for (int i = 0; i < kWarmUp + samples; ++i) {
        timer.start();
        if (encodeAll() != expectedBytes)
            return false;
        const qint64 encoded = timer.nsecsElapsed();
        for (const QByteArray &bytes : messages) {
            if (!host.writeAll(bytes))
                return false;
        }
        const OVDeviceProtocol::Message ack = host.readMessage(m_reportSize);
        const qint64 elapsed = timer.nsecsElapsed();
        if (ack.code != OVDeviceProtocol::Ack || ack.argA != OVDeviceProtocol::BootLogo)
            return false;
        if (i == 0 && !m_keypad.shows(page()))
            return false;
        if (i >= kWarmUp) {
            encodes.push_back(encoded);
            writes.push_back(elapsed - encoded);
            total.push_back(elapsed);
        }
    }
    const bool shown = m_keypad.shows(page());
    host.close();
    return shown && m_keypad.waitForStatus(QStringLiteral("disconnected"));
}

// What the slots alone cost: the same calls refreshDisplay() makes, no device.
void Bench::measureComposeOnly(OVDeviceDisplayWidget &view, int samples, std::vector<qint64> &out)
{
    const QList<OVActionCanvasLabel *> keySlots = view.getActionCanvasLabelList();
    QElapsedTimer timer;
    for (int i = 0; i < kWarmUp + samples; ++i) {
        qint64 bytes = 0;
        timer.start();
        for (OVActionCanvasLabel *slot : keySlots)
            bytes += slot->getThisImageDataStruct().data.size();
        const qint64 elapsed = timer.nsecsElapsed();
        if (i >= kWarmUp && bytes > 0)
            out.push_back(elapsed);
    }
}

struct Results
{
    std::vector<qint64> view, composeOnly, floorEncodes, floorWrites, floor;
};

void report(const Bench &bench, int samples, const Results &results)
{
    qsizetype smallest = kByteBudget;
    qsizetype largest = 0;
    int lowest = 100;
    int highest = 0;
    for (const Key &key : bench.keys()) {
        smallest = qMin(smallest, key.bytes.size());
        largest = qMax(largest, key.bytes.size());
        lowest = qMin(lowest, key.quality);
        highest = qMax(highest, key.quality);
    }
    const Summary view = summarise(results.view);
    const Summary floor = summarise(results.floor);
    QTextStream output(stdout);
    output << "page refresh: " << bench.keys().size() << " keys of " << kModel << ", JPEGs of "
           << smallest << ".." << largest << " bytes at quality " << lowest << ".." << highest
           << ", " << samples << " refreshes per case after " << kWarmUp << " warm-up\n";
    output << QStringLiteral("%1 %2 %3\n").arg("case", -50).arg("median us", 10).arg("p99 us", 10);
    const QList<QPair<QString, Summary>> rows{
        {QStringLiteral("plain JPEG encodes of the composed keys"),
         summarise(results.floorEncodes)},
        {QStringLiteral("bare socket write of the page until shown"),
         summarise(results.floorWrites)},
        {QStringLiteral("floor: both, timed together"), floor},
        {QStringLiteral("slots compose and encode, no device"), summarise(results.composeOnly)},
        {QStringLiteral("refreshDisplay() until the keypad shows the page"), view}};
    for (const auto &[name, summary] : rows)
        output << row(name, summary, true);
    output << QStringLiteral("ratio refresh / floor: median %1, p99 %2\n")
                  .arg(view.median / floor.median, 0, 'f', 2)
                  .arg(view.p99 / floor.p99, 0, 'f', 2);
}

} // namespace

int main(int argc, char *argv[])
{
    // The slots draw their titles; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchHome home;
    QTemporaryDir runtime;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    // One info line per refresh would bury the table.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    const int samples = optionValue(app.arguments(), QStringLiteral("--refreshes"), 20);

    QDir().mkpath(Utilities::getAppDataLocation());
    QDir().mkpath(Utilities::getOrvaneConfigPath());
    Bench bench;
    Results results;
    bool ok = false;
    {
        OVDeviceDisplayWidget view(kModel, kSerial, nullptr);
        view.initWidget(kModel, OVDeviceDisplayWidget::DisplayDirection0);
        if (!fillPage(view) || !bench.collectKeys(view)) {
            std::fprintf(stderr, "the page did not compose as expected\n");
            return 1;
        }
        if (!bench.start(runtime.path())) {
            std::fprintf(stderr, "the virtual keypad did not start\n");
            return 1;
        }
        bench.measureComposeOnly(view, samples, results.composeOnly);
        ok = bench.measureFloor(samples, results.floorEncodes, results.floorWrites, results.floor)
             && bench.measureView(view, samples, results.view);
        bench.stop();
    }
    OVProfileManager::release();
    if (!ok) {
        std::fprintf(stderr, "measurement failed\n");
        return 1;
    }
    report(bench, samples, results);
    return 0;
}
