// How soon a soundboard key of the real Orvane program is heard, measured
// from outside, against paplay playing the same file.
//
// Runs in the headless environment (scripts/headless-env.sh), but on a sound
// server of its own (PrivateSoundServer, a null sink at full volume): it is
// killed and started again on the same socket midway, which the shared one
// must not be. Orvane, paplay and parec all find it through PULSE_SERVER;
// Orvane's runtime folder is a private one, where no server is looked for.
// The sink's monitor is recorded all along (parec, mono s16le at 44.1 kHz,
// 5 ms latency) by a thread that stamps each block of samples with the
// steady clock as it arrives; a sound's onset is the arrival of the first
// sample at a quarter of full level or more, and its loud run lasts until
// 10 ms pass below that level. Quiet stretches between two loud samples are
// counted sample by sample, so a gap is measured to 1/44.1 ms whatever the
// size of the blocks.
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
// The real program runs on a private Xvfb (platform "xcb") with a headless
// VirtualKeypad; its profile holds four "Play Audio" keys (volume 100); a
// press is a "click" on the keypad's control socket, timed from just before
// it. A floor is `paplay <file>`, timed from just before QProcess::start().
// Each onset is measured from silence; a press while a Play/Stop key plays
// would stop it, so each press waits until the keypad shows the key stopped
// again and at least 1.2 s have passed since the last one. In order:
//   - the first press after the start (the program's first sound);
//   - rounds of the 600 ms key ("Play/Stop"), interleaved with floors;
//   - loop gaps: a "Loop/Stop" key with a 400 ms square wave whose first
//     5 ms are louder, so that the start of each round shows on the monitor;
//     once for a file kept whole, once for a truncated WAV whose header
//     claims 64 MB (more than a clip may hold: it plays as it decodes,
//     decoded again from its start each round). For every round's start, the
//     quiet between the last sample of one round and the first of the next;
//     and the longest quiet stretch of the whole loop;
//   - the press after a sound server outage: the server killed (SIGKILL),
//     5 s without it, started again, then the 600 ms key pressed; a floor
//     after an outage of its own;
//   - the first press of a file not yet in memory, read at 1 MiB/s: the
//     program started again with the slow disk preloaded (OV_SLOW_READ_LIBRARY,
//     which reads files whose path holds the marker at that rate), a key
//     ("Play/Stop") with an 80 s file (14 MB), replaced by a fresh copy
//     before each press, so that nothing of it is kept; stopped after 1 s of
//     sound. The floor is paplay fed the same file through a pipe, 4 KiB at
//     a time, none ahead of 1 MiB/s from its start, at the program's own
//     stream latency (100 ms). (paplay given the file with the slow disk
//     preloaded reads it through its standard input, a descriptor the
//     library never saw opened, so at full speed; and at its default
//     latency it waits for 2 s of sound before it plays.)
//
//   bench_soundpress [--rounds N]
#include <QApplication>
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
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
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
#include "privatesoundserver.h"
#include "wavfile.h"
#include "profiles/ovprofilemanager.h"
#include "xvfbserver.h"

extern char **environ;

