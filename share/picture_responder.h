#pragma once
// The picture responder on 服务器1: answers a request containing "GET / HTTP/1.1" with the
// picture of the last served remote scan as an attachment, then closes the connection. It is
// not a general HTTP server: one response, no other status.
//
// Thread contract: everything runs on the thread that owns the server (the window thread). The
// response is written asynchronously as the connection drains, from a snapshot of the picture
// taken when the request matched, so a later scan never changes a response being sent and the
// window never blocks on a slow reader. Once a request has matched, the client's end of file
// (a half-close) no longer ends the connection: only a reset or a stalled send does.
#include "platform/stream_connection.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

class QTcpServer;
class QTimer;

// The response head for a picture of n bytes: 106 bytes plus the digits of n.
QByteArray PictureResponseHeader(qint64 n);

class PictureResponder {
public:
    struct Limits {
        int maxConnections = 32;
        int requestTimeoutMs = 5000;  // to send a matching request
        int gatherBytes = 8192;       // of a request, looked at for the request line
        int sendStallMs = 10000;      // a response that makes no progress this long is given up
        // The same for a response to an earlier requester, once another one is awaited.
        int supersededStallMs = 1000;
    };
    struct Hooks {
        // Whether requests are answered at the moment one matches.
        std::function<bool()> mayAnswer;
        // The picture to send, read once per matched request.
        std::function<QByteArray()> picture;
    };

    // Serves the connections of server, which the caller keeps listening.
    PictureResponder(QTcpServer* server, Hooks hooks, Limits limits);
    PictureResponder(QTcpServer* server, Hooks hooks) : PictureResponder(server, std::move(hooks), Limits()) {}
    ~PictureResponder();  // closes every connection it holds
    PictureResponder(const PictureResponder&) = delete;
    PictureResponder& operator=(const PictureResponder&) = delete;

    // The machine whose remote scan was accepted last: the only one answered, and the only one
    // whose connections are kept open. Null: nobody. When it changes, the previous one's
    // connections that still wait for a request close, and so do its responses that stall.
    void SetAwaitedRequester(const QHostAddress& address);
    QHostAddress AwaitedRequester() const { return awaited_; }
    int OpenConnections() const { return int(connections_.size()); }

    // Queues the response for the connection named by HttpClientId.
    void SendLastPictureHttpResponse();

private:
    struct Connection {
        QPointer<StreamConnection> stream;
        QTimer* timer = nullptr;  // the request's time, then the send's stall limit
        QByteArray gathered;
        QByteArray head;
        QByteArray body;  // snapshot of the picture
        qint64 sent = 0;  // of head, then body
        QElapsedTimer sinceProgress;
        int stallMs = 0;
        enum class Phase { Waiting, Sending } phase = Phase::Waiting;
    };

    void OnNewConnection();
    void OnHttpServerDataArrived(std::uint64_t id);
    void WriteMore(std::uint64_t id);
    void Finish(std::uint64_t id);
    void Close(std::uint64_t id);
    void Release(std::uint64_t id, StreamConnection::Ending ending);
    bool IsAwaited(const QHostAddress& peer) const;
    void MakeRoom();
    void Supersede(const QHostAddress& previous);

    QPointer<QTcpServer> server_;
    Hooks hooks_;
    Limits limits_;
    QHostAddress awaited_;
    std::map<std::uint64_t, Connection> connections_;  // by id, oldest first
    std::uint64_t nextId_ = 1;
};

// The program's responder on the main window's 服务器1: answers while "共享扫描仪" is ticked and
// the device list has an entry, with RemoteScanPicture. Made by the window's bindings; it goes
// with the server.
void AttachPictureResponder(QTcpServer* server);
// Called when a remote scan is accepted: only this requester's picture requests are answered.
void SetAwaitedPictureRequester(const QString& address);
