// How soon a soundboard key of the real Orvane program is heard, measured
// from outside, against paplay playing the same file.
//
// Runs in the headless environment (scripts/headless-env.sh): its sound
// server has the null sink "ci_null", which this program sets to full
// volume, unmuted, while it runs. The sink's monitor is recorded all along
// (parec, mono s16le at 44.1 kHz, 5 ms latency) by a thread that stamps
// each block of samples with the steady clock as it arrives; a sound's
// onset is the arrival of the first sample at a quarter of full level or
// more, and its loud run lasts until 10 ms pass below that level.
//
// The sound is a 600 ms WAV (44.1 kHz, 16-bit stereo, a 1 kHz cosine): its
// first 100 ms, the head, at amplitude 16000, full level from its first
// sample; the rest at half that. How much of the head is heard (from the
// onset to the last sample above three quarters of full level) tells whether
// the start of the file was cut; the whole loud run, whether anything was.
// The monitor is not exact to the sample where a stream joins the mix
// (paplay alone shows 95 to 100 ms of the head, 595 to 602 ms in all): only
// a loss well over 5 ms counts.
//
// Two kinds of round, interleaved, each started in silence:
//   - floor: `paplay <file>`, from just before QProcess::start();
//   - Orvane: the real program on a private Xvfb (platform "xcb") with a
//     headless VirtualKeypad, its profile holding a "Play Audio" key (volume
//     100, "Play/Stop") at location 11; from just before the "click 11" on
//     the keypad's control socket. A press while the key plays would stop
//     it, so each press waits until the keypad shows the key stopped again
//     and at least 1.2 s have passed since the last one.
// The first press after the start (the program's first sound) is given on
// its own. Orvane inherits this environment, so QT_MEDIA_BACKEND chooses
// its media backend; its sound server is the environment's (PULSE_SERVER),
// though its runtime folder is a private one.
//
//   bench_soundpress [--rounds N]
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"
#include "benchkeypad.h"
#include "benchorvane.h"
#include "profiles/ovprofilemanager.h"
#include "soundserver.h"
#include "xvfbserver.h"

extern char **environ;

namespace {

constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
constexpr int kSoundKey = 11;
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kSerial = QStringLiteral("VKSOUND1");
const QString kSink = QStringLiteral("ci_null");

constexpr int kRate = 44100;
constexpr int kToneMs = 600;
constexpr int kToneHz = 1000;
constexpr int kHeadMs = 100;
constexpr int kToneLevel = 16000;
constexpr int kBodyLevel = kToneLevel / 2;
constexpr int kLoudLevel = kToneLevel / 4;
constexpr int kHeadLevel = kToneLevel * 3 / 4;
constexpr qint64 kQuietSamples = kRate / 100;

constexpr int kStartLimitMs = 20000;
// What the program does after its first page (plugins, web pages) is let
// settle before the first press.
constexpr int kSettleMs = 5000;
constexpr int kOnsetLimitMs = 5000;
constexpr int kSilenceBeforeMs = 300;
constexpr int kBetweenPressesMs = 1200;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double samplesToMs(qint64 samples)
{
    return double(samples) * 1000.0 / kRate;
}

// A PCM WAV, 16-bit stereo: the tone at full level from its first sample,
// at half level after the head.
bool writeTone(const QString &path)
{
    const quint32 frames = quint32(kRate) * kToneMs / 1000;
    const quint32 dataBytes = frames * 4;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(2) << quint32(kRate) << quint32(kRate * 4)
        << quint16(4) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    const quint32 headFrames = quint32(kRate) * kHeadMs / 1000;
    for (quint32 i = 0; i < frames; ++i) {
        const int level = i < headFrames ? kToneLevel : kBodyLevel;
        const auto value = qint16(std::lround(level * std::cos(2 * M_PI * kToneHz * i / kRate)));
        out << value << value;
    }
    return out.status() == QDataStream::Ok;
}

// One stretch of sound on the monitor: when its first loud sample arrived,
// and where it starts, where its head ends and where it ends in the
// recorded stream.
struct SoundRun
{
    qint64 arrivalNs = 0;
    qint64 firstSample = 0;
    qint64 lastHeadSample = -1;
    qint64 lastSample = 0;
    bool ended = false;