namespace {

constexpr int kVid = 0x0100;
constexpr int kPid = 0x1000;
const QString kModel = QStringLiteral("TamblinDidaVur");
const QString kSerial = QStringLiteral("VKSOUND1");
const QString kSink = QStringLiteral("bench_null");

// The keys' locations.
constexpr int kToneKey = 11;
constexpr int kSlowKey = 12;
constexpr int kLoopWholeKey = 13;
constexpr int kLoopWindowKey = 14;
// The keys' "actionType".
constexpr int kPlayOrStop = 0;
constexpr int kLoopOrStop = 3;

constexpr int kRate = 44100;
constexpr int kToneMs = 600;
constexpr int kToneHz = 1000;
constexpr int kHeadMs = 100;
constexpr int kToneLevel = 16000;
constexpr int kBodyLevel = kToneLevel / 2;
constexpr int kLoudLevel = kToneLevel / 4;
constexpr int kHeadLevel = kToneLevel * 3 / 4;
constexpr qint64 kQuietSamples = kRate / 100;

// A loop's round: a square wave never dips below the loud level, so any
// quiet sample is a gap; its louder start marks where each round begins.
constexpr int kLoopMs = 400;
constexpr int kLoopHeadMs = 5;
constexpr int kLoopBodyLevel = kToneLevel * 5 / 8;
constexpr int kSquareHalfPeriod = 22;
constexpr int kLoopRounds = 10;
constexpr int kLoopPresses = 2;
// What the window's header claims: more than a clip may hold.
constexpr quint32 kWindowDeclaredBytes = 64 * 1024 * 1024;

// The long file on the slow disk: kept whole once read (under 16 MB of
// samples), read for 13.5 s at 1 MiB/s.
constexpr int kSlowFileSeconds = 80;
constexpr int kSlowBytesPerSecond = 1024 * 1024;
constexpr int kSlowHeardMs = 1000;
constexpr int kSlowRounds = 3;
constexpr int kPacedBlockBytes = 4096;
// The program's streams ask for as much.
constexpr int kPacedLatencyMs = 100;
const QString kSlowMarker = QStringLiteral("on-a-slow-disk");

constexpr int kOutageMs = 5000;
constexpr int kOutageRounds = 3;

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

qint64 msToSamples(qint64 ms)
{
    return ms * kRate / 1000;
}

// A PCM WAV, 16-bit stereo, of `frames` frames from `sample`; its header
// claims `declaredBytes` of samples when given (a truncated file), else
// what it holds.
bool writeWav(const QString &path, quint32 frames, const std::function<qint16(quint32)> &sample,
              quint32 declaredBytes = 0)
{
    const QByteArray wav = WavFile::pcm16(kRate, 2, frames, [&sample](qint64 frame) { return sample(quint32(frame)); },
                                          declaredBytes ? qint64(declaredBytes) : -1);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

// The tone at full level from its first sample, at half level after the head.
qint16 toneSample(quint32 frame)
{
    const quint32 headFrames = quint32(kRate) * kHeadMs / 1000;
    const int level = frame < headFrames ? kToneLevel : kBodyLevel;
    return qint16(std::lround(level * std::cos(2 * M_PI * kToneHz * frame / kRate)));
}

qint16 loopSample(quint32 frame)
{
    const quint32 headFrames = quint32(kRate) * kLoopHeadMs / 1000;
    const int level = frame < headFrames ? kToneLevel : kLoopBodyLevel;
    return qint16((frame / kSquareHalfPeriod) % 2 ? -level : level);
}

bool writeTone(const QString &path, int ms)
{
    return writeWav(path, quint32(msToSamples(ms)), toneSample);
}

bool writeLoop(const QString &path, quint32 declaredBytes)
{
    return writeWav(path, quint32(msToSamples(kLoopMs)), loopSample, declaredBytes);
}

// A fresh file under the key's path: another inode and time stamps, which
// no kept clip matches.
bool replaceWithTone(const QString &path, int ms)
{
    const QString next = path + QStringLiteral(".next");
    return writeTone(next, ms) && std::rename(QFile::encodeName(next), QFile::encodeName(path)) == 0;
}

// One stretch of sound on the monitor: when its first loud sample arrived,
// and where it starts, where its head ends and where it ends in the
// recorded stream.
// Starts `arguments` (a null-ended list; the first names the program) with
// one end of a new pipe as its standard input or output; the other end,
// for this process, or -1. Its standard error goes to /dev/null when
// `quiet`.
int spawnPiped(const char *const arguments[], int childFd, bool quiet, pid_t *pid)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    const bool childReads = childFd == STDIN_FILENO;
    const int childEnd = childReads ? ends[0] : ends[1];
    const int ownEnd = childReads ? ends[1] : ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd, childFd);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(pid, arguments[0], &actions, nullptr,
                                     const_cast<char *const *>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(childEnd);
    if (spawned == 0)
        return ownEnd;
    *pid = -1;
    ::close(ownEnd);
    return -1;
}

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

// Before the loud sample `endSample`: `samples` quiet ones; `roundStart`
// when it is at head level and the loud sample before it was not (where a
// loop's round starts, with no quiet at all when the loop has no gap).
struct Quiet
{
    qint64 endSample = 0;
    qint64 samples = 0;
    bool roundStart = false;
};

// parec on the sink's monitor, read by a thread of its own so that each
// block is stamped when it arrives, whatever the main thread waits for.
// Started again after the sound server was: the sample count goes on.
class MonitorRecorder
{
public:
    ~MonitorRecorder() { stop(); }

