/*
 * Serves one JSON document over TLS on localhost. The openssl command makes a test CA, a server
 * certificate the CA signs and a self-signed certificate, all in a folder that lasts for the whole
 * process. The CA is added to the default SSL configuration once. start() picks either certificate
 * pair. onReadyRead collects each request head and counts it, then answers it at once or queues it
 * while the server is held; release() answers queued requests whose sockets still exist.
 */
#include "testhttpsserver.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <memory>

namespace {

QTemporaryDir &keyFolder()
{
    // A function-local static, so there is one folder per process, created on first use and
    // removed when the program exits.
    static QTemporaryDir folder;
    return folder;
}

QString keyFile(const QString &name)
{
    return keyFolder().filePath(name);
}

bool openssl(const QStringList &arguments)
{
    QProcess process;
    // openssl's error messages go straight to the test output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("openssl"), arguments);
    // False on a timeout after 30 s, a crash or a nonzero exit.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// A new P-256 key with no passphrase, so the key file can be loaded without a password.
const QStringList kEcKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

// A CA, a server certificate it signs for localhost and 127.0.0.1, and a
// self-signed certificate for the same names.
bool makeCertificates()
{
    if (!keyFolder().isValid())
        return false;
    QFile extensions(keyFile("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    // This file supplies the names and usage when the CA signs the server request; the self-signed
    // certificate gets the same names through -addext.
    extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
    extensions.close();
    const QString subjectAltName = QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1");
    // The && chain stops at the first failing step. The order matters because the CA must exist
    // before it signs the server request.
    return openssl(QStringList{"req", "-x509"} + kEcKey
                   + QStringList{"-keyout", keyFile("ca.key"), "-out", keyFile("ca.pem"), "-days",
                                 "2", "-subj", "/CN=Orvane test authority", "-addext",
                                 "basicConstraints=critical,CA:TRUE", "-addext",
                                 "keyUsage=critical,keyCertSign,cRLSign"})
        && openssl(QStringList{"req"} + kEcKey
                   + QStringList{"-keyout", keyFile("server.key"), "-out", keyFile("server.csr"),
                                 "-subj", "/CN=localhost"})
        && openssl({"x509", "-req", "-in", keyFile("server.csr"), "-CA", keyFile("ca.pem"), "-CAkey",
                    keyFile("ca.key"), "-CAcreateserial", "-out", keyFile("server.pem"), "-days",
                    "2", "-extfile", keyFile("server.ext")})
        && openssl(QStringList{"req", "-x509"} + kEcKey
                   + QStringList{"-keyout", keyFile("self.key"), "-out", keyFile("self.pem"),
                                 "-days", "2", "-subj", "/CN=localhost", "-addext", subjectAltName});
}

} // namespace

bool TestHttpsServer::trustTestAuthority()
{
    // The lambda runs once per process, and its result is kept even when it fails, so a failed run
    // is never retried.
    static const bool made = [] {
        if (!makeCertificates())
            return false;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // Sockets that use the default configuration afterwards trust certificates this CA signed.
        configuration.addCaCertificates(QSslCertificate::fromPath(keyFile("ca.pem")));
        QSslConfiguration::setDefaultConfiguration(configuration);
        return true;
    }();
    return made;
}

bool TestHttpsServer::start(bool trusted)
{
    // Called here so that both pairs exist before either is loaded.
    if (!trustTestAuthority())
        return false;
    const QString name = trusted ? QStringLiteral("server") : QStringLiteral("self");
    QFile keyText(keyFile(name + ".key"));
    if (!keyText.open(QIODevice::ReadOnly))
        return false;
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(keyFile(name + ".pem"));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    // The keys are EC and stored as PEM, matching this key type and the default format.
    configuration.setPrivateKey(QSslKey(keyText.readAll(), QSsl::Ec));
    // The server does not ask clients for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *pending = m_server.nextPendingConnection()) {
            auto *socket = qobject_cast<QSslSocket *>(pending);
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // A chain that fails to load means the server never listens.
    return !chain.isEmpty() && m_server.listen(QHostAddress::LocalHost);
}

QString TestHttpsServer::baseUrl() const
{
    // "localhost" matches the certificate's DNS name, so a trusted start verifies.
    return QStringLiteral("https://localhost:%1").arg(m_server.serverPort());
}

void TestHttpsServer::serve(const QString &path, const QByteArray &body)
{
    // Replaces the earlier path and body: only one document is served.
    m_path = path;
    m_body = body;
}

void TestHttpsServer::release()
{
    m_held = false;
    // The queue is emptied first. Requests that arrive after this point are answered directly
    // because m_held is already false.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto &request : waiting) {
        // Null when the socket was deleted after its client disconnected.
        if (request.first)
            answer(request.first, request.second);
    }
}

void TestHttpsServer::onReadyRead(QSslSocket *socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    // Held requests and unknown paths are counted too.
    ++m_requests;
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    if (m_held)
        m_waiting.append({socket, path});
    else
        answer(socket, path);
}

void TestHttpsServer::answer(QSslSocket *socket, const QByteArray &path)
{
    // The request target must match exactly, including any query string.
    const bool found = path == m_path.toUtf8();
    const QByteArray body = found ? m_body : QByteArray("not found");
    socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n")
                  + QByteArray("Content-Type: application/json\r\nContent-Length: ")
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Bytes already written are still sent before the connection closes.
    socket->disconnectFromHost();
}
