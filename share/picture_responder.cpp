/*
 * Serves the picture in RemoteScanPicture over HTTP to the one peer whose scan request is being
 * answered. A connection is accepted only from the awaited address, gathers bytes until the
 * request line is seen, then has header and body written in portions and is closed. Signal
 * handlers carry a connection's id rather than a reference, so one that fires after Close finds
 * nothing and returns. AttachPictureResponder ties one responder to the server it is given.
 */
#include "share/picture_responder.h"

#include "app/globals.h"
#include "platform/gbk.h"
#include "ui/main_ui.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QByteArray kRequestLine = QByteArrayLiteral("GET / HTTP/1.1");
// Body bytes handed to the socket at a time; the next go once it has drained below this.
constexpr qint64 kChunkBytes = 1 << 20;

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
    awaited_ = address;
}

bool PictureResponder::IsAwaited(const QHostAddress& peer) const
{
    // A null address, also the result of unparsable text, admits nobody. The conversion lets an
    // IPv4 peer match when it is reported in its IPv6-mapped form.
    return !awaited_.isNull() && peer.isEqual(awaited_, QHostAddress::ConvertV4MappedToIPv4);
}

// Only a connection that has not yet been answered gives way; a picture being sent is never cut
// for a newcomer.
bool PictureResponder::EvictOldestWaiting()
{
    for (const auto& [id, c] : connections_)
        if (c.phase == Connection::Phase::Waiting) {
            // Close erases the entry the loop stands on, so the function returns at once instead
            // of going on.
            Close(id);
            return true;
        }
    return false;
}

void PictureResponder::OnNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Others are never answered: their connections are not worth a descriptor.
        if (!IsAwaited(socket->peerAddress()) ||
            (int(connections_.size()) >= limits_.maxConnections && !EvictOldestWaiting())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const std::uint64_t id = nextId_++;
        Connection& c = connections_[id];
        c.socket = socket;
        c.timer = new QTimer(socket);
        c.timer->setSingleShot(true);
        QObject::connect(c.timer, &QTimer::timeout, socket, [this, id] { Close(id); });
        c.timer->start(limits_.requestTimeoutMs);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, id] { OnHttpServerDataArrived(id); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, id] { WriteMore(id); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, id] { Close(id); });
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [this, id] { Close(id); });
        // Bytes that came before readyRead was connected would otherwise lie unread until more
        // arrive.
        if (socket->bytesAvailable() > 0) OnHttpServerDataArrived(id);
    }
}

void PictureResponder::OnHttpServerDataArrived(std::uint64_t id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end() || !it->second.socket) return;
    Connection& c = it->second;
    const QByteArray data = c.socket->readAll();
    // Once answering has begun, further bytes are read only to be dropped.
    if (c.phase != Connection::Phase::Waiting) return;
    // A request line split over several reads still matches once gathered.
    const qsizetype room = limits_.gatherBytes - c.gathered.size();
    c.gathered.append(data.left(std::max<qsizetype>(room, 0)));
    // When the hook says no, the connection stays waiting until more data, the time-out or the
    // size limit settles it.
    if (c.gathered.contains(kRequestLine) && (!hooks_.mayAnswer || hooks_.mayAnswer())) {
        // SendLastPictureHttpResponse takes its connection from this variable.
        HttpClientId = QString::number(id);
        SendLastPictureHttpResponse();
        return;
    }
    if (c.gathered.size() >= limits_.gatherBytes) Close(id);
}

void PictureResponder::SendLastPictureHttpResponse()
{
    bool ok = false;
    const std::uint64_t id = HttpClientId.toULongLong(&ok);
    const auto it = connections_.find(id);
    if (!ok || it == connections_.end() || !it->second.socket) return;
    Connection& c = it->second;
    // Set before the first WriteMore, which ignores connections in any other phase.
    c.phase = Connection::Phase::Sending;
    // The time limit covers the request only; a slow download is not cut by it.
    c.timer->stop();
    c.gathered.clear();
    // Kept with the connection, so a later scan that replaces the picture does not disturb this
    // transfer.
    c.body = hooks_.picture ? hooks_.picture() : QByteArray();
    c.head = PictureResponseHeader(c.body.size());
    c.socket->write(c.head);
    WriteMore(id);
}

void PictureResponder::WriteMore(std::uint64_t id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end() || !it->second.socket ||
        it->second.phase != Connection::Phase::Sending)
        return;
    Connection& c = it->second;
    const QPointer<QTcpSocket> socket = c.socket;
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    // A body of 2.5 MiB goes out as 1, 1 and 0.5 MiB; the bytesWritten signal calls back here for
    // the rest. An empty body skips the loop and closes after the header.
    while (c.written < c.body.size() && socket->bytesToWrite() < kChunkBytes) {
        const qint64 n = std::min<qint64>(kChunkBytes, c.body.size() - c.written);
        if (socket->write(c.body.constData() + c.written, n) != n) {
            Close(id);
            return;
        }
        c.written += n;
    }
    if (c.written < c.body.size()) return;
    // Everything is queued: the socket closes once it has sent it (this may close at once and
    // end the connection inside the call, so nothing is touched after it).
    c.phase = Connection::Phase::Closing;
    c.body.clear();
    socket->disconnectFromHost();
}

void PictureResponder::Close(std::uint64_t id)
{
    const auto it = connections_.find(id);
    if (it == connections_.end()) return;
    const QPointer<QTcpSocket> socket = it->second.socket;
    // Erased before abort, whose signals could lead back here; a second call then finds no entry.
    connections_.erase(it);
    if (!socket) return;
    QObject::disconnect(socket, nullptr, socket, nullptr);
    socket->abort();
    // Close may run inside one of this socket's own signals, so deletion waits for the event loop.
    socket->deleteLater();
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
