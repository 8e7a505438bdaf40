#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

class FakeGoogleServer;

// Plays the browser: takes the sign-in address as the desktop's URL handler
// and answers it as Google's page would after the user's choice, with a
// request to its redirect_uri.
class FakeGoogleBrowser : public QObject
{
    Q_OBJECT

public:
    enum class Choice { Agree, WrongState, Refuse, NoCode, Nothing };
    Q_ENUM(Choice)

    FakeGoogleServer *google = nullptr;
    Choice choice = Choice::Agree;
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url);

private:
    QNetworkAccessManager m_network;
};
