#include "platform/http_client.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// A test root and a leaf for 127.0.0.1 it signed, valid 2000..2100.
const char kTestRootPem[] = R"(-----BEGIN CERTIFICATE-----
MIIBZzCCAQygAwIBAgIBATAKBggqhkjOPQQDAjAbMRkwFwYDVQQDDBBQZWxvcmEg
VGVzdCBSb290MCAXDTAwMDEwMTAwMDAwMFoYDzIxMDAwMTAxMDAwMDAwWjAbMRkw
FwYDVQQDDBBQZWxvcmEgVGVzdCBSb290MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcD
QgAEBLKFy3XvTq26598TOIilKBauXkStfpIHvaU5g6JUeSvgwUz4of4XPad5WOYL
BwoPDJpOkPKnu04JMi8kR52e2qM/MD0wDwYDVR0TAQH/BAUwAwEB/zALBgNVHQ8E
BAMCAQYwHQYDVR0OBBYEFNzeIuze9fs5yDTCyHpGjIl0RYv1MAoGCCqGSM49BAMC
A0kAMEYCIQCGbB2rEZT71Avxk9w5cnRXAOSm8GT73/BkCFcCtS4QewIhAOLKOLEo
Jm847tQI3dQ3rbw9XlUkuyPlZeV1wQpfMfq+
-----END CERTIFICATE-----
)";
const char kTestLeafPem[] = R"(-----BEGIN CERTIFICATE-----
MIIBoDCCAUegAwIBAgIBAjAKBggqhkjOPQQDAjAbMRkwFwYDVQQDDBBQZWxvcmEg
VGVzdCBSb290MCAXDTAwMDEwMTAwMDAwMFoYDzIxMDAwMTAxMDAwMDAwWjAUMRIw
EAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAAQU9+xI
qQEuaPnAeDfDZ4xFHUbAQc6tr/5p52R63LmLY+Y/nbbzUrg2FsnbnJIIUecTjJno
+UVR4M/+Y76rtvXRo4GAMH4wDwYDVR0RBAgwBocEfwAAATAJBgNVHRMEAjAAMAsG
A1UdDwQEAwIHgDATBgNVHSUEDDAKBggrBgEFBQcDATAdBgNVHQ4EFgQU5CxEEf1m
2IJY9fIvAbOS04d+gMwwHwYDVR0jBBgwFoAU3N4i7N71+znINMLIekaMiXRFi/Uw
CgYIKoZIzj0EAwIDRwAwRAIgIkB658blecJhYE3Adpi3vNwJG3VAxM7mG1uXerit
XHYCIArb2HhCgi0y3vDxJXe3U/ZeAl/AoVpne8H1VZZs9imU
-----END CERTIFICATE-----
)";
const char kTestLeafKeyPem[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgd1G9qwlRds6+lF7O
8eAjuKB1esxoUJhogo54vUw8Pq+hRANCAAQU9+xIqQEuaPnAeDfDZ4xFHUbAQc6t
r/5p52R63LmLY+Y/nbbzUrg2FsnbnJIIUecTjJno+UVR4M/+Y76rtvXR
-----END PRIVATE KEY-----
)";

QList<QSslCertificate> TestRoot()
{
    return QSslCertificate::fromData(QByteArray(kTestRootPem), QSsl::Pem);
}

// A loopback server that answers each request (read up to the blank line) by its path: the
// scripted bytes are sent, then the connection is closed unless keepOpen.
class ScriptedServer {
public:
    explicit ScriptedServer(bool tls = false)
    {
        if (tls) {
            auto* ssl = new QSslServer;
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(QSslCertificate(QByteArray(kTestLeafPem), QSsl::Pem));
            conf.setPrivateKey(QSslKey(QByteArray(kTestLeafKeyPem), QSsl::Ec, QSsl::Pem));
            conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->setSslConfiguration(conf);
            server_.reset(ssl);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        EXPECT_TRUE(server_->listen(QHostAddress::LocalHost, 0));
        // Emitted once a connection is queued (a TLS one only after its handshake).
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, [this] { Accept(); });
    }

