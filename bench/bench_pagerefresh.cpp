// Whole pages of the device view against a headless VirtualKeypad process.
//
// Two pages of "TamblinDidaVur", made by the profile store: the main profile
// and one page profile, listed as the main profile's pages, with the device
// configuration pointing at the main profile. Each page holds 15 keys, each
// with its own 256 x 256 PNG from that page's "Images" folder (photo-like
// pictures with grain, and gradient icons) and a title. The view loads them
// with its own page bar (initPageWidget(), gotoPage()).
//
// Timed cases, each until the keypad has shown the page. The end is
// detected in band, as in bench_devicelink: an empty BOOT_LOGO follows the
// page, and the keypad, which handles messages in order, acknowledges it
// only after it has shown the page. The fence is queued as soon as the view
// says the page is ready (sigPageReady: queued, before the window's previews
// are drawn). The caller waits in its event loop, as the application does.
// - refreshDisplay() of the page on show: every key from the key image
//   cache, then CLEAR_ALL, 15 KEY_IMAGEs, FINISH.
// - a page turn (gotoPage(), the two pages alternately; what the release of
//   a page key runs) with both pages in the cache, also timed on the GUI
//   thread until the page is queued for the device and until gotoPage()
//   returns, with the slowest of at least 100 turns;
// - a page turn with the cache emptied before it (untimed): 15 keys
//   composed and encoded on the thread pool; decoded pictures stay cached.
// - without the device: the slots composing and encoding page 1 one key
//   after the other on this thread, the cache emptied before each round.
//
// The floors, measured on a bare Unix socket to the same keypad: one send()
// per message of the page and fence, encoded beforehand, until the ACK (the
// send floor); and before it 15 plain JPEG encodes of the composed keys,
// each at the quality the budget search ends on, checked to give the very
// bytes the view sends (the encode-and-send floor). A case whose keys come
// from the cache is set against the send floor, one that composes them
// against the encode floor it includes. Before and after timing, the control
// socket confirms that the keypad shows every image of the page byte for
// byte.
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
#include <QPainter>
#include <QPoint>
#include <QPushButton>
#include <QRadialGradient>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "benchhome.h"
#include "benchkeypad.h"
#include "benchphoto.h"
#include "devicecanvas/ovdevicedisplaywidget.h"
#include "devicecanvas/ovpages.h"
#include "keyslot/ovactioncanvaslabel.h"
#include "keyslot/ovkeyimagecache.h"
#include "ovlibrary/device/ovdevice.h"
#include "profiles/ovprofilemanager.h"
#include "plainjpeg.h"
#include "OVCommon/src/utilities.h"

