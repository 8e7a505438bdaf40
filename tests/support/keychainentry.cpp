/*
 * Reads and deletes keychain entries under the controller's service name, running each keychain
 * job synchronously through a signal spy with a 10-second wait.
 */
#include "keychainentry.h"

#include <QSignalSpy>

#include <qt6keychain/keychain.h>

#include "ovlibrary/plugins/ovcontroller.h"

namespace {

bool runJob(QKeychain::Job &job, const QString &key)
{
    // The job lives on the stack, so auto-delete must be off; the spy runs the event loop until
    // finished and returns false on timeout.
    job.setAutoDelete(false);
    job.setKey(key);
    QSignalSpy finished(&job, &QKeychain::Job::finished);
    job.start();
    return finished.wait(10000);
}

} // namespace

namespace KeychainEntry {

QString read(const QString &key)
{
    QKeychain::ReadPasswordJob job(OVController::serviceName());
    if (!runJob(job, key))
        return QStringLiteral("<unreadable>");
    // A missing entry maps to an empty string, while other errors and timeouts map to
    // "<unreadable>", so a test can tell "absent" from "failed".
    if (job.error() == QKeychain::EntryNotFound)
        return QString();
    return job.error() == QKeychain::NoError ? job.textData() : QStringLiteral("<unreadable>");
}

void remove(const QString &key)
{
    QKeychain::DeletePasswordJob job(OVController::serviceName());
    runJob(job, key);
}

} // namespace KeychainEntry
