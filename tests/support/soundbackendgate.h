#pragma once

#include <QAtomicInt>
#include <QSemaphore>
#include <QString>

#include <memory>

// Closes the sound thread's backend calls of one kind (MediaPlayer's test
// seam): each call the gate was closed for waits there until the gate
// opens, as a hung backend would. One gate at a time.
class SoundBackendGate
{
public:
    explicit SoundBackendGate(const QString &call);
    // Opens the gate: every call still waiting comes back.
    ~SoundBackendGate();
    SoundBackendGate(const SoundBackendGate &) = delete;
    SoundBackendGate &operator=(const SoundBackendGate &) = delete;

    // The next `count` calls of the kind hang.
    void close(int count = 1);
    void open();
    // Calls waiting at the gate now.
    int hanging() const;

private:
    // Shared with the sound threads, which may wake after the gate is gone.
    struct State
    {
        QString call;
        QAtomicInt closedFor = 0;
        QAtomicInt hanging = 0;
        QSemaphore released;

        void pass(const QString &name);
    };
    std::shared_ptr<State> m_state;
};
