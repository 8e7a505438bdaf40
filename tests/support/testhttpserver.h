#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A plain HTTP/1.1 server on 127.0.0.1 that answers each path with a fixed
// body, and 404 for any other; every requested path is recorded.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    bool start();
    QString baseUrl() const;
    // `headers`: further header lines, each ending in "\r\n".
    void serve(const QString &path, const QByteArray &body, const QByteArray &contentType,
               const QByteArray &headers = {}, const QByteArray &status = "200 OK");
    // Promises far more bytes than `body` and keeps the connection open: a
    // download that stalls halfway.
    void serveHeld(const QString &path, const QByteArray &body, const QByteArray &contentType,
                   const QByteArray &headers = {});
    QStringList requests() const { return m_requests; }

private:
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    struct Answer
    {
        QByteArray response;
        bool held = false;
    };
    QHash<QByteArray, Answer> m_answers;
    QStringList m_requests;
};
