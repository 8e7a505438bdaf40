#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>

class QSslSocket;

// An HTTPS server on 127.0.0.1 that serves one document at one path, with a
// certificate for "localhost" that a test authority made for this run.
class TestHttpsServer : public QObject
{
    Q_OBJECT

public:
    // Makes the authority (openssl) and adds it to the process's default
    // authorities; once per process.
    static bool trustTestAuthority();

    // `trusted` false: a self-signed certificate that no authority vouches for.
    bool start(bool trusted = true);
    QString baseUrl() const;
    void serve(const QString &path, const QByteArray &body);
    // While held, requests wait unanswered until release().
    void hold() { m_held = true; }
    void release();
    int requestCount() const { return m_requests; }

private:
    void onReadyRead(QSslSocket *socket);
    void answer(QSslSocket *socket, const QByteArray &path);

    QSslServer m_server;
    QString m_path;
    QByteArray m_body;
    bool m_held = false;
    int m_requests = 0;
    QList<QPair<QPointer<QSslSocket>, QByteArray>> m_waiting;
};
