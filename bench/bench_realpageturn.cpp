// Page turns of the real Orvane program, measured from outside.
//
// A profile of 6 pages, each with 14 photo keys (400 x 400 PNGs with fine
// grain, a picture of its own per key and page, a title each) and a "next
// page" key at location 15, is made with the profile store in a data folder
// that one untimed start prepared; the device configuration points at it.
// Each run starts a headless VirtualKeypad and the real Orvane on a private
// Xvfb (platform "xcb"), waits for the first page and for the start to
// settle, then clicks the "next page" key through the keypad's control
// socket and times each turn from the click until the keypad holds the
// whole new page, 100 ms after the last turn was held:
//   - fresh: the first visit of pages 2 to 6 since the start; no key of
//     them was composed or decoded before. Their end is read from the
//     keypad's command log (CLEAR_ALL, the key images, FINISH);
//   - cached: the turns after that, round and round, every page shown
//     before. Their end is when the keypad shows the new page's picture at
//     location 1 (the keypad shows a page's images together at FINISH).
// The floor writes the same page (CLEAR_ALL, 15 key images, FINISH) on a
// bare socket to the keypad, encoded beforehand, and detects its end the
// same way; with it, one control round trip (the detection's resolution).
//
//   bench_realpageturn [--runs N] [--turns N]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QPoint>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"
#include "benchkeypad.h"
#include "benchphoto.h"
#include "benchorvane.h"
#include "profiles/ovprofilemanager.h"
#include "xvfbserver.h"

namespace {

constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
constexpr int kPageCount = 6;
constexpr int kKeys = 15;
constexpr int kNextKey = 15;
constexpr int kPictureSide = 400;
constexpr int kReportSize = 512;
constexpr int kTurnLimitMs = 10000;
// What the program does after its first page (plugins, web pages) is let
// settle before turns are timed.
constexpr int kSettleMs = 5000;
// Turns a quick hand makes: each starts once the window has drawn the last
// one, as when a person presses the key again.
constexpr int kBetweenTurnsMs = 100;
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kSerial = QStringLiteral("VKTURN01");

QString coordinatesOf(int location)
{
    const QPoint at = Utilities::getCoordinatesByLocation(kModel, location);
    return QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
}

ActionData photoKey(const ProfileData &page, int pageIndex, int location)
{
    const QString picture = QStringLiteral("photo-%1.png").arg(location);
    grainyPhoto(pageIndex * kKeys + location, kPictureSide).save(page.profilePath + "/Images/" + picture, "PNG");
    const QJsonObject state{{"Image", picture},
                            {"Title", QStringLiteral("Page %1\nKey %2").arg(pageIndex + 1).arg(location)},
                            {"ShowTitle", true},
                            {"TitleColor", "#ffffff"},
                            {"TitleAlignment", "bottom"},
                            {"FontFamily", "DejaVu Sans"},
                            {"FontSize", 9}};
    ActionData action;
    action.UUID = QString(OVBuiltInActions::kWebsite);
    action.ActionID = QStringLiteral("turn-key-%1-%2").arg(pageIndex).arg(location);
    action.Name = QStringLiteral("Website");
    action.States = QJsonArray{state};
    action.coordinates = coordinatesOf(location);
    return action;
}

ActionData nextPageKey()
{
    ActionData action;
    action.UUID = QString(OVBuiltInActions::kNextPage);
    action.ActionID = QStringLiteral("turn-next");
    action.Name = QStringLiteral("Next Page");
    action.States = QJsonArray{QJsonObject{{"Title", "Next"}, {"ShowTitle", true}}};
    action.coordinates = coordinatesOf(kNextKey);
    return action;
}

// Made with the profile store, as the window makes them, in the data
// folder of the home this process runs in.
bool makeProfile()
{
    OVProfileManager *store = OVProfileManager::instance();
    QList<ProfileData> pages{store->createProfile(kModel, kSerial)};
    for (int i = 1; i < kPageCount; ++i)
        pages.append(store->createPageProfile(kModel, pages.first().profileName));
    QJsonArray names;
    for (int i = 0; i < pages.size(); ++i) {
        const ProfileData &page = pages.at(i);
        if (page.profilePath.isEmpty() || !QDir().mkpath(page.profilePath + "/Images"))
            return false;
        for (int location = 1; location < kKeys; ++location) {
            if (!store->onInsertAction(page.profileName, page.profilePath,
                                       photoKey(page, i, location)))
                return false;
        }
        if (!store->onInsertAction(page.profileName, page.profilePath, nextPageKey()))
            return false;
        names.append(page.profileName);
    }
    const ProfileData &main = pages.first();
    OVProfileManager::saveProfilePages(QJsonObject{{"Pages", names}, {"Current", main.profileName}},
                                       main.profileName, main.profilePath);
    const bool saved = Utilities::saveDeviceConfig(kModel, main.profileName, main.profilePath);
    OVProfileManager::release();
    return saved;
}

struct Samples
{
    std::vector<qint64> fresh;
    std::vector<qint64> cached;
    std::vector<double> runMedians;
};

class TurnBench
{
public:
    TurnBench(const QString &display, const QString &runtime, const QString &home)
        : m_display(display), m_runtime(runtime), m_home(home)
    {
    }

