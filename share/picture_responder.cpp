#include "share/picture_responder.h"

#include "app/globals.h"
#include "platform/gbk.h"
#include "platform/stream_connection.h"
#include "ui/main_ui.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QByteArray kRequestLine = QByteArrayLiteral("GET / HTTP/1.1");
// What one read takes at most; input after the request is read only to be thrown away.
constexpr qint64 kReadBytes = 16 * 1024;

bool SameAddress(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

}  // namespace

QByteArray PictureResponseHeader(qint64 n)
{
    return QByteArrayLiteral("HTTP/1.1 200 OK\r\nServer: ") + ToGbk(QStringLiteral("文件传输")) +
           QByteArrayLiteral("\r\nContent-Disposition: attachment; filename=\"image\"\r\n"
                             "Content-Length: ") +
           QByteArray::number(n) + QByteArrayLiteral("\r\n\r\n");
}

PictureResponder::PictureResponder(QTcpServer* server, Hooks hooks, Limits limits)
    : server_(server), hooks_(std::move(hooks)), limits_(limits)
{
    QObject::connect(server, &QTcpServer::newConnection, server, [this] { OnNewConnection(); });
}

PictureResponder::~PictureResponder()
{
    // No new connection may enter while the loop empties the table.
    if (server_) QObject::disconnect(server_, &QTcpServer::newConnection, server_, nullptr);
    while (!connections_.empty()) Close(connections_.begin()->first);
}

void PictureResponder::SetAwaitedRequester(const QHostAddress& address)
{
    const QHostAddress previous = awaited_;
    awaited_ = address;
    if (!previous.isNull() && !SameAddress(previous, address)) Supersede(previous);
}

bool PictureResponder::IsAwaited(const QHostAddress& peer) const
{
    return !awaited_.isNull() && SameAddress(peer, awaited_);
}

// The previous requester's connections are never answered again: a waiting one closes now, a
// send finishes only while it keeps going.
void PictureResponder::Supersede(const QHostAddress& previous)
{
    std::vector<std::uint64_t> gone;
    for (auto& [id, c] : connections_) {
        if (!c.stream || !SameAddress(c.stream->PeerAddress(), previous)) continue;
        if (c.phase == Connection::Phase::Waiting) {
            gone.push_back(id);
            continue;
        }
        c.stallMs = std::min(c.stallMs, limits_.supersededStallMs);
        const qint64 stalled = c.sinceProgress.elapsed();
        if (stalled >= c.stallMs)
            gone.push_back(id);
        else
            c.timer->start(int(c.stallMs - stalled));
    }
    for (std::uint64_t id : gone) Close(id);
}

// A full table gives way to the newcomer: the oldest connection still waiting for a request,
// else the send that has gone longest without progress.
void PictureResponder::MakeRoom()
{
    std::uint64_t victim = 0;
    qint64 longestStall = -1;
    for (const auto& [id, c] : connections_) {
        if (c.phase == Connection::Phase::Waiting) {
            victim = id;
            break;
        }
        if (c.sinceProgress.elapsed() > longestStall) {
            longestStall = c.sinceProgress.elapsed();
            victim = id;
        }
    }
    Close(victim);
}

void PictureResponder::OnNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Others are never answered: their connections are not worth a descriptor.
        if (!IsAwaited(socket->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        StreamConnection* stream = StreamConnection::Adopt(socket);
        if (!stream) continue;
        if (int(connections_.size()) >= limits_.maxConnections) MakeRoom();
        const std::uint64_t id = nextId_++;
        Connection& c = connections_[id];
        c.stream = stream;
        c.timer = new QTimer(stream);
        c.timer->setSingleShot(true);
        QObject::connect(c.timer, &QTimer::timeout, stream, [this, id] { Close(id); });
        c.timer->start(limits_.requestTimeoutMs);
        stream->WatchReadable([this, id] { OnHttpServerDataArrived(id); });
        OnHttpServerDataArrived(id);
    }
}

