/*
 * Answers a sign-in URL the way the consent page would, by choice. The answer is a code from the
 * fake server, an error, a tampered state, no code, or nothing at all, and it is delivered as a
 * GET to the URL's redirect_uri.
 */
#include "fakegooglebrowser.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include "fakegoogleserver.h"

void FakeGoogleBrowser::open(const QUrl &url)
{
    opened.append(url);
    const QUrlQuery asked(url);
    const QString redirect = asked.queryItemValue("redirect_uri", QUrl::FullyDecoded);
    const QString state = asked.queryItemValue("state", QUrl::FullyDecoded);
    QUrlQuery answer;
    // Only Agree and WrongState ask google for a code, so google must be set for those two. NoCode
    // sends back only the state.
    if (choice == Choice::Agree || choice == Choice::WrongState)
        answer.addQueryItem("code",
                            google->grantCode(asked.queryItemValue("code_challenge"), redirect));
    if (choice == Choice::Refuse)
        answer.addQueryItem("error", "access_denied");
    // WrongState sends back the original state with "x" appended, so it no longer matches.
    answer.addQueryItem("state", choice == Choice::WrongState ? state + "x" : state);
    if (choice == Choice::Nothing)
        return;
    QUrl back(redirect);
    back.setQuery(answer);
    QNetworkReply *reply = m_network.get(QNetworkRequest(back));
    // The reply deletes itself once finished; its content is never read.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}
