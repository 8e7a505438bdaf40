#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>

class OVDevice;
class QObject;
class QThread;

// What a run does to its key, handed in by the key: the key is a widget,
// the runner is not.
struct OVMultiActionKeyCalls
{
    // Called on the worker thread: the key's receivers do these items' work.
    std::function<void(int position)> startAudio;
    std::function<void()> stopAudio;
    std::function<void(const QString &uuid, const QJsonObject &settings)> obsStudioKeyDown;
    std::function<void(const QString &message)> sendYouTubeChatMessage;
    std::function<void()> getYouTubeViewersCounts;
    // Called on the GUI thread, in the key's turn.
    std::function<void(const QString &text, bool sendEnter, bool secret)> pasteText;
    std::function<void(int position, std::function<void(const QString &text)> done)>
        readPasswordText;
    std::function<QJsonArray()> items;
    std::function<void(const QJsonArray &items)> setItems;
};

// What a run takes from its key when it starts.
struct OVMultiActionSnapshot
{
    // Calls posted to the key run on the GUI thread and are dropped once it
    // is gone.
    QObject *slot = nullptr;
    OVMultiActionKeyCalls calls;
    // Where the keypad-typed hotkeys and the brightness steps go.
    QPointer<OVDevice> device;
    QString deviceModel;
    int location = 0;
    // The multi-action's items in the order they run.
    QJsonArray items;
};

// The multi-action runs of one key: the items run one after the other with
// their delays on a worker thread of their own, so that the delays never
// block the interface. The worker only waits, types, moves the pointer,
// works the system controls and makes the key's calls; whatever reads or
// changes the key, its device or a plugin's connection is posted to the GUI
// thread, which owns them. Start, stop and the wait are for the GUI thread.
class OVMultiActionRun
{
public:
    OVMultiActionRun() = default;
    // Stops a run and waits for its worker.
    ~OVMultiActionRun();
    OVMultiActionRun(const OVMultiActionRun &) = delete;
    OVMultiActionRun &operator=(const OVMultiActionRun &) = delete;

    // One run as its worker thread performs it.
    class Steps;
    // What the worker thread runs: perform, or a function that calls it.
    using Worker = void (*)(Steps &run);
    // Does the run's items, one after the other with their delays, on the
    // calling thread; ends early once the run is stopped.
    static void perform(Steps &run);

    // Runs the snapshot's items by `worker` on a thread of their own; a run
    // already going is stopped first.
    void start(const OVMultiActionSnapshot &snapshot, Worker worker = &OVMultiActionRun::perform);
    // Ends the run: a wait in progress ends at once, the item in progress
    // completes without waiting further (a held key is let go) and no later
    // item starts. Waits up to a second for the worker.
    void stop();
    // True from the start of a run until it is stopped or has done its last
    // item.
    bool isRunning() const { return m_running; }
    // Until every worker has ended; the key's destructor must call it while
    // the key can still take posted calls and emit.
    void waitForWorkers();

private:
    // GUI thread only; the thread object deletes itself once it has finished.
    QPointer<QThread> m_workerThread;
    // Written under m_workerMutex, read anywhere.
    std::atomic<bool> m_running{false};
    // Guards the run number and the live-worker count; the worker's timed
    // waits release it while they wait on m_delayCondition.
    QMutex m_workerMutex;
    QWaitCondition m_delayCondition;
    // Every start and stop takes a new number; a worker whose number is no
    // longer the current one ends at its next step.
    quint64 m_runNumber = 0;
    int m_liveWorkers = 0;
    // Held by a worker for its whole run: a run never overlaps the one
    // before it.
    QMutex m_runOrder;
};
