/*
 * Each job is logged to jobs at once. Its effect on entries and its callback come later through
 * answer(), which either queues them with a zero-delay timer or holds them until release().
 */
#include "recordingkeychain.h"

#include <QPointer>
#include <QTimer>

namespace {
const QString kUnavailable = QStringLiteral("No keychain here");
}

void RecordingKeychain::answer(QObject *context, std::function<void()> job)
{
    const bool hasContext = context != nullptr;
    // The QPointer drops the answer if a given context was destroyed before it ran; with no
    // context, the answer always runs.
    auto guarded = [hasContext, guard = QPointer<QObject>(context), job] {
        if (!hasContext || guard)
            job();
    };
    if (m_held)
        m_heldAnswers.append(guarded);
    else
        QTimer::singleShot(0, this, guarded);
}

void RecordingKeychain::release()
{
    // The list is swapped out first, so answers whose callbacks start new held jobs add them to a
    // fresh list for the next release.
    const auto held = std::exchange(m_heldAnswers, {});
    for (const auto &job : held)
        job();
}

void RecordingKeychain::writeKey(const QString &key, const QString &text, QObject *context,
                                 Done done)
{
    jobs << QStringLiteral("write ") + key;
    answer(context, [this, key, text, done] {
        // m_failing is read when the answer runs, not when the job was asked, so setFailing in
        // between changes the outcome.
        if (!m_failing)
            entries.insert(key, text);
        if (done)
            done(!m_failing, m_failing ? kUnavailable : QString());
    });
}

void RecordingKeychain::readKey(const QString &key, QObject *context, ReadDone done)
{
    jobs << QStringLiteral("read ") + key;
    answer(context, [this, key, done] {
        if (done)
            done(!m_failing, m_failing ? QString() : entries.value(key),
                 m_failing ? kUnavailable : QString());
    });
}

void RecordingKeychain::deleteKey(const QString &key, QObject *context, Done done)
{
    jobs << QStringLiteral("delete ") + key;
    answer(context, [this, key, done] {
        if (!m_failing)
            entries.remove(key);
        if (done)
            done(!m_failing, m_failing ? kUnavailable : QString());
    });
}