    void Answer(const QByteArray& path, const QByteArray& response, bool keepOpen = false)
    {
        answers_[path] = {response, keepOpen};
    }
    quint16 Port() const { return server_->serverPort(); }
    QString Url(const QString& path = QStringLiteral("/")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(qobject_cast<QSslServer*>(server_.get()) ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(Port())
            .arg(path);
    }
    const QList<QByteArray>& Requests() const { return requests_; }

private:
    struct Script {
        QByteArray response;
        bool keepOpen = false;
    };

    void Accept()
    {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            socket->setParent(server_.get());
            auto buffer = std::make_shared<QByteArray>();
            auto onData = [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                const QByteArray request = buffer->left(end);
                buffer->clear();
                requests_.append(request);
                const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
                QByteArray path = words.size() > 1 ? words[1] : QByteArray();
                // A proxied request names the whole address.
                if (path.startsWith("http")) path = QUrl(QString::fromLatin1(path)).path().toLatin1();
                const auto it = answers_.constFind(path);
                if (it == answers_.constEnd()) return;  // silent
                socket->write(it->response);
                if (!it->keepOpen) socket->disconnectFromHost();
            };
            QObject::connect(socket, &QTcpSocket::readyRead, socket, onData);
            // A TLS socket may hold the request already when it is handed over.
            if (socket->bytesAvailable() > 0) onData();
        }
    }

    std::unique_ptr<QTcpServer> server_;
    QMap<QByteArray, Script> answers_;
    QList<QByteArray> requests_;
};

QByteArray Response(const QByteArray& status, const QByteArray& body, bool withLength = true,
                    const QByteArray& extraHeaders = {})
{
    QByteArray r = "HTTP/1.1 " + status + "\r\n" + extraHeaders;
    if (withLength) r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

struct EndCount {
    int count = 0;
    bool lastOk = false;
    void Watch(HttpTransfer* t)
    {
        QObject::connect(t, &HttpTransfer::finished, [this](bool ok) {
            ++count;
            lastOk = ok;
        });
    }
};

// Every file left in a folder.
QStringList FilesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

struct OutcomeCase {
    const char* name;
    QByteArray response;
    qint64 maxBytes;
    bool ok;
    QByteArray body;
};
// Printed by name in test listings.
void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}


const QByteArray kTen = "0123456789";

const OutcomeCase kOutcomes[] = {
    {"OkWithLength", Response("200 OK", kTen), -1, true, kTen},
    {"OkEndedByClose", Response("200 OK", kTen, false), -1, true, kTen},
    {"OkEmptyBody", Response("200 OK", ""), -1, true, ""},
    {"OkAtTheCap", Response("200 OK", kTen), 10, true, kTen},
    {"NotFound", Response("404 Not Found", "missing"), -1, false, ""},
    {"ServerError", Response("500 Internal Server Error", "oops"), -1, false, ""},
    {"ShortBody", "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n" + kTen, -1, false, ""},
    {"AnnouncedOverTheCap", Response("200 OK", kTen), 9, false, ""},
    {"UnannouncedOverTheCap", Response("200 OK", kTen, false), 9, false, ""},
    {"GarbageInsteadOfHttp", "garbage\r\n\r\n" + kTen, -1, false, ""},
    {"ClosedWithoutAnswer", "", -1, false, ""},
};

class HttpOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {
protected:
    void SetUp() override { server_.Answer("/", GetParam().response); }
    HttpOptions Options() const
    {
        HttpOptions o;
        o.timeoutMs = 10000;
        o.useProxy = false;
        o.maxBytes = GetParam().maxBytes;
        return o;
    }
    ScriptedServer server_;
    QTemporaryDir dir_;
};

TEST_P(HttpOutcomeTest, GetReportsTheOutcomeOnceWithTheWholeBody)
{
    auto t = StartHttpGet(QUrl(server_.Url()), Options());
    ASSERT_TRUE(t);
    EndCount end;
    end.Watch(t.get());
    ASSERT_TRUE(PumpUntil([&] { return end.count > 0; }));
    PumpFor(50);
    EXPECT_EQ(end.count, 1);
    EXPECT_EQ(end.lastOk, GetParam().ok);
    EXPECT_EQ(t->Succeeded(), GetParam().ok);
    EXPECT_EQ(t->Body(), GetParam().body);
    EXPECT_EQ(t->ErrorText().isEmpty(), GetParam().ok);
}

