#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "ovlibrary/sound/mediaplayerbackend.h"

// Watches, from the GUI thread, the calls out on the sound thread: one that
// has not come back kAnswerMs after it started running (or after it was
// posted, when the thread was idle) means the sound output hangs, and the
// thread is let go of. Time a call spends queued behind slow but healthy
// calls does not count. GUI thread only.
class SoundThreadWatch : public QObject
{
    Q_OBJECT

public:
    // Long enough for a loaded machine whose sound server answers late: a
    // thread let go of for being slow would drive the framework from two
    // threads at once when its call comes back.
    static constexpr int kAnswerMs = 10000;

    // Never destroyed: players may outlive the application object.
    static SoundThreadWatch *instance();

    // Every call to a sound thread goes through here: it runs there in turn
    // (MediaPlayerBackend::post) and is watched; answers its number, 0 when
    // the thread takes nothing more.
    static quint64 post(const std::shared_ptr<MediaPlayerBackend::SoundThread> &thread,
                        const QString &call, std::function<void()> job,
                        const QString &file = QString());

    // A call was posted to `thread`: the watch looks at it by the oldest
    // call's bound. It never lets go of the thread from inside this call,
    // so a caller's posts in a row go to one thread.
    void watch(const std::shared_ptr<MediaPlayerBackend::SoundThread> &thread);
    // Looks at once: true when the thread hangs and was let go of.
    bool check();

signals:
    // The sound thread was let go of: what was on it is gone for its players.
    void letGo(const MediaPlayerBackend::SoundThread *thread);

private:
    SoundThreadWatch();
    void letGoOf(const std::shared_ptr<MediaPlayerBackend::SoundThread> &thread,
                 const QString &file);

    std::weak_ptr<MediaPlayerBackend::SoundThread> m_watched;
    QTimer m_timer;
};
