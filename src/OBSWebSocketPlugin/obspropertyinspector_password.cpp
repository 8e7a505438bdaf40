// The OBS server password lives in the system keychain, one entry. The
// OBSServerInfo rows keep their password column, empty; a password an
// older row still holds moves to the keychain and is blanked there once the
// keychain has it. Without a keychain the password lasts for the run.
#include "OBSWebSocketPlugin/obspropertyinspector.h"

#include <QLineEdit>
#include <QtDebug>

#include "OBSWebSocketPlugin/obswebsocketclient.h"
#include "ovlibrary/plugins/ovcontroller.h"
#include "ovlibrary/storage/qtsqlite.h"

namespace {

OVKeychain *g_keychainOverride = nullptr;

const char kBlankPasswords[] =
    "UPDATE OBSServerInfo SET ServerPassword = '' WHERE ServerPassword <> ''";

} // namespace

void OBSPropertyInspector::overrideKeychainForTesting(OVKeychain *keychain)
{
    g_keychainOverride = keychain;
}

OVKeychain *OBSPropertyInspector::keychain() const
{
    if (g_keychainOverride)
        return g_keychainOverride;
    return OVController::instance(nullptr, nullptr);
}

QString OBSPropertyInspector::passwordKeychainKey()
{
    return QString::fromLatin1(kPasswordKeychainKey);
}

// Asynchronous: the start-up connection waits for the answer, nothing else.
void OBSPropertyInspector::readStoredPassword()
{
    m_passwordKeychain->readKey(passwordKeychainKey(), this,
                              [this](bool ok, const QString &text, const QString &error) {
        m_passwordLoaded = true;
        if (!ok)
            warnKeychainOnce(error);
        else
            m_keychainPassword = text;
        if (ok && !m_passwordTyped) {
            m_obsClient->setWebSocketServerPassword(text);
            m_serverInfo.insert(QStringLiteral("ServerPassword"), text);
            if (m_serverPasswordEdit)
                m_serverPasswordEdit->setText(text);
        }
        if (m_connectWhenPasswordLoaded) {
            m_connectWhenPasswordLoaded = false;
            m_obsClient->connectToOBSStudioWebSocketServer();
        }
    });
}

void OBSPropertyInspector::storePassword(const QString &password)
{
    if (m_passwordLoaded && password == m_keychainPassword)
        return;
    auto done = [this, password](bool ok, const QString &error) {
        if (ok)
            m_keychainPassword = password;
        else
            warnKeychainOnce(error);
    };
    if (password.isEmpty())
        m_passwordKeychain->deleteKey(passwordKeychainKey(), this, done);
    else
        m_passwordKeychain->writeKey(passwordKeychainKey(), password, this, done);
}

void OBSPropertyInspector::movePasswordToKeychain(const QString &password)
{
    m_passwordKeychain->writeKey(passwordKeychainKey(), password, this,
                               [this, password](bool ok, const QString &error) {
        if (!ok)
            return warnKeychainOnce(error);
        m_keychainPassword = password;
        QtSQLite().executeSqlCmdBySetup(m_databasePath.constData(), kBlankPasswords);
    });
}

void OBSPropertyInspector::warnKeychainOnce(const QString &error)
{
    if (m_keychainWarned)
        return;
    m_keychainWarned = true;
    qWarning().noquote() << "OBS server password: the keychain is not available ("
                         << error << "); the password is kept for this run only";
}
