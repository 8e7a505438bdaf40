#pragma once

#include <QHash>
#include <QJsonDocument>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// Writes manifests on a thread of its own, so a caller that only records
// a change (a page turn) never waits on the disk. Quick changes to one
// manifest coalesce: only the newest document of a path is written. Every
// write is atomic and flushed, as a direct one is.
class OVManifestWriter
{
public:
    OVManifestWriter() = default;
    // Writes what is still pending before it returns.
    ~OVManifestWriter();
    OVManifestWriter(const OVManifestWriter &) = delete;
    OVManifestWriter &operator=(const OVManifestWriter &) = delete;

    // Written to a temporary file, flushed and renamed over the manifest,
    // so a failed write leaves the old manifest whole.
    static bool writeNow(const QString &manifestPath, const QJsonDocument &document);

    // Queues `document` for `manifestPath`, replacing one not yet written.
    void schedule(const QString &manifestPath, const QJsonDocument &document);
    // Returns once nothing queued before the call is left unwritten.
    void flush();
    // Test seam: runs on the writer thread before each write (a slow disk).
    void setWriteHook(std::function<void(const QString &manifestPath)> hook);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QHash<QString, QJsonDocument> m_pending;
    std::function<void(const QString &)> m_writeHook;
    bool m_writing = false;
    bool m_stopping = false;
    std::thread m_thread;
};