    double headMs() const { return lastHeadSample < 0 ? 0 : samplesToMs(lastHeadSample - firstSample + 1); }
    double loudMs() const { return samplesToMs(lastSample - firstSample + 1); }
};

// parec on the sink's monitor, read by a thread of its own so that each
// block is stamped when it arrives, whatever the main thread waits for.
class MonitorRecorder
{
public:
    ~MonitorRecorder() { stop(); }

    bool start();
    void stop();
    bool waitForStream(int limitMs);
    // The first sound whose onset arrived at or after `sinceNs`; with
    // `ended`, once it has ended.
    bool waitForRun(qint64 sinceNs, bool ended, int limitMs, SoundRun *run);
    // Until nothing has been loud for `quietMs`.
    bool waitForQuiet(int quietMs, int limitMs);
    double medianBlockMs() const;

private:
    void readStream();
    void take(const qint16 *samples, size_t count, qint64 arrivalNs);
    template <typename Predicate>
    bool waitFor(int limitMs, Predicate done);

    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SoundRun> m_runs;
    bool m_open = false;
    qint64 m_samples = 0;
    qint64 m_lastLoudNs = 0;
    std::vector<qint64> m_blockArrivals;
};

bool MonitorRecorder::start()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    const QByteArray device = (kSink + ".monitor").toLatin1();
    const char *arguments[] = {"parec", "-d", device.constData(), "--raw", "--format=s16le",
                               "--channels=1", "--rate=44100", "--latency-msec=5", nullptr};
    const int spawned = posix_spawnp(&m_pid, "parec", &actions, nullptr,
                                     const_cast<char *const *>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        m_pid = -1;
        ::close(ends[0]);
        return false;
    }
    m_fd = ends[0];
    m_reader = std::thread([this] { readStream(); });
    return true;
}

void MonitorRecorder::stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (m_reader.joinable())
        m_reader.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void MonitorRecorder::readStream()
{
    char buffer[16384];
    size_t held = 0;
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer + held, sizeof buffer - held);
        const qint64 arrivalNs = nowNs();
        if (got <= 0)
            return;
        held += size_t(got);
        const size_t count = held / 2;
        qint16 samples[sizeof buffer / 2];
        std::memcpy(samples, buffer, count * 2);
        take(samples, count, arrivalNs);
        // An odd byte waits for its other half.
        if (held % 2)
            buffer[0] = buffer[held - 1];
        held %= 2;
    }
}

void MonitorRecorder::take(const qint16 *samples, size_t count, qint64 arrivalNs)
{
    {
        const std::lock_guard lock(m_mutex);
        m_blockArrivals.push_back(arrivalNs);
        for (size_t i = 0; i < count; ++i, ++m_samples) {
            const int level = std::abs(int(samples[i]));
            if (level >= kLoudLevel) {
                if (!m_open)
                    m_runs.push_back({arrivalNs, m_samples, -1, m_samples, false});
                m_open = true;
                m_runs.back().lastSample = m_samples;
                if (level >= kHeadLevel)
                    m_runs.back().lastHeadSample = m_samples;
                m_lastLoudNs = arrivalNs;
            } else if (m_open && m_samples - m_runs.back().lastSample > kQuietSamples) {
                m_runs.back().ended = true;
                m_open = false;
            }
        }
    }
    m_changed.notify_all();
}

template <typename Predicate>
bool MonitorRecorder::waitFor(int limitMs, Predicate done)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs), done);
}

bool MonitorRecorder::waitForStream(int limitMs)
{
    return waitFor(limitMs, [this] { return m_samples > 0; });
}

bool MonitorRecorder::waitForRun(qint64 sinceNs, bool ended, int limitMs, SoundRun *run)
{
    return waitFor(limitMs, [&] {
        const auto found = std::find_if(m_runs.cbegin(), m_runs.cend(), [&](const SoundRun &r) {
            return r.arrivalNs >= sinceNs;
        });
        if (found == m_runs.cend() || (ended && !found->ended))
            return false;
        *run = *found;
        return true;
    });
}