    bool start(const QString &sink);
    void stop();
    bool waitForStream(int limitMs);
    // The first sound whose onset arrived at or after `sinceNs`; with
    // `ended`, once it has ended.
    bool waitForRun(qint64 sinceNs, bool ended, int limitMs, SoundRun *run);
    // Until nothing has been loud for `quietMs`.
    bool waitForQuiet(int quietMs, int limitMs);
    // Until `count` samples have arrived since the first start.
    bool waitForSamples(qint64 count, int limitMs);
    qint64 samples() const;
    // The quiet before each loud sample in (`fromSample`, `toSample`].
    std::vector<Quiet> quietBetween(qint64 fromSample, qint64 toSample) const;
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
    std::vector<Quiet> m_quiets;
    bool m_open = false;
    qint64 m_samples = 0;
    qint64 m_lastLoudSample = -1;
    bool m_lastLoudWasHead = false;
    qint64 m_lastLoudNs = 0;
    std::vector<qint64> m_blockArrivals;
};

bool MonitorRecorder::start(const QString &sink)
{
    {
        // A run cut off by the server's end stays open no longer.
        const std::lock_guard lock(m_mutex);
        if (m_open)
            m_runs.back().ended = true;
        m_open = false;
    }
    const QByteArray device = (sink + ".monitor").toLatin1();
    const char *arguments[] = {"parec", "-d", device.constData(), "--raw", "--format=s16le",
                               "--channels=1", "--rate=44100", "--latency-msec=5", nullptr};
    // It complains when the server it records is killed.
    m_fd = spawnPiped(arguments, STDOUT_FILENO, true, &m_pid);
    if (m_fd < 0)
        return false;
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
                const bool head = level >= kHeadLevel;
                const qint64 quiet = m_lastLoudSample < 0 ? 0 : m_samples - m_lastLoudSample - 1;
                const bool roundStart = head && !m_lastLoudWasHead;
                if (quiet > 0 || roundStart)
                    m_quiets.push_back({m_samples, quiet, roundStart});
                m_lastLoudSample = m_samples;
                m_lastLoudWasHead = head;
                if (!m_open)
                    m_runs.push_back({arrivalNs, m_samples, -1, m_samples, false});
                m_open = true;
                m_runs.back().lastSample = m_samples;
                if (head)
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
    const qint64 before = samples();
    return waitFor(limitMs, [&] { return m_samples > before; });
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

bool MonitorRecorder::waitForSamples(qint64 count, int limitMs)
{
    return waitFor(limitMs, [&] { return m_samples >= count; });
}

qint64 MonitorRecorder::samples() const
{
    const std::lock_guard lock(m_mutex);
    return m_samples;
}

std::vector<Quiet> MonitorRecorder::quietBetween(qint64 fromSample, qint64 toSample) const
{
    const std::lock_guard lock(m_mutex);
    std::vector<Quiet> found;
    for (const Quiet &quiet : m_quiets)
        if (quiet.endSample > fromSample && quiet.endSample <= toSample)
            found.push_back(quiet);
    return found;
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

// paplay reading a file's bytes from a pipe that a thread of this program
// fills as the slow disk reads: a block once the bytes so far no longer run
// ahead of kSlowBytesPerSecond, counted from `startNs`.
class PacedPlayer
{
public:
    ~PacedPlayer() { stop(); }

    bool start(const QByteArray &bytes, qint64 startNs);
    void stop();

private:
    void feed(const QByteArray &bytes, qint64 startNs);

    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_feeder;
    std::atomic<bool> m_stopping{false};
};

bool PacedPlayer::start(const QByteArray &bytes, qint64 startNs)
{
    const QByteArray latency = "--latency-msec=" + QByteArray::number(kPacedLatencyMs);
    const char *arguments[] = {"paplay", latency.constData(), nullptr};
    m_fd = spawnPiped(arguments, STDIN_FILENO, false, &m_pid);
    if (m_fd < 0)
        return false;
    m_stopping = false;
    m_feeder = std::thread([this, bytes, startNs] { feed(bytes, startNs); });
    return true;
}

void PacedPlayer::feed(const QByteArray &bytes, qint64 startNs)
{
    for (qsizetype at = 0; at < bytes.size() && !m_stopping;) {
        const qsizetype block = std::min<qsizetype>(kPacedBlockBytes, bytes.size() - at);
        const qint64 dueNs = startNs + qint64(at + block) * 1000000000 / kSlowBytesPerSecond;
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::max<qint64>(0, dueNs - nowNs())));
        // Fails once paplay is gone.
        const ssize_t written = ::write(m_fd, bytes.constData() + at, size_t(block));
        if (written <= 0)
            return;
        at += written;
    }
}

void PacedPlayer::stop()
{
    m_stopping = true;
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    if (m_feeder.joinable())
        m_feeder.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

struct SoundKey
{
    int location;
    QString actionId;
    QString path;
    int actionType;
};

ActionData soundKey(const SoundKey &key)
{
    const QPoint at = Utilities::getCoordinatesByLocation(kModel, key.location);
    ActionData action;
    action.UUID = QString(OVBuiltInActions::kPlayAudio);
    action.ActionID = key.actionId;
    action.Name = QStringLiteral("Play Audio");
    action.Settings = QJsonObject{{"path", key.path}, {"volume", 100}, {"actionType", key.actionType},
                                  {"outputType", ""}};
    // Titles of their own: the keypad shows which state the key is in.
    action.States = QJsonArray{QJsonObject{{"Title", "Play"}, {"ShowTitle", true}},
                               QJsonObject{{"Title", "Playing"}, {"ShowTitle", true}}};
    action.coordinates = QStringLiteral("%1,%2").arg(at.x()).arg(at.y());
    return action;
}

// Made with the profile store in the data folder of the home this process
// runs in, as the window makes it.
bool makeProfile(const std::vector<SoundKey> &keys)
{
    OVProfileManager *store = OVProfileManager::instance();
    const ProfileData main = store->createProfile(kModel, kSerial);
    bool inserted = !main.profilePath.isEmpty();
    for (const SoundKey &key : keys)
        inserted = inserted && store->onInsertAction(main.profileName, main.profilePath, soundKey(key));
    if (!inserted)
        return false;
    OVProfileManager::saveProfilePages(
        QJsonObject{{"Pages", QJsonArray{main.profileName}}, {"Current", main.profileName}},
        main.profileName, main.profilePath);
    const bool saved = Utilities::saveDeviceConfig(kModel, main.profileName, main.profilePath);
    OVProfileManager::release();
    return saved;
}

// The server's sink as the recording needs it, whatever a fresh daemon set.
bool fullVolume(const PrivateSoundServer &server)
{
    bool volumeSet = false;
    bool unmuted = false;
    server.pactl({QStringLiteral("set-sink-volume"), server.sinkName(), QStringLiteral("100%")}, &volumeSet);
    server.pactl({QStringLiteral("set-sink-mute"), server.sinkName(), QStringLiteral("0")}, &unmuted);
    return volumeSet && unmuted;
}

// Onset after the start, how much of the head and of the whole sound was
// heard, and the longest quiet stretch of the first kSlowHeardMs (only
// where the sound is stopped then); a missed round has no onset.
struct Heard
{
    double onsetMs = -1;
    double headMs = 0;
    double loudMs = 0;
    double longestQuietMs = 0;
};

// A loop's gaps: the quiet at each round's start, and the longest quiet
// stretch anywhere between its onset and its stop.
struct LoopHeard
{
    bool started = false;
    std::vector<double> gapsMs;
    double longestQuietMs = 0;
};

class SoundPressBench
{
public:
    SoundPressBench(const QString &display, const QString &runtime, const QString &home,
                    PrivateSoundServer *server)
        : m_display(display), m_runtime(runtime), m_home(home), m_server(server)
    {
    }

    bool startRecorder();
    bool prepare(const std::vector<SoundKey> &keys);
    bool startOrvane(const QProcessEnvironment &extra = {});
    Heard playFloor(const QString &path);
    // paplay fed at the slow disk's pace, stopped after `stopAfterMs` of sound.
    Heard playPacedFloor(const QString &path, int stopAfterMs);
    Heard pressKey(int key, int stopAfterMs = 0);
    LoopHeard loopKey(int key);
    // Kills the sound server, waits kOutageMs, starts it again and records
    // its monitor anew; false, with the reason printed, when it did not come back.
    bool soundServerOutage();
    void stop();
    double recorderBlockMs() const { return m_recorder.medianBlockMs(); }
    int lateStops() const { return m_lateStops; }
    int loudStarts() const { return m_loudStarts; }

private:
    bool startBoth(const QProcessEnvironment &extra);
    bool waitForFirstPage();
    // The time of the click, or -1 when the keypad refused it.
    qint64 click(int key);
    // The onset after `startNs`; with `stopAfterMs`, `stop` is called once
    // that much of the sound was heard.
    Heard listen(qint64 startNs, int stopAfterMs, const std::function<void()> &stop);
    void waitUntilKeyStopped(int key);
    void stopIfPlaying(int key);
    // Counts a start that found the sink still playing after 5 s.
    void waitForSilence();
    QString keyPicture(int key) { return m_keypad.control().command(QStringLiteral("image %1").arg(key)); }

    QString m_display;
    QString m_runtime;
    QString m_home;
    PrivateSoundServer *m_server;
    MonitorRecorder m_recorder;
    BenchKeypad m_keypad;
    bool m_keypadStarted = false;
    BenchOrvane m_orvane;
    std::map<int, QString> m_stoppedPictures;
    qint64 m_lastPressNs = 0;
    int m_lateStops = 0;
    int m_loudStarts = 0;
};

bool SoundPressBench::startRecorder()
{
    return m_recorder.start(m_server->sinkName()) && m_recorder.waitForStream(kStartLimitMs);
}

bool SoundPressBench::startBoth(const QProcessEnvironment &extra)
{
    m_orvane.stop();
    if (m_keypadStarted)
        m_keypad.stop();
    m_keypadStarted = true;
    return m_keypad.start(m_runtime, kModel, kVid, kPid, kSerial)
        && m_orvane.start(m_display, m_runtime, m_home, extra);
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
bool SoundPressBench::prepare(const std::vector<SoundKey> &keys)
{
    if (!startBoth({}) || !waitForFirstPage())
        return false;
    m_orvane.stop();
    m_keypad.stop();
    m_keypadStarted = false;
    for (const SoundKey &key : keys)
        m_stoppedPictures[key.location] = QString();
    return makeProfile(keys);
}

bool SoundPressBench::startOrvane(const QProcessEnvironment &extra)
{
    if (!startBoth(extra) || !waitForFirstPage())
        return false;
    QThread::msleep(kSettleMs);
    m_lastPressNs = 0;
    for (auto &[key, picture] : m_stoppedPictures) {
        picture = keyPicture(key);
        if (picture.isEmpty())
            return false;
    }
    return true;
}

void SoundPressBench::stop()
{
    m_orvane.stop();
    if (m_keypadStarted)
        m_keypad.stop();
    m_keypadStarted = false;
    m_recorder.stop();
}

Heard SoundPressBench::listen(qint64 startNs, int stopAfterMs, const std::function<void()> &stop)
{
    SoundRun run;
    if (!m_recorder.waitForRun(startNs, false, kOnsetLimitMs, &run)) {
        stop();
        return {};
    }
    const double onsetMs = double(run.arrivalNs - startNs) / 1e6;
    double longestQuietMs = 0;
    if (stopAfterMs > 0) {
        const qint64 heardUntil = run.firstSample + msToSamples(stopAfterMs);
        m_recorder.waitForSamples(heardUntil, stopAfterMs + kOnsetLimitMs);
        stop();
        for (const Quiet &quiet : m_recorder.quietBetween(run.firstSample, heardUntil))
            longestQuietMs = std::max(longestQuietMs, samplesToMs(quiet.samples));
    }
    m_recorder.waitForRun(startNs, true, kOnsetLimitMs, &run);
    return {onsetMs, run.headMs(), run.loudMs(), longestQuietMs};
}

Heard SoundPressBench::playFloor(const QString &path)
{
    QProcess player;
    player.setProgram(QStringLiteral("paplay"));
    player.setArguments({path});
    player.setStandardOutputFile(QProcess::nullDevice());
    waitForSilence();
    const qint64 startNs = nowNs();
    player.start();
    const Heard heard = listen(startNs, 0, [] {});
    player.waitForFinished(kOnsetLimitMs);
    return heard;
}

Heard SoundPressBench::playPacedFloor(const QString &path, int stopAfterMs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    waitForSilence();
    PacedPlayer player;
    const qint64 startNs = nowNs();
    if (!player.start(bytes, startNs))
        return {};
    return listen(startNs, stopAfterMs, [&player] { player.stop(); });
}

// Play/Stop and Loop/Stop: a press while the key plays would stop it.
void SoundPressBench::waitUntilKeyStopped(int key)
{
    const QDeadlineTimer deadline(kOnsetLimitMs);
    while (keyPicture(key) != m_stoppedPictures[key]) {
        if (deadline.hasExpired()) {
            ++m_lateStops;
            return;
        }
        QThread::msleep(10);
    }
}

qint64 SoundPressBench::click(int key)
{
    const qint64 sinceLast = (nowNs() - m_lastPressNs) / 1000000;
    if (m_lastPressNs > 0 && sinceLast < kBetweenPressesMs)
        QThread::msleep(unsigned(kBetweenPressesMs - sinceLast));
    const qint64 startNs = nowNs();
    m_lastPressNs = startNs;
    return m_keypad.control().command(QStringLiteral("click %1").arg(key)) == "ok" ? startNs : -1;
}

void SoundPressBench::waitForSilence()
{
    if (!m_recorder.waitForQuiet(kSilenceBeforeMs, kOnsetLimitMs))
        ++m_loudStarts;
}

// A press on a key that shows itself stopped would start it.
void SoundPressBench::stopIfPlaying(int key)
{
    if (keyPicture(key) != m_stoppedPictures[key])
        click(key);
}

Heard SoundPressBench::pressKey(int key, int stopAfterMs)
{
    waitUntilKeyStopped(key);
    waitForSilence();
    const qint64 startNs = click(key);
    if (startNs < 0)
        return {};
    return listen(startNs, stopAfterMs, [this, key, stopAfterMs] {
        if (stopAfterMs > 0)
            stopIfPlaying(key);
    });
}

LoopHeard SoundPressBench::loopKey(int key)
{
    waitUntilKeyStopped(key);
    waitForSilence();
    const qint64 startNs = click(key);
    SoundRun run;
    if (startNs < 0 || !m_recorder.waitForRun(startNs, false, kOnsetLimitMs, &run)) {
        stopIfPlaying(key);
        return {};
    }
    // Half a round more, so that the last round's start has come.
    const qint64 roundSamples = msToSamples(kLoopMs);
    m_recorder.waitForSamples(run.firstSample + kLoopRounds * roundSamples + roundSamples / 2,
                              kLoopRounds * kLoopMs + kOnsetLimitMs);
    const qint64 stoppedAt = m_recorder.samples();
    stopIfPlaying(key);
    LoopHeard heard;
    heard.started = true;
    for (const Quiet &quiet : m_recorder.quietBetween(run.firstSample, stoppedAt)) {
        if (quiet.roundStart)
            heard.gapsMs.push_back(samplesToMs(quiet.samples));
        heard.longestQuietMs = std::max(heard.longestQuietMs, samplesToMs(quiet.samples));
    }
    return heard;
}

bool SoundPressBench::soundServerOutage()
{
    waitForSilence();
    m_server->kill();
    m_recorder.stop();
    QThread::msleep(kOutageMs);
    QString error;
    if (!m_server->start(&error) || !fullVolume(*m_server) || !startRecorder()) {
        QTextStream(stdout) << "The sound server did not come back: " << error << '\n';
        return false;
    }
    return true;
}

struct Column
{
    std::vector<double> onsets;
    std::vector<double> heads;
    std::vector<double> loud;
    std::vector<double> quiet;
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
        quiet.push_back(heard.longestQuietMs);
    }
};

struct LoopColumn
{
    std::vector<double> gaps;
    std::vector<double> longest;
    // Round starts heard in each press; -1: no sound.
    std::vector<double> startsPerPress;
    int missed = 0;

    void add(const LoopHeard &heard)
    {
        startsPerPress.push_back(heard.started ? double(heard.gapsMs.size()) : -1);
        if (!heard.started) {
            ++missed;
            return;
        }
        gaps.insert(gaps.end(), heard.gapsMs.begin(), heard.gapsMs.end());
        longest.push_back(heard.longestQuietMs);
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
        .arg(name, -48)
        .arg(int(column.onsets.size()), 6)
        .arg(column.missed, 6)
        .arg(median(column.onsets), 8, 'f', 1)
        .arg(lowest(column.onsets), 8, 'f', 1)
        .arg(highest(column.onsets), 8, 'f', 1)
        .arg(median(column.heads), 9, 'f', 1)
        .arg(median(column.loud), 9, 'f', 1);
}

QString loopLine(const QString &name, const LoopColumn &column)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6\n")
        .arg(name, -48)
        .arg(int(column.gaps.size()), 6)
        .arg(column.missed, 6)
        .arg(median(column.gaps), 8, 'f', 2)
        .arg(highest(column.gaps), 8, 'f', 2)
        .arg(highest(column.longest), 9, 'f', 2);
}

QString roundList(const std::vector<double> &values, int decimals = 1)
{
    QStringList parts;
    for (double value : values)
        parts.append(QString::number(value, 'f', decimals));
    return parts.join(' ');
}

QString ratio(const Column &orvane, const Column &floor)
{
    return QString::number(median(orvane.onsets) / median(floor.onsets), 'f', 2);
}

struct Columns
{
    Column floor, keys, first;
    Column outageFloor, outageKeys;
    Column slowFloor, slowKeys;
    LoopColumn loopWhole, loopWindow;
};

void printOnsets(QTextStream &out, const Columns &c)
{
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
               .arg("sound after the press (ms)", -48)
               .arg("heard", 6)
               .arg("missed", 6)
               .arg("median", 8)
               .arg("min", 8)
               .arg("max", 8)
               .arg("head", 9)
               .arg("whole", 9);
    out << tableLine(QStringLiteral("floor: paplay <file>"), c.floor)
        << tableLine(QStringLiteral("Orvane: Play Audio key press"), c.keys)
        << tableLine(QStringLiteral("Orvane: first press after the start"), c.first)
        << tableLine(QStringLiteral("floor: paplay after a server outage"), c.outageFloor)
        << tableLine(QStringLiteral("Orvane: press after a server outage"), c.outageKeys)
        << tableLine(QStringLiteral("floor: paplay fed at 1 MiB/s *"), c.slowFloor)
        << tableLine(QStringLiteral("Orvane: first press, file read at 1 MiB/s *"), c.slowKeys);
    out << "(median, min, max: the onset; head, whole: medians of how long the first " << kHeadMs
        << " ms and the whole file were heard; *: an " << kSlowFileSeconds << " s file, stopped after "
        << kSlowHeardMs << " ms of sound)\n";
    out << "Orvane median / paplay median: press " << ratio(c.keys, c.floor) << ", after an outage "
        << ratio(c.outageKeys, c.outageFloor) << ", file read at 1 MiB/s " << ratio(c.slowKeys, c.slowFloor)
        << '\n';
    out << "onsets, paplay (ms): " << roundList(c.floor.onsets) << '\n'
        << "onsets, Orvane (ms): " << roundList(c.keys.onsets) << '\n'
        << "onsets after an outage, paplay (ms): " << roundList(c.outageFloor.onsets) << '\n'
        << "onsets after an outage, Orvane (ms): " << roundList(c.outageKeys.onsets) << '\n'
        << "onsets at 1 MiB/s, paplay (ms): " << roundList(c.slowFloor.onsets) << '\n'
        << "onsets at 1 MiB/s, Orvane (ms): " << roundList(c.slowKeys.onsets) << '\n'
        << "heard of the head, paplay (ms): " << roundList(c.floor.heads) << '\n'
        << "heard of the head, Orvane (ms): " << roundList(c.keys.heads) << '\n'
        << "heard of the head, Orvane's first press (ms): " << roundList(c.first.heads) << '\n'
        << "heard of the head after an outage, Orvane (ms): " << roundList(c.outageKeys.heads) << '\n'
        << "heard of the head at 1 MiB/s, paplay (ms): " << roundList(c.slowFloor.heads) << '\n'
        << "heard of the head at 1 MiB/s, Orvane (ms): " << roundList(c.slowKeys.heads) << '\n'
        << "heard in all, paplay (ms): " << roundList(c.floor.loud) << '\n'
        << "heard in all, Orvane (ms): " << roundList(c.keys.loud) << '\n'
        << "heard in all, Orvane's first press (ms): " << roundList(c.first.loud) << '\n'
        << "heard in all after an outage, Orvane (ms): " << roundList(c.outageKeys.loud) << '\n'
        << "longest quiet in the first " << kSlowHeardMs << " ms at 1 MiB/s, paplay (ms): "
        << roundList(c.slowFloor.quiet, 2) << '\n'
        << "longest quiet in the first " << kSlowHeardMs << " ms at 1 MiB/s, Orvane (ms): "
        << roundList(c.slowKeys.quiet, 2) << '\n';
}

void printLoops(QTextStream &out, const Columns &c)
{
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg("Loop/Stop key, gap at a round's start (ms)", -48)
               .arg("rounds", 6)
               .arg("missed", 6)
               .arg("median", 8)
               .arg("max", 8)
               .arg("quiet max", 9);
    out << loopLine(QStringLiteral("400 ms WAV, kept whole"), c.loopWhole)
        << loopLine(QStringLiteral("truncated WAV (64 MB claimed), as it decodes"), c.loopWindow);
    out << "(rounds: round starts heard over " << kLoopPresses << " presses of " << kLoopRounds
        << " rounds; quiet max: the longest quiet stretch anywhere in a loop)\n";
    out << "round starts per press, kept whole: " << roundList(c.loopWhole.startsPerPress, 0) << '\n'
        << "round starts per press, as it decodes: " << roundList(c.loopWindow.startsPerPress, 0) << '\n'
        << "longest quiet per press, kept whole (ms): " << roundList(c.loopWhole.longest, 2) << '\n'
        << "longest quiet per press, as it decodes (ms): " << roundList(c.loopWindow.longest, 2) << '\n'
        << "gaps, kept whole (ms): " << roundList(c.loopWhole.gaps, 2) << '\n'
        << "gaps, as it decodes (ms): " << roundList(c.loopWindow.gaps, 2) << '\n';
}

// Phase one: the program as it runs, on the sound server of the bench.
void measurePresses(SoundPressBench &bench, int rounds, const QString &tonePath, Columns *c)
{
    c->first.add(bench.pressKey(kToneKey));
    for (int round = 0; round < rounds; ++round) {
        c->floor.add(bench.playFloor(tonePath));
        c->keys.add(bench.pressKey(kToneKey));
    }
    for (int press = 0; press < kLoopPresses; ++press) {
        c->loopWhole.add(bench.loopKey(kLoopWholeKey));
        c->loopWindow.add(bench.loopKey(kLoopWindowKey));
    }
    // The 600 ms key's player is the program's current one again, as in
    // the rounds above.
    bench.pressKey(kToneKey);
    for (int round = 0; round < kOutageRounds; ++round) {
        c->outageKeys.add(bench.soundServerOutage() ? bench.pressKey(kToneKey) : Heard{});
        c->outageFloor.add(bench.soundServerOutage() ? bench.playFloor(tonePath) : Heard{});
    }
}

QProcessEnvironment slowDisk()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(OV_SLOW_READ_LIBRARY));
    environment.insert(QStringLiteral("OVTEST_SLOW_READ_MARKER"), kSlowMarker);
    environment.insert(QStringLiteral("OVTEST_SLOW_READ_BYTES_PER_SECOND"), QString::number(kSlowBytesPerSecond));
    return environment;
}

