#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

#include "ovlibrary/system/ovkeychain.h"

// A keychain that keeps its entries in memory and records every job. Like
// the real one it answers later, from the event loop; held answers wait for
// release(), and a failing keychain answers every job with an error.
class RecordingKeychain : public QObject, public OVKeychain
{
    Q_OBJECT

public:
    void writeKey(const QString &key, const QString &text, QObject *context = nullptr,
                  Done done = {}) override;
    void readKey(const QString &key, QObject *context, ReadDone done) override;
    void deleteKey(const QString &key, QObject *context = nullptr, Done done = {}) override;

    void setFailing(bool failing) { m_failing = failing; }
    void setHeld(bool held) { m_held = held; }
    // Answers every held job, oldest first.
    void release();

    QHash<QString, QString> entries;
    // "write <key>", "read <key>", "delete <key>", oldest first.
    QStringList jobs;

private:
    void answer(QObject *context, std::function<void()> job);

    bool m_failing = false;
    bool m_held = false;
    QList<std::function<void()>> m_heldAnswers;
};
