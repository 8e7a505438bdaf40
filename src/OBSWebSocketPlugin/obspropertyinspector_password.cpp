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
    passwordKeychain->readKey(passwordKeychainKey(), this,
                              [this](bool ok, const QString &text, const QString &error) {
        passwordLoaded = true;
        if (!ok)
            warnKeychainOnce(error);
        else
            keychainPassword = text;
        if (ok && !passwordTyped) {
            obsClient->setWebSocketServerPassword(text);
            serverInfo.insert(QStringLiteral("ServerPassword"), text);
            if (serverPasswordEdit)
                serverPasswordEdit->setText(text);
        }
        if (connectWhenPasswordLoaded) {
            connectWhenPasswordLoaded = false;
            obsClient->connectToOBSStudioWebSocketServer();
        }
    });
}

void OBSPropertyInspector::storePassword(const QString &password)
{
    if (passwordLoaded && password == keychainPassword)
        return;
    auto done = [this, password](bool ok, const QString &error) {
        if (ok)
            keychainPassword = password;
        else
            warnKeychainOnce(error);
    };
    if (password.isEmpty())
        passwordKeychain->deleteKey(passwordKeychainKey(), this, done);
    else
        passwordKeychain->writeKey(passwordKeychainKey(), password, this, done);
}

void OBSPropertyInspector::movePasswordToKeychain(const QString &password)
{
    passwordKeychain->writeKey(passwordKeychainKey(), password, this,
                               [this, password](bool ok, const QString &error) {
        if (!ok)
            return warnKeychainOnce(error);
        keychainPassword = password;
        QtSQLite().executeSqlCmdBySetup(databasePath.constData(), kBlankPasswords);
    });
}

void OBSPropertyInspector::warnKeychainOnce(const QString &error)
{
    if (keychainWarned)
        return;
    keychainWarned = true;
    qWarning().noquote() << "OBS server password: the keychain is not available ("
                         << error << "); the password is kept for this run only";
}