TEST_P(HttpOutcomeTest, DownloadPutsOnlyACompleteBodyInPlace)
{
    const QString target = dir_.filePath(QStringLiteral("download.bmp"));
    auto t = StartHttpDownload(QUrl(server_.Url()), target, Options());
    ASSERT_TRUE(t);
    EndCount end;
    end.Watch(t.get());
    ASSERT_TRUE(PumpUntil([&] { return end.count > 0; }));
    EXPECT_EQ(end.lastOk, GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(ReadFileBytes(target), GetParam().body);
        EXPECT_EQ(FilesIn(dir_.path()), QStringList{QStringLiteral("download.bmp")});
    } else {
        EXPECT_TRUE(FilesIn(dir_.path()).isEmpty()) << FilesIn(dir_.path()).join(u' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Responses, HttpOutcomeTest, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpClient, RefusesAddressesThatAreNotHttpOrHttps)
{
    QTemporaryDir dir;
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "127.0.0.1/x", "http:///x",
                            "javascript:alert(1)", "", "gopher://127.0.0.1/"}) {
        EXPECT_FALSE(StartHttpGet(QUrl(QString::fromLatin1(url)))) << url;
        EXPECT_FALSE(StartHttpDownload(QUrl(QString::fromLatin1(url)), dir.filePath(QStringLiteral("f"))))
            << url;
        EXPECT_FALSE(FetchHttp(QUrl(QString::fromLatin1(url))).ok) << url;
    }
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST(HttpClient, DownloadIntoAMissingFolderDoesNotStart)
{
    ScriptedServer server;
    QTemporaryDir dir;
    EXPECT_FALSE(StartHttpDownload(QUrl(server.Url()), dir.filePath(QStringLiteral("no/such/file"))));
}

TEST(HttpClient, SilentServerEndsInFailureAtTheTimeout)
{
    ScriptedServer server;  // answers nothing
    QTemporaryDir dir;
    HttpOptions o;
    o.timeoutMs = 300;
    o.useProxy = false;
    auto t = StartHttpDownload(QUrl(server.Url()), dir.filePath(QStringLiteral("d")), o);
    ASSERT_TRUE(t);
    EndCount end;
    end.Watch(t.get());
    ASSERT_TRUE(PumpUntil([&] { return end.count > 0; }, 5000));
    EXPECT_FALSE(end.lastOk);
    EXPECT_FALSE(t->ErrorText().isEmpty());
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
}

TEST(HttpClient, RefusedConnectionEndsInFailure)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    HttpOptions o;
    o.useProxy = false;
    auto t = StartHttpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), o);
    ASSERT_TRUE(t);
    EndCount end;
    end.Watch(t.get());
    ASSERT_TRUE(PumpUntil([&] { return end.count > 0; }));
    EXPECT_FALSE(end.lastOk);
}

class HttpDownloadStopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Headers and half of the body, then nothing more.
        server_.Answer("/", "HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + QByteArray(1000, 'x'), true);
        target_ = dir_.filePath(QStringLiteral("download.bmp"));
        ASSERT_TRUE(WriteFileBytes(target_, "old"));
        HttpOptions o;
        o.useProxy = false;
        transfer_ = StartHttpDownload(QUrl(server_.Url()), target_, o);
        ASSERT_TRUE(transfer_);
        end_.Watch(transfer_.get());
        ASSERT_TRUE(PumpUntil([&] { return transfer_->BytesReceived() == 1000; }));
        ASSERT_EQ(ReadFileBytes(target_), QByteArray("old"));
    }
    void ExpectOnlyTheOldTarget()
    {
        PumpFor(50);
        EXPECT_EQ(end_.count, 0);
        EXPECT_EQ(FilesIn(dir_.path()), QStringList{QStringLiteral("download.bmp")});
        EXPECT_EQ(ReadFileBytes(target_), QByteArray("old"));
    }
    ScriptedServer server_;
    QTemporaryDir dir_;
    QString target_;
    std::unique_ptr<HttpTransfer> transfer_;
    EndCount end_;
};

TEST_F(HttpDownloadStopTest, AbortDeletesTheTemporaryFileQuietly)
{
    transfer_->Abort();
    EXPECT_TRUE(transfer_->Finished());
    EXPECT_FALSE(transfer_->Succeeded());
    ExpectOnlyTheOldTarget();
}

TEST_F(HttpDownloadStopTest, DestroyingARunningDownloadDeletesTheTemporaryFile)
{
    transfer_.reset();
    ExpectOnlyTheOldTarget();
}

