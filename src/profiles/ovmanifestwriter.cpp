/*
 * Writes manifest JSON either at once, through writeNow, or on one background thread that the
 * first schedule call starts. schedule stores the document in a path-keyed pending map, replacing
 * one not yet written. run swaps that map out and writes it without holding the lock. flush and
 * the destructor wait on the shared condition variable until the map is drained.
 */
#include "profiles/ovmanifestwriter.h"

#include <QByteArray>
#include <QDebug>
#include <QSaveFile>

OVManifestWriter::~OVManifestWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // run returns only once m_pending is empty, so queued documents are still written before
        // join returns.
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool OVManifestWriter::writeNow(const QString &manifestPath, const QJsonDocument &document)
{
    QSaveFile file(manifestPath);
    // Unbuffered, so a short write (disk full, size limit) shows in the
    // count; a buffered flush would let it pass and commit a cut-off file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qCritical().noquote() << QStringLiteral("Cannot open the file: ") + manifestPath
                              << file.errorString();
        return false;
    }
    const QByteArray content = document.toJson(QJsonDocument::Indented);
    if (file.write(content) != content.size() || !file.commit()) {
        qCritical().noquote() << QStringLiteral("Cannot write the file: ") + manifestPath
                              << file.errorString();
        return false;
    }
    return true;
}

void OVManifestWriter::schedule(const QString &manifestPath, const QJsonDocument &document)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.insert(manifestPath, document);
        // The thread is started lazily here, under the lock, so two callers cannot both start it.
        if (!m_thread.joinable())
            m_thread = std::thread(&OVManifestWriter::run, this);
    }
    m_changed.notify_all();
}

void OVManifestWriter::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // m_writing covers the gap where run has already emptied m_pending but its batch is not yet on
    // disk.
    m_changed.wait(lock, [this] { return m_pending.isEmpty() && !m_writing; });
}

void OVManifestWriter::setWriteHook(std::function<void(const QString &)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writeHook = std::move(hook);
}

void OVManifestWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_pending.isEmpty(); });
        if (m_pending.isEmpty())
            return;
        const QHash<QString, QJsonDocument> batch = std::exchange(m_pending, {});
        // The hook is copied under the lock, so a setWriteHook call during a batch does not change
        // the hook being run.
        const std::function<void(const QString &)> hook = m_writeHook;
        m_writing = true;
        lock.unlock();
        for (auto it = batch.cbegin(); it != batch.cend(); ++it) {
            if (hook)
                hook(it.key());
            writeNow(it.key(), it.value());
        }
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}