    bool prepare();
    bool run(int turns, Samples &samples);
    bool measureFloor(int samples, std::vector<qint64> &floor, std::vector<qint64> &poll);

private:
    bool startBoth();
    // A page of at least `images` key images held from log line `from` on.
    bool waitForPage(int from, int images, qint64 *nanoseconds = nullptr,
                     const QElapsedTimer *clock = nullptr);
    bool waitForPicture(const QString &expected, const QElapsedTimer &clock, qint64 *nanoseconds);
    QString pictureAtOne() { return m_keypad.control().command("image 1"); }
    QMap<int, QByteArray> shownImages();
    bool takePagesForTheFloor(int turns);

    QString m_display;
    QString m_runtime;
    QString m_home;
    BenchKeypad m_keypad;
    bool m_keypadStarted = false;
    BenchOrvane m_orvane;
    // The picture each page shows at location 1, and every page's images.
    QStringList m_firstPictures;
    QList<QMap<int, QByteArray>> m_pageImages;
};

bool TurnBench::startBoth()
{
    // A fresh keypad each time keeps its command log short.
    if (m_keypadStarted)
        m_keypad.stop();
    m_keypadStarted = true;
    return m_keypad.start(m_runtime, kModel, kVid, kPid, kSerial)
        && m_orvane.start(m_display, m_runtime, m_home);
}

bool TurnBench::waitForPage(int from, int images, qint64 *nanoseconds,
                            const QElapsedTimer *clock)
{
    const QDeadlineTimer deadline(kTurnLimitMs);
    while (!deadline.hasExpired()) {
        if (holdsPage(keypadLog(m_keypad.control()), from, images)) {
            if (nanoseconds)
                *nanoseconds = clock->nsecsElapsed();
            return true;
        }
    }
    return false;
}

bool TurnBench::waitForPicture(const QString &expected, const QElapsedTimer &clock,
                               qint64 *nanoseconds)
{
    const QDeadlineTimer deadline(kTurnLimitMs);
    while (!deadline.hasExpired()) {
        if (pictureAtOne() == expected) {
            *nanoseconds = clock.nsecsElapsed();
            return true;
        }
    }
    return false;
}

// One untimed start makes the data folder, the default profiles and the
// database; then the bench's profile joins them.
bool TurnBench::prepare()
{
    if (!startBoth() || !waitForPage(0, 1))
        return false;
    m_orvane.stop();
    m_keypad.stop();
    return makeProfile();
}

bool TurnBench::run(int turns, Samples &samples)
{
    if (!startBoth() || !waitForPage(0, 1)) {
        std::fprintf(stderr, "the first page was not held\n");
        return false;
    }
    QThread::msleep(kSettleMs);
    // Each start encodes its pages anew: what location 1 shows on each.
    m_firstPictures = QStringList{pictureAtOne()};
    // Pages 2 to 6, none shown since the start.
    for (int page = 1; page < kPageCount; ++page) {
        QThread::msleep(kBetweenTurnsMs);
        const int from = int(keypadLog(m_keypad.control()).size());
        QElapsedTimer clock;
        clock.start();
        qint64 took = 0;
        if (m_keypad.control().command(QStringLiteral("click %1").arg(kNextKey)) != "ok"
            || !waitForPage(from, kKeys, &took, &clock)) {
            std::fprintf(stderr, "page %d was not held\n", page + 1);
            return false;
        }
        samples.fresh.push_back(took);
        m_firstPictures.append(pictureAtOne());
    }
    std::vector<qint64> cached;
    for (int turn = 0; turn < turns; ++turn) {
        QThread::msleep(kBetweenTurnsMs);
        const QString expected = m_firstPictures.at(turn % kPageCount);
        QElapsedTimer clock;
        clock.start();
        qint64 took = 0;
        if (m_keypad.control().command(QStringLiteral("click %1").arg(kNextKey)) != "ok"
            || !waitForPicture(expected, clock, &took)) {
            std::fprintf(stderr, "cached turn %d did not show page %d\n", turn,
                         turn % kPageCount + 1);
            return false;
        }
        cached.push_back(took);
    }
    samples.runMedians.push_back(summarise(cached).median);
    samples.cached.insert(samples.cached.end(), cached.begin(), cached.end());
    if (m_pageImages.isEmpty() && !takePagesForTheFloor(turns))
        return false;
    m_orvane.stop();
    return m_keypad.waitForStatus("disconnected");
}

QMap<int, QByteArray> TurnBench::shownImages()
{
    QMap<int, QByteArray> images;
    for (int location = 1; location <= kKeys; ++location) {
        const QString image = m_keypad.control().command(QStringLiteral("image %1").arg(location));
        images.insert(location, QByteArray::fromBase64(image.toLatin1()));
    }
    return images;
}

// The page on show after `turns` cached turns and the next one.
bool TurnBench::takePagesForTheFloor(int turns)
{
    m_pageImages.append(shownImages());
    QElapsedTimer clock;
    clock.start();
    qint64 took = 0;
    if (m_keypad.control().command(QStringLiteral("click %1").arg(kNextKey)) != "ok"
        || !waitForPicture(m_firstPictures.at(turns % kPageCount), clock, &took))
        return false;
    m_pageImages.append(shownImages());
    return true;
}

// The two pages written alternately on a bare socket, as turns show them.
bool TurnBench::measureFloor(int samples, std::vector<qint64> &floor, std::vector<qint64> &poll)
{
    RawSocket link;
    if (!link.connectTo(m_keypad.socketPath()) || !m_keypad.waitForStatus("connected"))
        return false;
    QList<QByteArray> pages;
    QStringList expected;
    for (const QMap<int, QByteArray> &images : std::as_const(m_pageImages)) {
        pages.append(pageMessages(images, kReportSize).join());
        expected.append(QString::fromLatin1(images.value(1).toBase64()));
    }
    for (int i = 0; i < samples; ++i) {
        QElapsedTimer clock;
        clock.start();
        qint64 took = 0;
        if (!link.writeAll(pages.at(i % 2)) || !waitForPicture(expected.at(i % 2), clock, &took))
            return false;
        floor.push_back(took);
        QElapsedTimer oneRead;
        oneRead.start();
        pictureAtOne();
        poll.push_back(oneRead.nsecsElapsed());
    }
    link.close();
    m_keypad.stop();
    return true;
}

QString line(const QString &name, const std::vector<qint64> &samples)
{
    const Summary summary = summarise(samples);
    const qint64 slowest = *std::max_element(samples.begin(), samples.end());
    return QStringLiteral("%1 %2 %3 %4 %5\n")
        .arg(name, -48)
        .arg(int(samples.size()), 6)
        .arg(summary.median / 1000.0, 10, 'f', 2)
        .arg(summary.p99 / 1000.0, 10, 'f', 2)
        .arg(double(slowest) / 1e6, 10, 'f', 2);
}

} // namespace