TEST(HttpClient, CompleteDownloadReplacesAnOlderTarget)
{
    ScriptedServer server;
    server.Answer("/", Response("200 OK", "new picture"));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("download.bmp"));
    ASSERT_TRUE(WriteFileBytes(target, "old"));
    auto t = StartHttpDownload(QUrl(server.Url()), target);
    ASSERT_TRUE(t);
    bool ended = false;
    QObject::connect(t.get(), &HttpTransfer::finished, [&] { ended = true; });
    // The window thread's own wait (steps scaled to 1 ms here) runs the transfer.
    ASSERT_TRUE(WaitSteps(10000, 1000, [&] { return ended; }));
    EXPECT_TRUE(t->Succeeded()) << t->ErrorText().toStdString();
    EXPECT_EQ(ReadFileBytes(target), QByteArray("new picture"));
    EXPECT_EQ(t->TargetPath(), target);
}

TEST(HttpClient, FollowsRedirectsOnlyToHttpAddresses)
{
    ScriptedServer server;
    server.Answer("/moved", Response("302 Found", "", true, "Location: /final\r\n"));
    server.Answer("/final", Response("200 OK", "here"));
    server.Answer("/tofile", Response("302 Found", "", true, "Location: file:///etc/passwd\r\n"));
    HttpOptions o;
    o.useProxy = false;

    auto followed = StartHttpGet(QUrl(server.Url(QStringLiteral("/moved"))), o);
    ASSERT_TRUE(PumpUntil([&] { return followed->Finished(); }));
    EXPECT_TRUE(followed->Succeeded()) << followed->ErrorText().toStdString();
    EXPECT_EQ(followed->Body(), QByteArray("here"));

    auto refused = StartHttpGet(QUrl(server.Url(QStringLiteral("/tofile"))), o);
    ASSERT_TRUE(PumpUntil([&] { return refused->Finished(); }));
    EXPECT_FALSE(refused->Succeeded());
    EXPECT_TRUE(refused->Body().isEmpty());
}

TEST(HttpClient, WithoutRedirectsA302FailsAndTheNamedAddressIsNeverAsked)
{
    ScriptedServer elsewhere;
    elsewhere.Answer("/", Response("200 OK", "from elsewhere"));
    ScriptedServer server;
    server.Answer("/", Response("302 Found", "", true, "Location: " + elsewhere.Url().toLatin1() + "\r\n"));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("download.bmp"));
    ASSERT_TRUE(WriteFileBytes(target, "old"));
    HttpOptions o;
    o.useProxy = false;
    o.followRedirects = false;
    auto t = StartHttpDownload(QUrl(server.Url()), target, o);
    ASSERT_TRUE(t);
    EndCount end;
    end.Watch(t.get());
    ASSERT_TRUE(PumpUntil([&] { return end.count > 0; }));
    PumpFor(50);
    EXPECT_FALSE(end.lastOk);
    EXPECT_EQ(server.Requests().size(), 1);
    EXPECT_TRUE(elsewhere.Requests().isEmpty());
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("download.bmp")});
    EXPECT_EQ(ReadFileBytes(target), QByteArray("old"));
}

class HttpProxyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        direct_.Answer("/", Response("200 OK", "direct"));
        proxy_.Answer("/", Response("200 OK", "proxied"));
        saved_ = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy_.Port()));
    }
    void TearDown() override { QNetworkProxy::setApplicationProxy(saved_); }
    // Qt never proxies loopback names; 0.0.0.0 is none, yet on Linux it reaches this machine.
    QString DirectUrl() const { return QStringLiteral("http://0.0.0.0:%1/").arg(direct_.Port()); }
    QByteArray Fetch(bool useProxy)
    {
        HttpOptions o;
        o.useProxy = useProxy;
        auto t = StartHttpGet(QUrl(DirectUrl()), o);
        EXPECT_TRUE(PumpUntil([&] { return t->Finished(); }));
        return t->Body();
    }
    ScriptedServer direct_;
    ScriptedServer proxy_;
    QNetworkProxy saved_;
};

TEST_F(HttpProxyTest, WithoutProxyTheHostIsAskedDirectly)
{
    EXPECT_EQ(Fetch(false), QByteArray("direct"));
    EXPECT_TRUE(proxy_.Requests().isEmpty());
    ASSERT_EQ(direct_.Requests().size(), 1);
    EXPECT_TRUE(direct_.Requests()[0].startsWith("GET / HTTP/1.1\r\n"));
}

