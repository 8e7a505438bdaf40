#include "youtube/youtube.h"

// Placeholder until the client is written: never linked.
YouTube::YouTube(QObject *parent) : QObject(parent) {}
YouTube::~YouTube() = default;
bool YouTube::getLinkedStatus() const { return false; }
QString YouTube::getEmail() const { return email; }
void YouTube::whenTokensLoaded(std::function<void()> action) { action(); }
void YouTube::overrideKeychainForTesting(OVKeychain *) {}
void YouTube::overrideRedirectPortForTesting(int) {}
void YouTube::doOAuth(YouTube::GrantFlow) {}
void YouTube::logoutCurrentAccount() { email.clear(); }
void YouTube::handleAuthenticationRequiredError() {}
void YouTube::getGoogleUserInformation() {}
void YouTube::getViewersCounts() { emit linkingFailed(); emit updateGetViewersCountsRequestResult(QStringLiteral("ERROR: Application is not linked!")); }
void YouTube::sendChatMessage(const QString &) { emit linkingFailed(); emit updateSendChatMessageRequestResult(QStringLiteral("ERROR: Application is not linked!")); }
void YouTube::onLinkedChanged() {}
void YouTube::onCloseBrowser() {}
void YouTube::onOpenBrowser(const QUrl &) {}
void YouTube::onLinkingSucceeded() {}
void YouTube::onGetGoogleInformationFinished(int, QNetworkReply::NetworkError, const QByteArray &) {}
void YouTube::onStartGetViewersCounts(int, QNetworkReply::NetworkError, const QByteArray &) {}
void YouTube::onGetViewersCountsFinished(int, QNetworkReply::NetworkError, const QByteArray &) {}
void YouTube::onStartSendChatMessage(int, QNetworkReply::NetworkError, const QByteArray &) {}
void YouTube::onSendChatMessageFinished(int, QNetworkReply::NetworkError, const QByteArray &) {}
