/*
 * Removes keychain passwords whose ActionIDs no stored record names any more. sweep posts the IDs
 * to this object's thread, where take merges them into m_pending and posts at most one start.
 * start hands a copy of the store's cached manifests and the profile root to namedActionIds on a
 * worker thread. finish deletes each ID of the batch that the scan did not find, but only when
 * every manifest was read. m_pending, m_startPosted and m_running are only touched on this
 * object's thread.
 */
#include "profiles/ovpasswordsweeper.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFutureWatcher>
#include <QJsonValue>
#include <QLatin1Char>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#include "OVCommon/src/ovbuiltinactions.h"
#include "OVCommon/src/utilities.h"
#include "ovlibrary/plugins/ovcontroller.h"
#include "ovlibrary/storage/regularfile.h"
#include "profiles/ovprofilemanager.h"

namespace {

// The bound the store reads manifests with: a larger one holds no record.
constexpr qint64 kMaxManifestBytes = 64 * 1024 * 1024;

// A record counts as a password when its UUID is one of the two built-in password action UUIDs.
bool isPasswordRecord(const QJsonObject &record)
{
    const QString uuid = record.value("UUID").toString();
    return uuid == OVBuiltInActions::kPassword || uuid == OVBuiltInActions::kHardwarePassword;
}

void addActionId(const QJsonObject &record, QSet<QString> &ids)
{
    const QString id = record.value("ActionID").toString();
    // A record without an ActionID adds nothing.
    if (!id.isEmpty())
        ids.insert(id);
}

void addPasswordKey(const QJsonObject &record, QSet<QString> &keys)
{
    if (isPasswordRecord(record))
        addActionId(record, keys);
}

// A key and its multi-action items.
void addPasswordKeys(const QJsonObject &record, QSet<QString> &keys)
{
    addPasswordKey(record, keys);
    // Only one level of items is looked at.
    for (const QJsonValue &item : record.value("Actions").toArray())
        addPasswordKey(item.toObject(), keys);
}

// Every ActionID a manifest names, whatever its action.
void addActionIds(const QJsonDocument &manifest, QSet<QString> &ids)
{
    // The manifest's Actions member is an object whose values are the action records; a value that
    // is not an object yields an empty record and adds nothing.
    const QJsonObject actions = manifest.object().value("Actions").toObject();
    for (const QJsonValue &value : actions) {
        const QJsonObject action = value.toObject();
        addActionId(action, ids);
        for (const QJsonValue &item : action.value("Actions").toArray())
            addActionId(item.toObject(), ids);
    }
}

// False when the folder's manifest exists but cannot be read.
bool addManifestActionIds(const QString &folder, QSet<QString> &ids)
{
    const QString path = folder + QStringLiteral("/manifest.json");
    RegularFile::Status status;
    const QByteArray content = RegularFile::read(path, kMaxManifestBytes, status);
    // Returning false makes the scan incomplete, so no entry of the batch is deleted.
    if (status == RegularFile::Status::Unreadable) {
        qWarning().noquote() << "Cannot read the manifest:" << path;
        return false;
    }
    // Missing, not a file or too large: the store finds no record there either.
    if (status == RegularFile::Status::Ok)
        addActionIds(QJsonDocument::fromJson(content), ids);
    return true;
}

QStringList subfolders(const QString &folder)
{
    // Hidden folders are scanned too; the result holds folder names, not paths.
    return QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

OVKeychain *keychain()
{
    return OVController::instance(nullptr, nullptr);
}

} // namespace

OVPasswordSweeper::OVPasswordSweeper(OVProfileManager &store, QObject *parent)
    : QObject(parent), m_store(store)
{
}

OVPasswordSweeper::~OVPasswordSweeper() = default;

QSet<QString> OVPasswordSweeper::passwordKeys(const ActionData &action)
{
    QSet<QString> keys;
    addPasswordKeys(actionDataToStoredObject(action), keys);
    return keys;
}

QSet<QString> OVPasswordSweeper::passwordKeys(const QJsonArray &items)
{
    QSet<QString> keys;
    for (const QJsonValue &item : items)
        addPasswordKey(item.toObject(), keys);
    return keys;
}

QSet<QString> OVPasswordSweeper::passwordKeys(const QJsonDocument &manifest)
{
    QSet<QString> keys;
    for (const QJsonValue &action : manifest.object().value("Actions").toObject())
        addPasswordKeys(action.toObject(), keys);
    return keys;
}

void OVPasswordSweeper::sweep(const QSet<QString> &actionIds)
{
    // An empty set posts nothing. Otherwise take runs on the thread this object lives on, so the
    // sweep state is only changed there.
    if (actionIds.isEmpty())
        return;
    // Queued even on this thread: the caller's change is stored first.
    QMetaObject::invokeMethod(
        this, [this, actionIds] { take(actionIds); }, Qt::QueuedConnection);
}

void OVPasswordSweeper::take(const QSet<QString> &actionIds)
{
    m_pending.unite(actionIds);
    // While a scan runs or a start is posted, the new IDs just wait in m_pending; finish posts the
    // next start.
    if (m_running || m_startPosted)
        return;
    // Behind every take the same change posted, so they make one check.
    m_startPosted = true;
    QMetaObject::invokeMethod(this, &OVPasswordSweeper::start, Qt::QueuedConnection);
}

void OVPasswordSweeper::start()
{
    m_startPosted = false;
    if (m_pending.isEmpty())
        return;
    // Takes made during the scan fill a fresh m_pending, which is left for the next scan.
    const QSet<QString> batch = std::exchange(m_pending, {});
    m_running = true;
    QList<QJsonDocument> cached;
    // The copy is taken under the store's mutex, so the worker reads no shared cache and holds no
    // lock.
    for (const ProfileData &profile : m_store.cachedProfileData())
        cached.append(profile.manifest);
    auto *watcher = new QFutureWatcher<Names>(this);
    // batch is captured by value. The watcher is a child of this object and is deleted once it has
    // delivered its result.
    connect(watcher, &QFutureWatcher<Names>::finished, this, [this, watcher, batch] {
        watcher->deleteLater();
        finish(batch, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&OVPasswordSweeper::namedActionIds,
                                         Utilities::getOrvaneProfilePath(), cached));
}

void OVPasswordSweeper::finish(const QSet<QString> &batch, const Names &named)
{
    m_running = false;
    if (!named.complete)
        qWarning().noquote() << "Password entries kept, not every manifest was read:"
                             << batch.size();
    for (const QString &actionId : batch) {
        // Example: with batch {A, B} and a complete scan naming only A, B is deleted and A is
        // kept.
        if (named.complete && !named.actionIds.contains(actionId))
            keychain()->deleteKey(actionId);
    }
    // IDs taken during the scan get one more start, unless a start is already posted.
    if (!m_pending.isEmpty() && !m_startPosted) {
        m_startPosted = true;
        QMetaObject::invokeMethod(this, &OVPasswordSweeper::start, Qt::QueuedConnection);
    }
}

// Runs on a worker thread: the store's cache as handed over, then every
// main profile's manifest and those of its pages and folders.
OVPasswordSweeper::Names OVPasswordSweeper::namedActionIds(const QString &profileRoot,
                                                           const QList<QJsonDocument> &cached)
{
    Names named;
    for (const QJsonDocument &manifest : cached)
        addActionIds(manifest, named.actionIds);
    // Every subfolder of the root is scanned, whatever its name, along with each subfolder of its
    // profiles folder.
    for (const QString &name : subfolders(profileRoot)) {
        const QString folder = profileRoot + QLatin1Char('/') + name;
        // The read comes before &&, so later manifests are still read after one has failed.
        named.complete = addManifestActionIds(folder, named.actionIds) && named.complete;
        const QString children = folder + QStringLiteral("/profiles");
        for (const QString &child : subfolders(children))
            named.complete = addManifestActionIds(children + QLatin1Char('/') + child,
                                                  named.actionIds)
                             && named.complete;
    }
    return named;
}