bool MonitorRecorder::waitForQuiet(int quietMs, int limitMs)
{
    const qint64 quietNs = qint64(quietMs) * 1000000;
    return waitFor(limitMs, [&] { return !m_open && nowNs() - m_lastLoudNs >= quietNs; });
}

double MonitorRecorder::medianBlockMs() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<qint64> gaps;
    for (size_t i = 1; i < m_blockArrivals.size(); ++i)
        gaps.push_back(m_blockArrivals[i] - m_blockArrivals[i - 1]);
    if (gaps.empty())
        return 0;
    std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
    return double(gaps[gaps.size() / 2]) / 1e6;
}

ActionData soundKey(const QString &soundPath)
{
    const QPoint at = Utilities::getCoordinatesByLocation(kModel, kSoundKey);
    ActionData action;
    action.UUID = QString(OVBuiltInActions::kPlayAudio);
    action.ActionID = QStringLiteral("sound-key");
    action.Name = QStringLiteral("Play Audio");
    action.Settings = QJsonObject{{"path", soundPath}, {"volume", 100}, {"actionType", 0},
                                  {"outputType", ""}};
    // Titles of their own: the keypad shows which state the key is in.
    action.States = QJsonArray{QJsonObject{{"Title", "Play"}, {"ShowTitle", true}},
                               QJsonObject{{"Title", "Playing"}, {"ShowTitle", true}}};
    action.coordinates = QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
    return action;
}

// Made with the profile store in the data folder of the home this process
// runs in, as the window makes it.
bool makeProfile(const QString &soundPath)
{
    OVProfileManager *store = OVProfileManager::instance();
    const ProfileData main = store->createProfile(kModel, kSerial);
    if (main.profilePath.isEmpty() || !store->onInsertAction(main.profileName, main.profilePath, soundKey(soundPath)))
        return false;
    OVProfileManager::saveProfilePages(
        QJsonObject{{"Pages", QJsonArray{main.profileName}}, {"Current", main.profileName}},
        main.profileName, main.profilePath);
    const bool saved = Utilities::saveDeviceConfig(kModel, main.profileName, main.profilePath);
    OVProfileManager::release();
    return saved;
}

// Onset after the start, how much of the head and of the whole sound was
// heard; a missed round has no onset.
struct Heard
{
    double onsetMs = -1;
    double headMs = 0;
    double loudMs = 0;
};

class SoundPressBench
{
public:
    SoundPressBench(const QString &display, const QString &runtime, const QString &home,
                    const QString &soundPath)
        : m_display(display), m_runtime(runtime), m_home(home), m_soundPath(soundPath)
    {
    }

    bool startRecorder() { return m_recorder.start() && m_recorder.waitForStream(kStartLimitMs); }
    bool prepare();
    bool startOrvane();
    Heard playFloor();
    Heard pressKey();
    void stop();
    double recorderBlockMs() const { return m_recorder.medianBlockMs(); }
    int lateStops() const { return m_lateStops; }

private:
    bool startBoth();
    bool waitForFirstPage();
    Heard listen(qint64 startNs);
    void waitUntilKeyStopped();
    QString keyPicture() { return m_keypad.control().command(QStringLiteral("image %1").arg(kSoundKey)); }

    QString m_display;
    QString m_runtime;
    QString m_home;
    QString m_soundPath;
    MonitorRecorder m_recorder;
    BenchKeypad m_keypad;
    bool m_keypadStarted = false;
    BenchOrvane m_orvane;
    QString m_stoppedPicture;
    qint64 m_lastPressNs = 0;
    int m_lateStops = 0;
};

bool SoundPressBench::startBoth()
{
    if (m_keypadStarted)
        m_keypad.stop();
    m_keypadStarted = true;
    return m_keypad.start(m_runtime, kModel, kVid, kPid, kSerial)
        && m_orvane.start(m_display, m_runtime, m_home);
}

bool SoundPressBench::waitForFirstPage()
{
    const QDeadlineTimer deadline(kStartLimitMs);
    while (!deadline.hasExpired()) {
        if (holdsPage(keypadLog(m_keypad.control()), 0, 1))
            return true;
        QThread::msleep(10);
    }
    return false;
}

