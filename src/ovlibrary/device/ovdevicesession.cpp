/*
 * Runs one open keypad link on two threads: the writer takes queued Outgoing items strictly in
 * order, encodes each into reports and writes them through the transport, while the reader decodes
 * incoming reports and turns key events, acks, info answers and progress into OVDevice signals.
 * Every signal is posted through the owner tagged with this session's id. m_mutex guards the queue
 * and the upload bookkeeping shared by callers, writer and reader. An upload generation stamped on
 * each queued item lets cancelUploads make older uploads and their answers be ignored. Any
 * transport or protocol error goes through fail(), which stops both threads and reports once.
 */
#include "ovlibrary/device/ovdevicesession.h"

#include "ovlibrary/device/ovdevice.h"
#include "ovlibrary/device/ovdevicetransport.h"
#include "ovlibrary/device/ovdevicewatcher.h"

#include <algorithm>
#include <chrono>

using OVDeviceProtocol::Message;

namespace {

// How long the keypad may stay silent about an upload before it counts as
// failed: after the last report of it, or after its last PROGRESS.
constexpr int UploadAnswerMs = 30000;

// ACK result values in argB; any other value counts as a generic upload error in handleAck.
enum AckResult : quint16 { AckDone = 0, AckTooLarge = 2 };

} // namespace

OVDeviceSession::OVDeviceSession(OVDevice *owner, quint64 id, std::unique_ptr<OVDeviceTransport> transport,
                                 int reportSize)
    : m_owner(owner), m_id(id), m_transport(std::move(transport)), m_reportSize(reportSize), m_decoder(reportSize)
{
}

// Stops without draining, so whatever is still queued is dropped.
OVDeviceSession::~OVDeviceSession()
{
    stop(false);
}

template<typename F>
void OVDeviceSession::post(F emitter)
{
    m_owner->postFromSession(m_id, std::function<void()>(std::move(emitter)));
}

// Both threads use `this`; stop(), also run by the destructor, joins them before the object goes
// away.
void OVDeviceSession::start()
{
    m_writer = std::thread([this] { writeLoop(); });
    m_reader = std::thread([this] { readLoop(); });
}

// Returns at once when the threads never started or were already joined. With drain the writer
// finishes the queue and exits when it runs empty; after drainMs the stop is forced anyway.
void OVDeviceSession::stop(bool drain, int drainMs)
{
    if (!m_writer.joinable() && !m_reader.joinable())
        return;
    if (drain) {
        std::unique_lock locker(m_mutex);
        m_drain = true;
        m_wake.notify_all();
        m_writerDone.wait_for(locker, std::chrono::milliseconds(drainMs), [this] { return m_writerFinished; });
    }
    {
        std::unique_lock locker(m_mutex);
        m_stopNow = true;
        m_wake.notify_all();
    }
    // Unblocks a read or write waiting in the transport so the joins below cannot hang.
    m_transport->interrupt();
    if (m_writer.joinable())
        m_writer.join();
    if (m_reader.joinable())
        m_reader.join();
}

// Each item gets the current upload generation, so a later cancelUploads can tell it from newer
// ones.
void OVDeviceSession::enqueue(const std::deque<Outgoing> &items)
{
    std::unique_lock locker(m_mutex);
    for (const Outgoing &item : items) {
        m_queue.push_back(item);
        m_queue.back().generation = m_uploadGeneration;
    }
    // While any QueuedTogether holds the wake, the writer is left asleep until releaseWake.
    if (m_wakeHolds == 0)
        m_wake.notify_all();
}

void OVDeviceSession::holdWake()
{
    std::unique_lock locker(m_mutex);
    ++m_wakeHolds;
}

void OVDeviceSession::releaseWake()
{
    std::unique_lock locker(m_mutex);
    if (m_wakeHolds > 0)
        --m_wakeHolds;
    // Wakes the writer whenever work waits, even if outer holds remain, so the inner hold's end
    // sends what waits.
    if (!m_queue.empty())
        m_wake.notify_all();
}

void OVDeviceSession::clearQueue()
{
    std::unique_lock locker(m_mutex);
    m_queue.clear();
}

// Zeroing m_awaitedAck stops waiting for the running upload's answer. An item the writer already
// took keeps its old generation, so its progress and answer are ignored from here on.
void OVDeviceSession::cancelUploads()
{
    std::unique_lock locker(m_mutex);
    ++m_uploadGeneration;
    m_awaitedAck = 0;
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [](const Outgoing &item) { return item.upload != Outgoing::Upload::None; }),
                  m_queue.end());
}