void PictureResponder::OnHttpServerDataArrived(std::uint64_t id)
{
    char buffer[kReadBytes];
    for (;;) {
        const auto it = connections_.find(id);
        if (it == connections_.end() || !it->second.stream) return;
        Connection& c = it->second;
        const qint64 n = c.stream->Read(buffer, kReadBytes);
        if (n == 0) return;
        if (n == StreamConnection::kFailed) {
            Close(id);
            return;
        }
        if (c.phase == Connection::Phase::Sending) {
            // The answer goes on to its end whatever comes now; input is still read (once per
            // notice, so a flood cannot hold the window), since closing on unread input resets
            // the connection and cuts the answer.
            if (n == StreamConnection::kEndOfFile) c.stream->WatchReadable(nullptr);
            return;
        }
        if (n == StreamConnection::kEndOfFile) {
            Close(id);
            return;
        }
        // A request line split over several reads still matches once gathered.
        const qsizetype room = limits_.gatherBytes - c.gathered.size();
        c.gathered.append(buffer, std::min<qsizetype>(n, std::max<qsizetype>(room, 0)));
        if (c.gathered.contains(kRequestLine) && (!hooks_.mayAnswer || hooks_.mayAnswer())) {
            HttpClientId = QString::number(id);
            SendLastPictureHttpResponse();
        } else if (c.gathered.size() >= limits_.gatherBytes) {
            Close(id);
            return;
        }
    }
}

void PictureResponder::SendLastPictureHttpResponse()
{
    bool ok = false;
    const std::uint64_t id = HttpClientId.toULongLong(&ok);
    const auto it = connections_.find(id);
    if (!ok || it == connections_.end() || !it->second.stream) return;
    Connection& c = it->second;
    c.phase = Connection::Phase::Sending;
    c.gathered.clear();
    c.body = hooks_.picture ? hooks_.picture() : QByteArray();
    c.head = PictureResponseHeader(c.body.size());
    c.stallMs = limits_.sendStallMs;
    c.sinceProgress.start();
    c.timer->start(c.stallMs);
    WriteMore(id);
}

void PictureResponder::WriteMore(std::uint64_t id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end() || !it->second.stream || it->second.phase != Connection::Phase::Sending) return;
    Connection& c = it->second;
    const qint64 total = c.head.size() + c.body.size();
    bool progressed = false;
    while (c.sent < total) {
        const bool inHead = c.sent < c.head.size();
        const QByteArray& part = inHead ? c.head : c.body;
        const qint64 offset = inHead ? c.sent : c.sent - c.head.size();
        const qint64 n = c.stream->Write(part.constData() + offset, part.size() - offset);
        if (n == StreamConnection::kFailed) {
            Close(id);
            return;
        }
        if (n == 0) break;
        c.sent += n;
        progressed = true;
    }
    if (c.sent == total) {
        Finish(id);
        return;
    }
    if (progressed) {
        c.sinceProgress.start();
        c.timer->start(c.stallMs);
    }
    c.stream->WatchWritable([this, id] { WriteMore(id); });
}

// Everything is with the system, which delivers it and then the end of file.
void PictureResponder::Finish(std::uint64_t id)
{
    OnHttpServerDataArrived(id);  // input left unread would turn the close into a reset
    Release(id, StreamConnection::Ending::Graceful);
}

// Given up: a reset tells the client at once and frees what the system still held for it.
void PictureResponder::Close(std::uint64_t id)
{
    Release(id, StreamConnection::Ending::Reset);
}

void PictureResponder::Release(std::uint64_t id, StreamConnection::Ending ending)
{
    const auto it = connections_.find(id);
    if (it == connections_.end()) return;
    const QPointer<StreamConnection> stream = it->second.stream;
    // The timer goes with the stream, later; it must not fire for this responder meanwhile.
    it->second.timer->stop();
    connections_.erase(it);
    if (!stream) return;
    stream->Close(ending);
    stream->deleteLater();
}

namespace {
std::unique_ptr<PictureResponder> g_mainResponder;
const QTcpServer* g_mainServer = nullptr;  // identity only: it may be going when compared
}  // namespace

void AttachPictureResponder(QTcpServer* server)
{
    g_mainResponder.reset();
    g_mainServer = nullptr;
    if (!server) return;
    PictureResponder::Hooks hooks{
        [] {
            const MainControls& ui = MainUi();
            return ui.共享扫描仪 && ui.共享扫描仪->isChecked() && ui.组合框1 && ui.组合框1->count() > 0;
        },
        [] { return RemoteScanPicture; }};
    g_mainResponder = std::make_unique<PictureResponder>(server, std::move(hooks));
    g_mainServer = server;
    QObject::connect(server, &QObject::destroyed, [server] {
        // Another server may have been attached since; its responder must stay.
        if (g_mainServer != server) return;
        g_mainResponder.reset();
        g_mainServer = nullptr;
    });
}

void SetAwaitedPictureRequester(const QString& address)
{
    if (g_mainResponder) g_mainResponder->SetAwaitedRequester(QHostAddress(address));
}
