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
    // Sends `body` in pieces of `chunkBytes`, one every `intervalMs`: a slow
    // download whose progress can be watched.
    void serveSlowly(const QString &path, const QByteArray &body, const QByteArray &contentType,
                     int chunkBytes, int intervalMs);
    // Answers with exactly these bytes (status line, headers and body) and
    // closes: for answers that lie about their length or name none.
    void serveRaw(const QString &path, const QByteArray &response);
    QStringList requests() const { return m_requests; }

private:
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    struct Answer
    {
        QByteArray response;
        bool held = false;
        int chunkBytes = 0;
        int intervalMs = 0;
    };
    void writeSlowly(QTcpSocket *socket, const QByteArray &rest, int chunkBytes, int intervalMs);
    QHash<QByteArray, Answer> m_answers;
    QStringList m_requests;
};
