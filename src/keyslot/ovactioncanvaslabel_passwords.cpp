// Passwords of the password actions live in the system keychain, never in
// the page manifest.
#include "keyslot/ovactioncanvaslabel.h"

#include <QDebug>
#include <QPointer>
#include <QSet>

#include "ovlibrary/plugins/ovcontroller.h"
#include "profiles/ovprofilemanager.h"
#include "keyslot/ovbuiltinactionhelpers.h"

namespace {

const QString kText = QStringLiteral("pastedText");

OVKeychain *s_standIn = nullptr;

OVKeychain *keychain()
{
    if (s_standIn)
        return s_standIn;
    return OVController::instance(nullptr, nullptr);
}

// ActionIDs whose clear password is being moved, or whose move this run was
// refused: a keychain that refused (or asked and was cancelled) is not asked
// again at every selection and press, until a new password is typed.
QSet<QString> &movesTried()
{
    static QSet<QString> tried;
    return tried;
}

bool isPasswordRecord(const QJsonObject &record)
{
    return OVBuiltInActionHelpers::isPasswordAction(record.value("UUID").toString());
}

} // namespace

void OVActionCanvasLabel::setPasswordKeychain(OVKeychain *keychain)
{
    s_standIn = keychain;
}

// The record as one object: "UUID", "ActionID" and "Settings".
QJsonObject OVActionCanvasLabel::passwordRecord(int itemIndex) const
{
    if (itemIndex >= 0)
        return getMultiActionItemData(itemIndex);
    return QJsonObject{{"UUID", m_action.UUID},
                       {"ActionID", m_action.ActionID},
                       {"Settings", m_action.Settings}};
}

// The record's ActionID, made and saved when it has none.
QString OVActionCanvasLabel::passwordKey(int itemIndex)
{
    QString key = passwordRecord(itemIndex).value("ActionID").toString();
    if (!key.isEmpty())
        return key;
    key = OVProfileManager::instance()->getTheUniqueActionID();
    if (itemIndex < 0) {
        m_action.ActionID = key;
        saveAction();
    } else {
        QJsonObject item = getMultiActionItemData(itemIndex);
        item.insert("ActionID", key);
        setMultiActionItemData(item, itemIndex);
    }
    return key;
}

void OVActionCanvasLabel::storeRecordSettings(int itemIndex, const QJsonObject &settings)
{
    if (itemIndex >= 0)
        return setMultiActionItemSettingsData(settings, itemIndex);
    m_action.Settings = settings;
    saveAction();
}

void OVActionCanvasLabel::setPasswordText(int itemIndex, const QString &text,
                                          OVKeychain::Done done)
{
    if (!isPasswordRecord(passwordRecord(itemIndex))) {
        if (done)
            done(false, QStringLiteral("not a password action"));
        return;
    }
    const QString key = passwordKey(itemIndex);
    movesTried().remove(key);
    // Until the keychain has the new text the record keeps what it had: a
    // refused write loses neither the previous entry nor a legacy text.
    keychain()->writeKey(key, text, this,
                         [this, itemIndex, key, done](bool ok, const QString &error) {
                             if (ok)
                                 blankLegacyText(itemIndex, key);
                             if (done)
                                 done(ok, error);
                         });
}

// Blanks the record's "pastedText" once the keychain holds its password,
// if the record is still the one stored under `key`.
void OVActionCanvasLabel::blankLegacyText(int itemIndex, const QString &key)
{
    const QJsonObject record = passwordRecord(itemIndex);
    QJsonObject settings = record.value("Settings").toObject();
    if (record.value("ActionID").toString() != key || settings.value(kText).toString().isEmpty())
        return;
    settings.insert(kText, QString());
    storeRecordSettings(itemIndex, settings);
}

void OVActionCanvasLabel::readPasswordText(int itemIndex,
                                           std::function<void(const QString &text)> done)
{
    const QJsonObject record = passwordRecord(itemIndex);
    const QString stored = record.value("Settings").toObject().value(kText).toString();
    if (!isPasswordRecord(record) || !stored.isEmpty()) {
        movePasswordToKeychain(itemIndex);
        return done(stored);
    }
    const QString key = record.value("ActionID").toString();
    if (key.isEmpty())
        return done(QString());
    keychain()->readKey(key, this, [done](bool ok, const QString &text, const QString &error) {
        if (!ok)
            qWarning().noquote() << QStringLiteral("Read key failed: %1").arg(error);
        done(ok ? text : QString());
    });
}

bool OVActionCanvasLabel::movePasswordToKeychain(int itemIndex)
{
    const QJsonObject record = passwordRecord(itemIndex);
    const QString legacy = record.value("Settings").toObject().value(kText).toString();
    if (!isPasswordRecord(record) || legacy.isEmpty())
        return false;
    const QString key = passwordKey(itemIndex);
    if (movesTried().contains(key))
        return false;
    movesTried().insert(key);
    // Blank only when the keychain has the text and the record is still the
    // one that held it; otherwise the legacy value stays where it is.
    keychain()->writeKey(key, legacy, this, [this, itemIndex, key, legacy](bool ok, const QString &) {
        if (ok)
            movesTried().remove(key);
        const QJsonObject now = passwordRecord(itemIndex);
        if (ok && now.value("Settings").toObject().value(kText).toString() == legacy)
            blankLegacyText(itemIndex, key);
    });
    return true;
}