void OVDeviceSession::writeLoop()
{
    OVDevice *owner = m_owner;
    post([owner] { emit owner->sigWriteThreadHasStarted(); });
    for (;;) {
        Outgoing item;
        {
            std::unique_lock locker(m_mutex);
            // m_drain wakes a writer facing an empty queue so it can exit; while draining, queued
            // items are still written because the loop breaks only on an empty queue or m_stopNow.
            m_wake.wait(locker, [this] { return !m_queue.empty() || m_stopNow || m_drain; });
            if (m_stopNow || m_queue.empty())
                break;
            item = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (!writeItem(item))
            break;
    }
    // Lets a draining stop() see that the writer has ended.
    std::unique_lock locker(m_mutex);
    m_writerFinished = true;
    m_writerDone.notify_all();
}

bool OVDeviceSession::writeItem(const Outgoing &item)
{
    const QByteArray reports = OVDeviceProtocol::encodeReports(item.message, m_reportSize);
    const int reportCount = int(reports.size() / m_reportSize);
    beginItem(item, reportCount);
    // Checked after the bookkeeping so an item taken just before a stop is not written.
    if (m_stopNow)
        return false;
    const auto written = [&](int count) { reportWritten(item, count, reportCount); };
    if (!m_transport->writeMessage(reports, m_reportSize, written)) {
        // An error caused by stop()'s interrupt is not reported as a failure.
        if (!m_stopNow)
            fail(m_transport->lastError());
        return false;
    }
    endItem(item);
    return true;
}

void OVDeviceSession::beginItem(const Outgoing &item, int reportCount)
{
    OVDevice *owner = m_owner;
    std::unique_lock locker(m_mutex);
    // Before the write: the answer may come before it returns.
    if (item.message.code == OVDeviceProtocol::GetInfo)
        m_infoRequests.push_back(item.brightnessSets);
    // Items stamped before the last cancel are written, but without upload progress or an awaited
    // answer.
    if (item.generation != m_uploadGeneration)
        return;
    m_writingUpload = item.upload != Outgoing::Upload::None;
    if (item.upload == Outgoing::Upload::Picture) {
        // Armed before the first report: the answer may come before the
        // last write returns.
        m_awaitedAck = item.message.code;
        m_awaitedGeneration = item.generation;
        m_answerDeadline.setRemainingTime(UploadAnswerMs);
        m_keypadProgressMaximum = -1;
        // One step more than reports, so the bar fills only with the answer.
        const int maximum = reportCount + 1;
        post([owner, maximum] { emit owner->sigSetUploadProgressMaxSize(maximum); });
        // The reader may be waiting without a limit; it must watch the
        // answer's deadline now.
        m_transport->nudge();
    } else if (item.upload == Outgoing::Upload::ProfileRecord && item.position == 1) {
        const int maximum = item.count;
        post([owner, maximum] { emit owner->sigSetUploadProgressMaxSize(maximum); });
    }
}

void OVDeviceSession::reportWritten(const Outgoing &item, int written, int reportCount)
{
    if (item.upload != Outgoing::Upload::Picture)
        return;
    std::unique_lock locker(m_mutex);
    if (item.generation != m_uploadGeneration)
        return;
    m_answerDeadline.setRemainingTime(UploadAnswerMs);
    // About a hundred steps per upload are plenty for a progress bar.
    const int step = qMax(1, reportCount / 100);
    if (written % step == 0 || written == reportCount) {
        OVDevice *owner = m_owner;
        post([owner, written] { emit owner->sigUpdateLogoUploadProgress(written); });
    }
}

void OVDeviceSession::endItem(const Outgoing &item)
{
    OVDevice *owner = m_owner;
    std::unique_lock locker(m_mutex);
    // Cleared whatever the generation, so fail() does not count a finished write as a lost upload.
    m_writingUpload = false;
    if (item.generation != m_uploadGeneration)
        return;
    // A picture upload's result comes from its ACK in handleAck; a profile upload succeeds once
    // its end record is written.
    if (item.upload == Outgoing::Upload::ProfileRecord) {
        const int done = item.position;
        post([owner, done] { emit owner->sigUpdateLogoUploadProgress(done); });
    } else if (item.upload == Outgoing::Upload::ProfileEnd) {
        post([owner] { emit owner->sigLogoUploaded(); });
    }
}

void OVDeviceSession::readLoop()
{
    QByteArray report;
    while (!m_stopNow) {
        // Waits without limit unless an upload answer is awaited, then only until that answer's
        // deadline.
        const int got = m_transport->readReport(&report, readWaitMs());
        if (got < 0) {
            if (!m_stopNow)
                fail(m_transport->lastError());
            return;
        }
        if (got > 0) {
            if (!m_decoder.feed(report)) {
                fail(QStringLiteral("protocol error: %1").arg(m_decoder.error()));
                return;
            }
            while (m_decoder.hasMessage())
                handleMessage(m_decoder.take());
        }
        // Runs after every read, including ones that brought no report, so a silent keypad is
        // caught once the deadline passes.
        checkUploadAnswer();
    }
}

void OVDeviceSession::handleMessage(const Message &message)
{
    OVDevice *owner = m_owner;
    switch (message.code) {
    case OVDeviceProtocol::KeyEvent: {
        const int code = message.argA;
        const int state = message.argB;
        post([owner, code, state] { emit owner->sigHandleKeyEvents(code, state); });
        break;
    }
    case OVDeviceProtocol::Ack:
        handleAck(message);
        break;
    case OVDeviceProtocol::Info: {
        std::unique_lock locker(m_mutex);
        if (m_infoRequests.empty())
            break; // answers nothing the host asked: its age is unknown
        const quint64 setsBefore = m_infoRequests.front();
        m_infoRequests.pop_front();
        // Unlocked before calling the owner, which takes its own lock.
        locker.unlock();
        owner->reportBrightness(message.argA, setsBefore);
        break;
    }
    case OVDeviceProtocol::Progress:
        handleProgress(message);
        break;
    default:
        break; // events of later keypads
    }
}

void OVDeviceSession::handleAck(const Message &message)
{
    std::unique_lock locker(m_mutex);
    // Only an ACK for the awaited upload code, with no cancel since, counts; clearing m_awaitedAck
    // lets each upload report one result.
    if (m_awaitedAck == 0 || message.argA != m_awaitedAck || m_awaitedGeneration != m_uploadGeneration)
        return;
    m_awaitedAck = 0;
    OVDevice *owner = m_owner;
    if (message.argB == AckDone)
        post([owner] { emit owner->sigLogoUploaded(); });
    else if (message.argB == AckTooLarge)
        post([owner] { emit owner->sigExceededLogoSizeLimit(); });
    else
        post([owner] { emit owner->sigLogoUploadError(); });
}

void OVDeviceSession::handleProgress(const Message &message)
{
    std::unique_lock locker(m_mutex);
    // Progress counts only while an upload answer is awaited; each report pushes the deadline back
    // by another 30 seconds.
    if (m_awaitedAck == 0 || m_awaitedGeneration != m_uploadGeneration)
        return;
    m_answerDeadline.setRemainingTime(UploadAnswerMs);
    OVDevice *owner = m_owner;
    const int done = message.argA;
    const int of = message.argB;
    // The keypad's own maximum replaces the report count set in beginItem, and is re-emitted only
    // when it changes.
    if (of != m_keypadProgressMaximum) {
        m_keypadProgressMaximum = of;
        post([owner, of] { emit owner->sigSetUploadProgressMaxSize(of); });
    }
    post([owner, done] { emit owner->sigUpdateLogoUploadProgress(done); });
}

void OVDeviceSession::checkUploadAnswer()
{
    std::unique_lock locker(m_mutex);
    if (m_awaitedAck == 0 || !m_answerDeadline.hasExpired())
        return;
    // Cleared so the timeout is reported at most once per upload.
    m_awaitedAck = 0;
    OVDevice *owner = m_owner;
    post([owner] {
        emit owner->sigPrintLog(QStringLiteral("Device %1: no answer to the upload").arg(owner->getSerialNumber()));
        emit owner->sigLogoUploadError();
    });
}

int OVDeviceSession::readWaitMs() const
{
    std::unique_lock locker(m_mutex);
    if (m_awaitedAck == 0)
        return -1;
    // Example: 12 seconds left gives a 12000 ms read wait; the cap keeps any wait within 30
    // seconds.
    return int(qMin<qint64>(m_answerDeadline.remainingTime(), UploadAnswerMs));
}

void OVDeviceSession::fail(const QString &why)
{
    // Only the first call, from either thread, goes on; later errors are consequences of the
    // first.
    if (m_failed.exchange(true))
        return;
    bool uploadLost = false;
    {
        std::unique_lock locker(m_mutex);
        // The upload is lost if its answer is awaited, one is being written, or a
        // current-generation upload is still queued.
        uploadLost = m_awaitedAck != 0 || m_writingUpload
            || std::any_of(m_queue.begin(), m_queue.end(), [this](const Outgoing &item) {
                   return item.upload != Outgoing::Upload::None && item.generation == m_uploadGeneration;
               });
        m_awaitedAck = 0;
        // Ends both loops: the writer wakes on m_wake, the reader sees m_stopNow after the
        // interrupt.
        m_stopNow = true;
        m_wake.notify_all();
    }
    m_transport->interrupt();
    // A keypad that died may be back under the same name before anything
    // in its folder would tell.
    OVDeviceWatcher::lookAgainEverywhere();
    OVDevice *owner = m_owner;
    // An upload cut short by the keypad going away has failed, not stalled.
    if (uploadLost)
        post([owner] { emit owner->sigLogoUploadError(); });
    const quint64 id = m_id;
    // The id lets the owner ignore a failure of a session it has already replaced.
    post([owner, id, why] { owner->onSessionFailed(id, why); });
}

bool OVDeviceSession::peerHungUp() const
{
    return m_transport->peerHungUp();
}
