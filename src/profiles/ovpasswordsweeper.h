#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "OVCommon/src/ovdatatypes.h"

class OVProfileManager;

// Takes a password out of the keychain once the last stored record naming
// its ActionID has gone: an imported or older profile may repeat an
// ActionID, and its entry then stays. The check sees the store after the
// change that asked for it: it starts once the caller's event has ended,
// with the store's cache (which holds what is not yet written) and every
// manifest on disk, read on a worker thread. When a manifest cannot be
// read, nothing is taken out.
class OVPasswordSweeper : public QObject
{
    Q_OBJECT

public:
    explicit OVPasswordSweeper(OVProfileManager &store, QObject *parent = nullptr);
    ~OVPasswordSweeper() override;

    // The ActionIDs of the password records among an action, its
    // multi-action items, an item array or a manifest's actions.
    static QSet<QString> passwordKeys(const ActionData &action);
    static QSet<QString> passwordKeys(const QJsonArray &items);
    static QSet<QString> passwordKeys(const QJsonDocument &manifest);

    // Any thread. Each entry goes only if no stored record names it when
    // the check runs; calls before it starts join one check.
    void sweep(const QSet<QString> &actionIds);

private:
    struct Names
    {
        QSet<QString> actionIds;
        // False when a manifest could not be read: it may name anything.
        bool complete = true;
    };

    void take(const QSet<QString> &actionIds);
    void start();
    void finish(const QSet<QString> &batch, const Names &named);
    static Names namedActionIds(const QString &profileRoot, const QList<QJsonDocument> &cached);

    OVProfileManager &m_store;
    QSet<QString> m_pending;
    bool m_startPosted = false;
    bool m_running = false;
};