namespace {

constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
constexpr int kByteBudget = 9000;
constexpr int kWarmUp = 3;
constexpr int kPageCount = 2;
// The slowest cached turn is taken over at least this many.
constexpr int kLeastCachedTurns = 100;
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kSerial = QStringLiteral("VKPAGE01");
const QStringList kTitles{"Scene\nIntro", "Mic\nMute", "Camera", "Lights", "Play",
                          "Next\nTrack", "Volume", "Chat", "Record", "Studio\nA",
                          "Break", "Outro", "Clip", "Deck\nB", "Stream"};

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

// Two photos to one icon, as a page of scenes and controls has; every key
// of every page a picture of its own.
QByteArray keyPng(int page, int key)
{
    const int seed = key + page * int(kTitles.size());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    (key % 3 == 2 ? icon(seed) : grainyPhoto(seed, 256)).save(&buffer, "PNG");
    return bytes;
}

QString pictureName(int key) { return QStringLiteral("key%1.png").arg(key); }

ActionData titledAction(int page, int key, const QString &coordinates)
{
    const QString title = kTitles.at((key + page * 7) % kTitles.size());
    const QJsonObject state{{"Image", pictureName(key)},  {"Title", title},
                            {"ShowTitle", true},          {"TitleColor", "#ffffff"},
                            {"TitleAlignment", "bottom"}, {"FontFamily", "DejaVu Sans"},
                            {"FontSize", 9}};
    ActionData action;
    action.UUID = QStringLiteral("com.example.bench.key");
    action.ActionID = QStringLiteral("bench-key-%1-%2").arg(page).arg(key);
    action.Name = QStringLiteral("Bench");
    action.States = QJsonArray{state, state};
    action.coordinates = coordinates;
    return action;
}

bool writePictures(const QString &folder, int page, int count)
{
    QDir().mkpath(folder);
    for (int key = 0; key < count; ++key) {
        QFile file(QDir(folder).filePath(pictureName(key)));
        if (!file.open(QIODevice::WriteOnly) || file.write(keyPng(page, key)) < 0)
            return false;
    }
    return true;
}

bool fillPage(const OVDeviceDisplayWidget &view, const ProfileData &profile, int page)
{
    const QList<OVActionCanvasLabel *> keySlots = view.getActionCanvasLabelList();
    if (profile.profilePath.isEmpty()
        || !writePictures(profile.profilePath + "/Images", page, int(keySlots.size())))
        return false;
    OVProfileManager *store = OVProfileManager::instance();
    for (int key = 0; key < keySlots.size(); ++key) {
        const QPoint at =
            Utilities::getCoordinatesByLocation(kModel, keySlots.at(key)->getLocation());
        const QString coordinates = QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
        if (!store->onInsertAction(profile.profileName, profile.profilePath,
                                   titledAction(page, key, coordinates)))
            return false;
    }
    return true;
}

// The main profile and a page profile as its first two pages, the device
// set to the main profile; the view's page bar then shows page 1.
bool makePages(OVDeviceDisplayWidget &view)
{
    OVProfileManager *store = OVProfileManager::instance();
    const ProfileData main = store->createProfile(kModel, kSerial);
    const ProfileData second = store->createPageProfile(kModel, main.profileName);
    if (main.profilePath.isEmpty() || second.profilePath.isEmpty()
        || !fillPage(view, main, 0) || !fillPage(view, second, 1))
        return false;
    const QJsonObject pages{{"Pages", QJsonArray{main.profileName, second.profileName}},
                            {"Current", main.profileName}};
    OVProfileManager::saveProfilePages(pages, main.profileName, main.profilePath);
    if (!Utilities::saveDeviceConfig(kModel, main.profileName, main.profilePath))
        return false;
    view.initPageWidget();
    const QList<QPushButton *> buttons = view.getPages()->pageButtons();
    return buttons.size() >= kPageCount
        && buttons.at(1)->property("PageID").toString() == second.profileName;
}

// Calls `then` once the view has the page a call of it started ready:
// composed and, with a device open, queued, before the window's previews
// are drawn. A page whose keys were all cached is ready within the call.
class PageQueued
{
public:
    explicit PageQueued(OVDeviceDisplayWidget &view) : m_view(view) {}

    template <typename Call>
    void run(Call call, std::function<void()> then)
    {
        QObject::connect(&m_view, &OVDeviceDisplayWidget::sigPageReady, &m_view, std::move(then),
                         Qt::SingleShotConnection);
        call();
    }

private:
    OVDeviceDisplayWidget &m_view;
};

struct Key
{
    int location = 0;
    QImage composed;
    int quality = -1;
    QByteArray bytes; // as the view sends them
};

using Page = QList<Key>;

QMap<int, QByteArray> imagesOf(const Page &page)
{
    QMap<int, QByteArray> images;
    for (const Key &key : page)
        images.insert(key.location, key.bytes);
    return images;
}

// Per sample of a floor: the encodes, the socket write until the ACK, both.
struct Floor
{
    std::vector<qint64> encodes, writes, total;
};

class Bench
{
public:
    explicit Bench(OVDeviceDisplayWidget &view) : m_view(view), m_pageQueued(view) {}
    bool start(const QString &runtime);
    void stop() { m_keypad.stop(); }
    // Shows each page and takes its composed images and the bytes the
    // slots make of them; false unless a plain encode at the fitting
    // quality gives the same bytes. Ends on page 1.
    bool collectPages();
    // The pages in turn, from the first of `order` on.
    bool measureFloor(const QList<int> &order, int samples, Floor &out);
    void measureComposeOnly(int samples, std::vector<qint64> &out);
    // With the device open: refreshes of page 1, then turns from page to
    // page with the cache kept, then with it emptied before each turn.
    bool measureView(int samples, std::vector<qint64> &refreshes, std::vector<qint64> &cachedTurns,
                     std::vector<qint64> &cachedTurnsQueued, std::vector<qint64> &cachedTurnsGui,
                     std::vector<qint64> &freshTurns);
    const QList<Page> &pages() const { return m_pages; }

private:
    bool turnTo(int page);
    bool collectPage(Page &page);
    qint64 encodeAll(const Page &page) const;
    // Times `call` until the keypad has shown `page`; with `gui`, until the
    // page was queued for the device and until `call` returned.
    struct GuiTimes
    {
        qint64 queued = 0;
        qint64 returned = 0;
    };
    bool timeUntilShown(const std::function<void()> &call, int page, qint64 &elapsed,
                        GuiTimes *gui = nullptr);
    bool measureTurns(int samples, bool emptyCache, std::vector<qint64> &out,
                      std::vector<qint64> *queued = nullptr,
                      std::vector<qint64> *returned = nullptr);