// One untimed start makes the data folder, the default profiles and the
// database; then the bench's profile joins them.
bool SoundPressBench::prepare()
{
    if (!startBoth() || !waitForFirstPage())
        return false;
    m_orvane.stop();
    m_keypad.stop();
    m_keypadStarted = false;
    return makeProfile(m_soundPath);
}

bool SoundPressBench::startOrvane()
{
    if (!startBoth() || !waitForFirstPage())
        return false;
    QThread::msleep(kSettleMs);
    m_stoppedPicture = keyPicture();
    return !m_stoppedPicture.isEmpty();
}

void SoundPressBench::stop()
{
    m_orvane.stop();
    if (m_keypadStarted)
        m_keypad.stop();
    m_keypadStarted = false;
    m_recorder.stop();
}

Heard SoundPressBench::listen(qint64 startNs)
{
    SoundRun run;
    if (!m_recorder.waitForRun(startNs, false, kOnsetLimitMs, &run))
        return {};
    const double onsetMs = double(run.arrivalNs - startNs) / 1e6;
    m_recorder.waitForRun(startNs, true, kOnsetLimitMs, &run);
    return {onsetMs, run.headMs(), run.loudMs()};
}

Heard SoundPressBench::playFloor()
{
    m_recorder.waitForQuiet(kSilenceBeforeMs, kOnsetLimitMs);
    QProcess player;
    player.setProgram(QStringLiteral("paplay"));
    player.setArguments({m_soundPath});
    player.setStandardOutputFile(QProcess::nullDevice());
    const qint64 startNs = nowNs();
    player.start();
    const Heard heard = listen(startNs);
    player.waitForFinished(kOnsetLimitMs);
    return heard;
}

// Play/Stop: a press while the key plays would stop it.
void SoundPressBench::waitUntilKeyStopped()
{
    const QDeadlineTimer deadline(kOnsetLimitMs);
    while (keyPicture() != m_stoppedPicture) {
        if (deadline.hasExpired()) {
            ++m_lateStops;
            return;
        }
        QThread::msleep(10);
    }
}

Heard SoundPressBench::pressKey()
{
    waitUntilKeyStopped();
    const qint64 sinceLast = (nowNs() - m_lastPressNs) / 1000000;
    if (m_lastPressNs > 0 && sinceLast < kBetweenPressesMs)
        QThread::msleep(unsigned(kBetweenPressesMs - sinceLast));
    m_recorder.waitForQuiet(kSilenceBeforeMs, kOnsetLimitMs);
    const qint64 startNs = nowNs();
    m_lastPressNs = startNs;
    if (m_keypad.control().command(QStringLiteral("click %1").arg(kSoundKey)) != "ok")
        return {};
    return listen(startNs);
}

struct Column
{
    std::vector<double> onsets;
    std::vector<double> heads;
    std::vector<double> loud;
    int missed = 0;

    void add(const Heard &heard)
    {
        if (heard.onsetMs < 0) {
            ++missed;
            return;
        }
        onsets.push_back(heard.onsetMs);
        heads.push_back(heard.headMs);
        loud.push_back(heard.loudMs);
    }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double lowest(const std::vector<double> &values)
{
    return values.empty() ? std::nan("") : *std::min_element(values.begin(), values.end());
}

double highest(const std::vector<double> &values)
{
    return values.empty() ? std::nan("") : *std::max_element(values.begin(), values.end());
}

QString tableLine(const QString &name, const Column &column)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
        .arg(name, -40)
        .arg(int(column.onsets.size()), 6)
        .arg(column.missed, 6)
        .arg(median(column.onsets), 8, 'f', 1)
        .arg(lowest(column.onsets), 8, 'f', 1)
        .arg(highest(column.onsets), 8, 'f', 1)
        .arg(median(column.heads), 9, 'f', 1)
        .arg(median(column.loud), 9, 'f', 1);
}

QString roundList(const std::vector<double> &values)
{
    QStringList parts;
    for (double value : values)
        parts.append(QString::number(value, 'f', 1));
    return parts.join(' ');
}