TEST_F(HttpProxyTest, WithProxyTheApplicationProxyIsAsked)
{
    EXPECT_EQ(Fetch(true), QByteArray("proxied"));
    EXPECT_TRUE(direct_.Requests().isEmpty());
    ASSERT_EQ(proxy_.Requests().size(), 1);
    EXPECT_TRUE(proxy_.Requests()[0].startsWith(
        QStringLiteral("GET %1 HTTP/1.1").arg(DirectUrl()).toLatin1()));
}

class HttpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
        server_.Answer("/", Response("200 OK", "secret"));
    }
    void TearDown() override { SetHttpCaCertificates({}); }
    bool Fetch(const HttpOptions& o)
    {
        auto t = StartHttpGet(QUrl(server_.Url()), o);
        EXPECT_TRUE(t);
        EXPECT_TRUE(PumpUntil([&] { return t->Finished(); }));
        return t->Succeeded() && t->Body() == "secret";
    }
    ScriptedServer server_{true};
};

TEST_F(HttpsTest, ServerSignedByAnUnknownRootIsRefused)
{
    HttpOptions o;
    o.useProxy = false;
    EXPECT_FALSE(Fetch(o));
}

TEST_F(HttpsTest, RootNamedInTheOptionsIsTrusted)
{
    HttpOptions o;
    o.useProxy = false;
    o.caCertificates = TestRoot();
    EXPECT_TRUE(Fetch(o));
}

TEST_F(HttpsTest, ProcessWideRootIsTrustedAndCanBeWithdrawn)
{
    HttpOptions o;
    o.useProxy = false;
    SetHttpCaCertificates(TestRoot());
    EXPECT_TRUE(Fetch(o));
    SetHttpCaCertificates({});
    EXPECT_FALSE(Fetch(o));
}

TEST_F(HttpsTest, RedirectFromHttpsToHttpIsRefused)
{
    ScriptedServer plain;
    plain.Answer("/", Response("200 OK", "plain"));
    server_.Answer("/down", Response("302 Found", "", true,
                                     "Location: " + plain.Url().toLatin1() + "\r\n"));
    HttpOptions o;
    o.useProxy = false;
    o.caCertificates = TestRoot();
    auto t = StartHttpGet(QUrl(server_.Url(QStringLiteral("/down"))), o);
    ASSERT_TRUE(PumpUntil([&] { return t->Finished(); }));
    EXPECT_FALSE(t->Succeeded());
    EXPECT_TRUE(plain.Requests().isEmpty());
}

TEST(HttpClient, FetchRunsWholeOnAWorkerThread)
{
    ScriptedServer server;
    server.Answer("/page", Response("200 OK", "[信息]"));
    server.Answer("/gone", Response("404 Not Found", ""));
    HttpGetResult found, gone;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        HttpOptions o;
        o.useProxy = false;
        found = FetchHttp(QUrl(server.Url(QStringLiteral("/page"))), o);
        gone = FetchHttp(QUrl(server.Url(QStringLiteral("/gone"))), o);
        done = true;
    });
    const bool ended = PumpUntil([&] { return done.load(); });
    worker.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(found.ok) << found.error.toStdString();
    EXPECT_EQ(found.body, QByteArray("[信息]"));
    EXPECT_FALSE(gone.ok);
    EXPECT_TRUE(gone.body.isEmpty());
}

// A server that takes the connection (and, over TLS, completes the handshake) and then says
// nothing: a worker thread's fetch still ends at its time-out.
class HttpWorkerTimeoutTest : public ::testing::TestWithParam<bool> {};

TEST_P(HttpWorkerTimeoutTest, FetchOnAStdThreadEndsAtItsTimeout)
{
    const bool tls = GetParam();
    if (tls && !QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    auto server = std::make_unique<ScriptedServer>(tls);
    HttpGetResult result;
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        HttpOptions o;
        o.useProxy = false;
        o.timeoutMs = 300;
        o.caCertificates = TestRoot();
        result = FetchHttp(QUrl(server->Url(QStringLiteral("/silent"))), o);
        done = true;
    });
    const bool ended = PumpUntil([&] { return done.load(); }, 5000);
    const qint64 elapsed = clock.elapsed();
    // Closing the server releases a fetch that has no time-out, so the thread can be joined.
    server.reset();
    worker.join();
    ASSERT_TRUE(ended) << "the fetch was still waiting after 5 s";
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_EQ(result.error, QStringLiteral("timed out"));
    EXPECT_LT(elapsed, 3000);
}

INSTANTIATE_TEST_SUITE_P(Servers, HttpWorkerTimeoutTest, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Https" : "Http"); });

}  // namespace