int main(int argc, char *argv[])
{
    const BenchOrvaneFolders folders;
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    const int runsAt = int(app.arguments().indexOf("--runs"));
    const int runs = runsAt > 0 ? qMax(1, app.arguments().value(runsAt + 1).toInt()) : 3;
    const int turns = optionValue(app.arguments(), "--turns", 100);
    QTextStream out(stdout);

    XvfbServer xvfb;
    QString error;
    if (!xvfb.start(&error, nullptr, QSize(1280, 1024))) {
        out << "Xvfb: " << error << '\n';
        return 1;
    }
    out << "before the runs, " << loadAverages() << '\n';
    TurnBench bench(xvfb.display(), folders.runtime(), folders.home());
    if (!bench.prepare()) {
        out << "The data folder and the profile could not be prepared\n";
        return 1;
    }
    Samples samples;
    for (int i = 0; i < runs; ++i) {
        if (!bench.run(turns, samples)) {
            out << "Run " << i + 1 << ": a page did not reach the keypad in time\n";
            return 1;
        }
    }
    std::vector<qint64> floor, poll;
    if (!bench.measureFloor(turns, floor, poll)) {
        out << "The floor could not be measured\n";
        return 1;
    }
    const auto [lowest, highest] =
        std::minmax_element(samples.runMedians.begin(), samples.runMedians.end());
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg("page turn, click to the keypad holding it (ms)", -48)
               .arg("turns", 6)
               .arg("median", 10)
               .arg("p99", 10)
               .arg("slowest", 10);
    out << line("15 keys never shown since the start", samples.fresh)
        << line("keys shown before", samples.cached)
        << line("floor: the page on a bare socket", floor)
        << line("one control round trip (detection step)", poll);
    out << QStringLiteral("cached turn medians of the %1 runs: %2 to %3 ms\n")
               .arg(runs)
               .arg(*lowest / 1000.0, 0, 'f', 2)
               .arg(*highest / 1000.0, 0, 'f', 2);
    out << QStringLiteral("cached turn / floor: %1\n")
               .arg(summarise(samples.cached).median / summarise(floor).median, 0, 'f', 1);
    out << "at the end, " << loadAverages() << '\n';
    return 0;
}