void printReport(QTextStream &out, const Column &floor, const Column &keys, const Column &first)
{
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
               .arg("sound after the start (ms)", -40)
               .arg("heard", 6)
               .arg("missed", 6)
               .arg("median", 8)
               .arg("min", 8)
               .arg("max", 8)
               .arg("head", 9)
               .arg("whole", 9);
    out << tableLine(QStringLiteral("floor: paplay <file>"), floor)
        << tableLine(QStringLiteral("Orvane: Play Audio key press"), keys)
        << tableLine(QStringLiteral("Orvane: first press after the start"), first);
    out << "(median, min, max: the onset; head, whole: medians of how long the first "
        << kHeadMs << " ms and the whole file were heard)\n";
    out << QStringLiteral("Orvane median / paplay median: %1\n")
               .arg(median(keys.onsets) / median(floor.onsets), 0, 'f', 2);
    out << "onsets, paplay (ms): " << roundList(floor.onsets) << '\n'
        << "onsets, Orvane (ms): " << roundList(keys.onsets) << '\n'
        << "heard of the head, paplay (ms): " << roundList(floor.heads) << '\n'
        << "heard of the head, Orvane (ms): " << roundList(keys.heads) << '\n'
        << "heard of the head, Orvane's first press (ms): " << roundList(first.heads) << '\n'
        << "heard in all, paplay (ms): " << roundList(floor.loud) << '\n'
        << "heard in all, Orvane (ms): " << roundList(keys.loud) << '\n'
        << "heard in all, Orvane's first press (ms): " << roundList(first.loud) << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray soundRuntime = qgetenv("XDG_RUNTIME_DIR");
    // Orvane runs in a runtime folder of its own: the sound server must stay
    // the one the recorder listens to.
    qputenv("PULSE_SERVER", "unix:" + soundRuntime + "/pulse/native");
    const BenchOrvaneFolders folders;
    QTemporaryDir sounds;
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    const int roundsAt = int(app.arguments().indexOf("--rounds"));
    const int rounds = roundsAt > 0 ? qMax(1, app.arguments().value(roundsAt + 1).toInt()) : 8;
    QTextStream out(stdout);

    const SoundServer::Device sink{QStringLiteral("sink"), kSink};
    const int sinkVolume = sink.volumePercent();
    const bool sinkMuted = sink.muted();
    if (!sink.set(100, false)) {
        out << "No sink " << kSink << ": run this through scripts/headless-env.sh\n";
        return 1;
    }
    const QString soundPath = sounds.filePath(QStringLiteral("tone.wav"));
    XvfbServer xvfb;
    QString error;
    if (!writeTone(soundPath) || !xvfb.start(&error, nullptr, QSize(1280, 1024))) {
        out << "The sound file or Xvfb could not be made: " << error << '\n';
        return 1;
    }
    const QByteArray backend = qgetenv("QT_MEDIA_BACKEND");
    out << "media backend: " << (backend.isEmpty() ? QByteArray("Qt's default") : backend)
        << "; sound: " << kToneMs << " ms, " << kToneHz << " Hz cosine at " << kToneLevel
        << " for " << kHeadMs << " ms then " << kBodyLevel << ", 44.1 kHz 16-bit stereo WAV\n";
    out << "before the runs, " << loadAverages() << '\n';
    out.flush();

    SoundPressBench bench(xvfb.display(), folders.runtime(), folders.home(), soundPath);
    if (!bench.startRecorder() || !bench.prepare() || !bench.startOrvane()) {
        out << "The recorder, the profile or Orvane's start failed\n";
        sink.set(sinkVolume, sinkMuted);
        return 1;
    }
    Column first, floor, keys;
    first.add(bench.pressKey());
    for (int round = 0; round < rounds; ++round) {
        floor.add(bench.playFloor());
        keys.add(bench.pressKey());
    }
    const double blockMs = bench.recorderBlockMs();
    const int lateStops = bench.lateStops();
    bench.stop();
    sink.set(sinkVolume, sinkMuted);

    printReport(out, floor, keys, first);
    out << QStringLiteral("recorder block (detection step): %1 ms; file: %2 ms, head %3 ms\n")
               .arg(blockMs, 0, 'f', 1)
               .arg(kToneMs)
               .arg(kHeadMs);
    if (lateStops > 0)
        out << "presses after the key still showed \"Playing\" for 5 s: " << lateStops << '\n';
    out << "at the end, " << loadAverages() << '\n';
    return 0;
}
