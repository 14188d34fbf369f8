#pragma once
// A loopback HTTPS server for the online services: a test certificate authority and a
// certificate for 127.0.0.1 it signed are made with openssl once per test process; the server
// listens on a free port and answers each GET by its path (404 for unknown paths).
#include "platform/http_client.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

struct TestCertificates {
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;
    // PEM text that is empty or unreadable gives a null object, so a failed step shows up here;
    // whether key and certificate belong together is not checked.
    bool Ok() const { return !authority.isNull() && !server.isNull() && !serverKey.isNull(); }
};

inline TestCertificates MakeTestCertificates()
{
    QTemporaryDir dir;
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    QFile ext(dir.filePath("server.ext"));
    const TestCertificates none{QSslCertificate(), QSslCertificate(), QSslKey()};
    if (!ext.open(QIODevice::WriteOnly)) return none;
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
              "extendedKeyUsage=serverAuth\n");
    ext.close();
    // The order matters: signing reads ca.pem, ca.key and server.csr from the two steps before it,
    // and && stops at the first failure.
    const bool made =
        run(QStringList{"req", "-x509"} + ec +
            QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Pelora Test CA", "-addext",
                        "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
        run(QStringList{"req"} + ec + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) &&
        run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial", "2", "-days", "2",
             "-extfile", "server.ext", "-out", "server.pem"});
    if (!made) return none;
    auto read = [&](const char* name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    return {QSslCertificate(read("ca.pem")), QSslCertificate(read("server.pem")),
            QSslKey(read("server.key"), QSsl::Ec)};
}

inline const TestCertificates& SharedTestCertificates()
{
    // A failed attempt is kept as well, so openssl is not tried again in this process.
    static const TestCertificates certificates = MakeTestCertificates();
    return certificates;
}

class HttpsTestServer {
public:
    HttpsTestServer()
    {
        const TestCertificates& c = SharedTestCertificates();
        // ASSERT_TRUE returns from the function and cannot be used in a constructor, so the test
        // goes on after a failure here.
        EXPECT_TRUE(c.Ok()) << "openssl could not make the test certificates";
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(c.server);
        conf.setPrivateKey(c.serverKey);
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(conf);
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { Accept(); });
    }

    static QList<QSslCertificate> Authority() { return {SharedTestCertificates().authority}; }

    // Serving a path again replaces its body for later requests.
    void Serve(const QString& path, const QByteArray& body) { bodies_[path.toUtf8()] = body; }
    QString Base() const { return QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort()); }
    QString Url(const QString& path) const { return Base() + path; }
    int Requests(const QString& path) const { return requests_.value(path.toUtf8()); }

private:
    void Accept()
    {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(&server_);
            // A request may arrive in several pieces; the lambda keeps one buffer per connection
            // until the blank line that ends the headers is in.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
                buffer->clear();
                // For "GET /m/module.exe HTTP/1.1" this is "/m/module.exe"; a line without a
                // second word gives an empty path. Decoding percent signs yields UTF-8 bytes like
                // those Serve() uses as keys.
                const QByteArray path = QByteArray::fromPercentEncoding(words.value(1));
                ++requests_[path];
                const auto it = bodies_.constFind(path);
                const QByteArray body = it == bodies_.constEnd() ? QByteArray("missing") : *it;
                socket->write((it == bodies_.constEnd() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                              QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body);
                // Closes only after the written answer has gone out.
                socket->disconnectFromHost();
            });
        }
    }

    QSslServer server_;
    QMap<QByteArray, QByteArray> bodies_;
    QMap<QByteArray, int> requests_;
};