// Phase two: the program started again on the slow disk. Its first sound
// (the connection, the sound thread, the key's player) is a press of the
// slow key not counted; then each round replaces the file.
bool measureSlowDisk(SoundPressBench &bench, const QString &slowPath, Columns *c)
{
    if (!bench.startOrvane(slowDisk()))
        return false;
    bench.pressKey(kSlowKey, kSlowHeardMs);
    for (int round = 0; round < kSlowRounds; ++round) {
        if (!replaceWithTone(slowPath, kSlowFileSeconds * 1000))
            return false;
        c->slowFloor.add(bench.playPacedFloor(slowPath, kSlowHeardMs));
        c->slowKeys.add(bench.pressKey(kSlowKey, kSlowHeardMs));
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // The paced floor's writes fail once its player is stopped.
    std::signal(SIGPIPE, SIG_IGN);
    const BenchOrvaneFolders folders;
    QTemporaryDir sounds;
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Nevric");
    QCoreApplication::setApplicationName("Orvane");
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    const int roundsAt = int(app.arguments().indexOf("--rounds"));
    const int rounds = roundsAt > 0 ? qMax(1, app.arguments().value(roundsAt + 1).toInt()) : 8;
    QTextStream out(stdout);

    PrivateSoundServer server(kSink);
    QString error;
    if (!server.start(&error) || !fullVolume(server)) {
        out << "The bench's sound server did not start: " << error << '\n';
        return 1;
    }
    // Everything started from here on plays and records there.
    qputenv("PULSE_SERVER", server.address().toUtf8());
    const QString tonePath = sounds.filePath(QStringLiteral("tone.wav"));
    const QString slowPath = sounds.filePath(QStringLiteral("long-%1.wav").arg(kSlowMarker));
    const QString loopWholePath = sounds.filePath(QStringLiteral("loop.wav"));
    const QString loopWindowPath = sounds.filePath(QStringLiteral("loop-truncated.wav"));
    XvfbServer xvfb;
    if (!writeTone(tonePath, kToneMs) || !writeTone(slowPath, kSlowFileSeconds * 1000)
        || !writeLoop(loopWholePath, 0) || !writeLoop(loopWindowPath, kWindowDeclaredBytes)
        || !xvfb.start(&error, nullptr, QSize(1280, 1024))) {
        out << "The sound files or Xvfb could not be made: " << error << '\n';
        return 1;
    }
    out << "sound: " << kToneMs << " ms, " << kToneHz << " Hz cosine at " << kToneLevel << " for "
        << kHeadMs << " ms then " << kBodyLevel << ", 44.1 kHz 16-bit stereo WAV; loop: " << kLoopMs
        << " ms square wave at " << kToneLevel << " for " << kLoopHeadMs << " ms then " << kLoopBodyLevel
        << "\nbefore the runs, " << loadAverages() << '\n';
    out.flush();

    SoundPressBench bench(xvfb.display(), folders.runtime(), folders.home(), &server);
    const std::vector<SoundKey> keys{
        {kToneKey, QStringLiteral("sound-key"), tonePath, kPlayOrStop},
        {kSlowKey, QStringLiteral("slow-key"), slowPath, kPlayOrStop},
        {kLoopWholeKey, QStringLiteral("loop-whole-key"), loopWholePath, kLoopOrStop},
        {kLoopWindowKey, QStringLiteral("loop-window-key"), loopWindowPath, kLoopOrStop}};
    if (!bench.startRecorder() || !bench.prepare(keys) || !bench.startOrvane()) {
        out << "The recorder, the profile or Orvane's start failed\n";
        return 1;
    }
    Columns columns;
    measurePresses(bench, rounds, tonePath, &columns);
    if (!measureSlowDisk(bench, slowPath, &columns))
        out << "Orvane's start on the slow disk or the long file failed\n";
    const double blockMs = bench.recorderBlockMs();
    const int lateStops = bench.lateStops();
    const int loudStarts = bench.loudStarts();
    bench.stop();

    printOnsets(out, columns);
    printLoops(out, columns);
    out << QStringLiteral("recorder block (onset step): %1 ms; gaps are counted in samples (%2 ms)\n")
               .arg(blockMs, 0, 'f', 1)
               .arg(samplesToMs(1), 0, 'f', 3);
    if (lateStops > 0)
        out << "presses after the key still showed \"Playing\" for 5 s: " << lateStops << '\n';
    if (loudStarts > 0)
        out << "presses or floors after the sink still played for 5 s: " << loudStarts << '\n';
    out << "at the end, " << loadAverages() << '\n';
    return 0;
}
