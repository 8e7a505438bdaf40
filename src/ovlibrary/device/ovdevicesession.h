#pragma once

#include "ovlibrary/device/ovdeviceprotocol.h"

#include <QDeadlineTimer>
#include <QtGlobal>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class OVDevice;
class OVDeviceTransport;

// One open connection of an OVDevice: the send queue, the write thread that
// drains it and the reader thread that turns the keypad's reports into
// signals. Signals go out through OVDevice::postFromSession, so that a
// session that has ended says nothing more.
class OVDeviceSession
{
public:
    struct Outgoing
    {
        enum class Upload { None, Picture, ProfileRecord, ProfileEnd };
        OVDeviceProtocol::Message message;
        Upload upload = Upload::None;
        int position = 0; // 1-based record number of a stored-profile upload
        int count = 0;    // records of that upload
        quint64 generation = 0;
        // GET_INFO: the host's brightness sets queued before it
        // (OVDevice::reportBrightness).
        quint64 brightnessSets = 0;
    };

    OVDeviceSession(OVDevice *owner, quint64 id, std::unique_ptr<OVDeviceTransport> transport, int reportSize);
    ~OVDeviceSession();

    void start();
    // Ends both threads; with `drain` the queue is sent first, for at most
    // drainMs. Bounded: a blocked socket write is interrupted.
    void stop(bool drain, int drainMs = 500);

    bool hasFailed() const { return m_failed; }
    // The keypad went away and the session has not noticed yet.
    bool peerHungUp() const;
    int reportSize() const { return m_reportSize; }

    void enqueue(const std::deque<Outgoing> &items);
    // While held, what is queued does not wake the writer; each release
    // wakes it for all that waits, so a hold inside another (a page sent
    // while a key's release is handled) goes out when it ends.
    void holdWake();
    void releaseWake();
    void clearQueue();
    void cancelUploads();

private:
    void writeLoop();
    void readLoop();
    bool writeItem(const Outgoing &item);
    void beginItem(const Outgoing &item, int reportCount);
    void reportWritten(const Outgoing &item, int written, int reportCount);
    void endItem(const Outgoing &item);
    void handleMessage(const OVDeviceProtocol::Message &message);
    void handleAck(const OVDeviceProtocol::Message &message);
    void handleProgress(const OVDeviceProtocol::Message &message);
    void checkUploadAnswer();
    // How long the reader may wait for the keypad: until the awaited
    // upload answer is due, or without limit.
    int readWaitMs() const;
    void fail(const QString &why);
    template<typename F>
    void post(F emitter);

    OVDevice *m_owner;
    quint64 m_id;
    std::unique_ptr<OVDeviceTransport> m_transport;
    int m_reportSize;
    OVDeviceProtocol::Decoder m_decoder; // reader thread only

    mutable std::mutex m_mutex; // guards the queue and the upload state
    std::condition_variable m_wake;
    std::condition_variable m_writerDone;
    std::deque<Outgoing> m_queue;
    int m_wakeHolds = 0;
    bool m_drain = false;
    bool m_writerFinished = false;
    quint64 m_uploadGeneration = 1;
    // The picture upload whose ACK is awaited (code 0: none).
    quint8 m_awaitedAck = 0;
    // An upload's message is being written (between beginItem and endItem).
    bool m_writingUpload = false;
    quint64 m_awaitedGeneration = 0;
    QDeadlineTimer m_answerDeadline;
    int m_keypadProgressMaximum = -1;
    // Of each GET_INFO written and not yet answered, in order.
    std::deque<quint64> m_infoRequests;

    std::atomic<bool> m_stopNow{false};
    std::atomic<bool> m_failed{false};
    std::thread m_writer;
    std::thread m_reader;
};