    OVDeviceDisplayWidget &m_view;
    PageQueued m_pageQueued;
    BenchKeypad m_keypad;
    QList<Page> m_pages;
    int m_shownPage = 0;
    int m_reportSize = 512;
    int m_fences = 0;
    EventWait m_wait;
};

bool Bench::start(const QString &runtime)
{
    QString model = kModel;
    int sizePlusOne = 0;
    return Utilities::getDevicePacketSize(model, m_reportSize, sizePlusOne)
           && m_keypad.start(runtime, kModel, kVid, kPid, kSerial);
}

// Without a device: until the page's composition is done.
bool Bench::turnTo(int page)
{
    bool queued = false;
    m_pageQueued.run([&] { m_view.gotoPage(page + 1); },
                     [&] {
                         queued = true;
                         m_wait.wake();
                     });
    m_shownPage = page;
    return m_wait.until([&] { return queued; });
}

bool Bench::collectPage(Page &page)
{
    for (OVActionCanvasLabel *slot : m_view.getActionCanvasLabelList()) {
        Key key;
        key.location = slot->getLocation();
        key.composed = slot->getThisImage(true);
        key.quality = PlainJpeg::fittingQuality(key.composed, kByteBudget);
        key.bytes = slot->getThisImageDataStruct().data;
        if (key.bytes.isEmpty() || PlainJpeg::encode(key.composed, key.quality) != key.bytes)
            return false;
        page.append(key);
    }
    return !page.isEmpty();
}

bool Bench::collectPages()
{
    for (int page = kPageCount - 1; page >= 0; --page) {
        Page keys;
        if (!turnTo(page) || !collectPage(keys))
            return false;
        m_pages.prepend(keys);
    }
    return true;
}

bool Bench::timeUntilShown(const std::function<void()> &call, int page, qint64 &elapsed,
                           GuiTimes *gui)
{
    OVDevice *device = m_view.getCurrentDevice();
    ImageStruct fence;
    fence.type = ImageStruct::BootLogo;
    fence.location = 1;
    const int before = m_fences;
    QElapsedTimer timer;
    timer.start();
    qint64 queued = 0;
    m_pageQueued.run(call, [&] {
        queued = timer.nsecsElapsed();
        device->appendSendData(fence, true);
    });
    if (gui)
        *gui = GuiTimes{queued, timer.nsecsElapsed()};
    if (!m_wait.until([&] { return m_fences > before; }))
        return false;
    elapsed = timer.nsecsElapsed();
    m_shownPage = page;
    return true;
}

bool Bench::measureTurns(int samples, bool emptyCache, std::vector<qint64> &out,
                         std::vector<qint64> *queued, std::vector<qint64> *returned)
{
    for (int i = 0; i < kWarmUp + samples; ++i) {
        const int page = (m_shownPage + 1) % kPageCount;
        if (emptyCache)
            OVKeyImageCache::instance().clear();
        qint64 elapsed = 0;
        GuiTimes gui;
        if (!timeUntilShown([&] { m_view.gotoPage(page + 1); }, page, elapsed, &gui))
            return false;
        if (i == 0 && !m_keypad.shows(imagesOf(m_pages.at(page))))
            return false;
        if (i >= kWarmUp) {
            out.push_back(elapsed);
            if (queued)
                queued->push_back(gui.queued);
            if (returned)
                returned->push_back(gui.returned);
        }
    }
    return m_keypad.shows(imagesOf(m_pages.at(m_shownPage)));
}

bool Bench::measureView(int samples, std::vector<qint64> &refreshes,
                        std::vector<qint64> &cachedTurns,
                        std::vector<qint64> &cachedTurnsQueued,
                        std::vector<qint64> &cachedTurnsGui, std::vector<qint64> &freshTurns)
{
    OVDevice *device = m_view.getCurrentDevice();
    int started = 0;
    QObject::connect(device, &OVDevice::sigWriteThreadHasStarted, device, [&] {
        ++started;
        m_wait.wake();
    });
    QObject::connect(device, &OVDevice::sigLogoUploaded, device, [&] {
        ++m_fences;
        m_wait.wake();
    });
    // Set here as well, so the figure does not hang on openDevice doing it.
    device->setPacketSize(m_reportSize);
    m_view.openDevice(kVid, kPid, QString(), -1, -1);
    if (!m_wait.until([&] { return started > 0; }))
        return false;
    bool ok = true;
    for (int i = 0; ok && i < kWarmUp + samples; ++i) {
        qint64 elapsed = 0;
        ok = timeUntilShown([&] { m_view.refreshDisplay(); }, m_shownPage, elapsed)
             && (i > 0 || m_keypad.shows(imagesOf(m_pages.at(m_shownPage))));
        if (ok && i >= kWarmUp)
            refreshes.push_back(elapsed);
    }
    ok = ok && m_keypad.shows(imagesOf(m_pages.at(m_shownPage)))
         && measureTurns(qMax(samples, kLeastCachedTurns), false, cachedTurns, &cachedTurnsQueued,
                         &cachedTurnsGui)
         && measureTurns(samples, true, freshTurns);
    QObject::disconnect(device, nullptr, device, nullptr);
    m_view.closeDevice();
    return ok && m_keypad.waitForStatus(QStringLiteral("disconnected"));
}

qint64 Bench::encodeAll(const Page &page) const
{
    qint64 bytes = 0;
    for (const Key &key : page)
        bytes += PlainJpeg::encode(key.composed, key.quality).size();
    return bytes;
}

bool Bench::measureFloor(const QList<int> &order, int samples, Floor &out)
{
    RawSocket host;
    if (!host.connectTo(m_keypad.socketPath())
        || !m_keypad.waitForStatus(QStringLiteral("connected")))
        return false;
    QList<QList<QByteArray>> messages;
    QList<qint64> expectedBytes;
    for (int page : order) {
        messages.append(pageMessages(imagesOf(m_pages.at(page)), m_reportSize));
        qint64 bytes = 0;
        for (const Key &key : m_pages.at(page))
            bytes += key.bytes.size();
        expectedBytes.append(bytes);
    }
    QElapsedTimer timer;
    int turn = 0;
    for (int i = 0; i < kWarmUp + samples; ++i) {
        turn = i % int(order.size());
        const Page &page = m_pages.at(order.at(turn));
        timer.start();
        if (encodeAll(page) != expectedBytes.at(turn))
            return false;
        const qint64 encoded = timer.nsecsElapsed();
        for (const QByteArray &bytes : messages.at(turn)) {
            if (!host.writeAll(bytes))
                return false;
        }
        const OVDeviceProtocol::Message ack = host.readMessage(m_reportSize);
        const qint64 elapsed = timer.nsecsElapsed();
        if (ack.code != OVDeviceProtocol::Ack || ack.argA != OVDeviceProtocol::BootLogo)
            return false;
        if (i == 0 && !m_keypad.shows(imagesOf(page)))
            return false;
        if (i >= kWarmUp) {
            out.encodes.push_back(encoded);
            out.writes.push_back(elapsed - encoded);
            out.total.push_back(elapsed);
        }
    }
    const bool shown = m_keypad.shows(imagesOf(m_pages.at(order.at(turn))));
    host.close();
    return shown && m_keypad.waitForStatus(QStringLiteral("disconnected"));
}

// What the slots alone cost: the calls a refresh made before pages were
// composed together, one key after another on this thread, no device. The
// cache is emptied before each round, so every key is composed and encoded.
void Bench::measureComposeOnly(int samples, std::vector<qint64> &out)
{
    const QList<OVActionCanvasLabel *> keySlots = m_view.getActionCanvasLabelList();
    QElapsedTimer timer;
    for (int i = 0; i < kWarmUp + samples; ++i) {
        OVKeyImageCache::instance().clear();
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
    Floor refreshFloor, turnFloor;
    std::vector<qint64> composeOnly, refreshes, cachedTurns, cachedTurnsQueued, cachedTurnsGui,
        freshTurns;
};

QString tableRow(const QString &name, const Summary &summary)
{
    return QStringLiteral("%1 %2 %3\n")
        .arg(name, -62)
        .arg(summary.median, 10, 'f', 1)
        .arg(summary.p99, 10, 'f', 1);
}

QString ratioRow(const QString &name, const Summary &value, const Summary &floor)
{
    return QStringLiteral("ratio %1: median %2, p99 %3\n")
        .arg(name)
        .arg(value.median / floor.median, 0, 'f', 2)
        .arg(value.p99 / floor.p99, 0, 'f', 2);
}

void report(const Bench &bench, int samples, const Results &results)
{
    qsizetype smallest = kByteBudget;
    qsizetype largest = 0;
    int lowest = 100;
    int highest = 0;
    for (const Page &page : bench.pages()) {
        for (const Key &key : page) {
            smallest = qMin(smallest, key.bytes.size());
            largest = qMax(largest, key.bytes.size());
            lowest = qMin(lowest, key.quality);
            highest = qMax(highest, key.quality);
        }
    }
    const Summary refreshEncodes = summarise(results.refreshFloor.encodes);
    const Summary refreshSend = summarise(results.refreshFloor.writes);
    const Summary turnSend = summarise(results.turnFloor.writes);
    const Summary turnBoth = summarise(results.turnFloor.total);
    const Summary composeOnly = summarise(results.composeOnly);
    const Summary refreshes = summarise(results.refreshes);
    const Summary cachedTurns = summarise(results.cachedTurns);
    const Summary freshTurns = summarise(results.freshTurns);
    const Summary cachedTurnsGui = summarise(results.cachedTurnsGui);
    const Summary cachedTurnsQueued = summarise(results.cachedTurnsQueued);
    const qint64 slowestTurn =
        *std::max_element(results.cachedTurns.begin(), results.cachedTurns.end());
    QTextStream output(stdout);
    output << "pages: " << bench.pages().size() << " of " << bench.pages().first().size()
           << " keys of " << kModel << ", JPEGs of " << smallest << ".." << largest
           << " bytes at quality " << lowest << ".." << highest << ", " << samples
           << " samples per case after " << kWarmUp << " warm-up\n";
    output << QStringLiteral("%1 %2 %3\n").arg("case", -62).arg("median us", 10).arg("p99 us", 10);
    output << tableRow("floor: plain JPEG encodes of page 1's composed keys", refreshEncodes)
           << tableRow("floor: bare socket write of page 1 until shown", refreshSend)
           << tableRow("floor: both, timed together", summarise(results.refreshFloor.total))
           << tableRow("floor: bare socket write of the page turned to until shown", turnSend)
           << tableRow("floor: its plain JPEG encodes and that write, timed together", turnBoth)
           << tableRow("slots compose and encode one by one, cache emptied, no device",
                       composeOnly)
           << tableRow("refreshDisplay() until shown, keys from the cache", refreshes)
           << tableRow("page turn, keys cached", cachedTurns)
           << tableRow("page turn, keys cached, GUI thread until the page is queued",
                       cachedTurnsQueued)
           << tableRow("page turn, keys cached, GUI thread until gotoPage() returns",
                       cachedTurnsGui)
           << tableRow("page turn, 15 keys composed fresh", freshTurns);
    output << QStringLiteral("slowest of %1 cached page turns until shown: %2 us\n")
                  .arg(results.cachedTurns.size())
                  .arg(slowestTurn / 1000.0, 0, 'f', 1);
    output << ratioRow("slots compose and encode / plain encodes floor", composeOnly,
                       refreshEncodes)
           << ratioRow("refresh from the cache / send floor", refreshes, refreshSend)
           << ratioRow("page turn, keys cached / send floor", cachedTurns, turnSend)
           << ratioRow("page turn, GUI thread until queued / send floor", cachedTurnsQueued,
                       turnSend)
           << ratioRow("page turn, GUI thread until returned / send floor", cachedTurnsGui,
                       turnSend)
           << ratioRow("page turn, 15 keys composed fresh / encode+send floor", freshTurns,
                       turnBoth);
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

    // The program makes its data folders at start; settings are looked up there.
    QDir().mkpath(Utilities::getOrvaneConfigPath());
    QDir().mkpath(Utilities::getOrvaneConfigPath());
    Results results;
    bool ok = false;
    {
        OVDeviceDisplayWidget view(kModel, kSerial, nullptr);
        view.initWidget(kModel, OVDeviceDisplayWidget::DisplayDirection0);
        Bench bench(view);
        if (!makePages(view) || !bench.collectPages()) {
            std::fprintf(stderr, "the pages did not compose as expected\n");
            return 1;
        }
        if (!bench.start(runtime.path())) {
            std::fprintf(stderr, "the virtual keypad did not start\n");
            return 1;
        }
        bench.measureComposeOnly(samples, results.composeOnly);
        ok = bench.measureFloor({0}, samples, results.refreshFloor)
             && bench.measureFloor({1, 0}, samples, results.turnFloor)
             && bench.measureView(samples, results.refreshes, results.cachedTurns,
                                  results.cachedTurnsQueued, results.cachedTurnsGui,
                                  results.freshTurns);
        bench.stop();
        if (ok)
            report(bench, samples, results);
    }
    OVProfileManager::release();
    if (!ok) {
        std::fprintf(stderr, "measurement failed\n");
        return 1;
    }
    return 0;
}
