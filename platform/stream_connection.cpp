#include "platform/stream_connection.h"

#include <QSocketNotifier>
#include <QTcpSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

StreamConnection* StreamConnection::Adopt(QTcpSocket* accepted, QObject* parent)
{
    const QHostAddress peer = accepted->peerAddress();
    const qintptr own = accepted->socketDescriptor();
    // A second descriptor of the same connection: the socket's own goes with the socket, which
    // neither shuts the connection down nor resets it, and has read nothing from it yet.
    const int fd = own >= 0 ? ::fcntl(int(own), F_DUPFD_CLOEXEC, 0) : -1;
    accepted->abort();
    accepted->deleteLater();
    if (fd < 0) return nullptr;
    return new StreamConnection(fd, peer, parent);
}

StreamConnection::StreamConnection(int fd, const QHostAddress& peer, QObject* parent)
    : QObject(parent), fd_(fd), peer_(peer)
{
    // The flag belongs to the connection, shared with the socket's descriptor; set it anyway.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    readable_ = MakeNotifier(QSocketNotifier::Read, onReadable_);
    writable_ = MakeNotifier(QSocketNotifier::Write, onWritable_);
}

StreamConnection::~StreamConnection()
{
    Close(Ending::Graceful);
}

QSocketNotifier* StreamConnection::MakeNotifier(QSocketNotifier::Type type, const std::function<void()>& handler)
{
    auto* notifier = new QSocketNotifier(fd_, type, this);
    notifier->setEnabled(false);
    connect(notifier, &QSocketNotifier::activated, this, [&handler] {
        // A copy: the handler may replace itself, or close the connection, while it runs.
        if (const std::function<void()> run = handler) run();
    });
    return notifier;
}

qint64 StreamConnection::Read(char* into, qint64 max)
{
    if (fd_ < 0) return kFailed;
    for (;;) {
        const ssize_t n = ::recv(fd_, into, size_t(max), MSG_DONTWAIT);
        if (n > 0) return n;
        if (n == 0) return kEndOfFile;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : kFailed;
    }
}

qint64 StreamConnection::Write(const char* from, qint64 n)
{
    if (fd_ < 0) return kFailed;
    for (;;) {
        // No SIGPIPE for a peer that has gone: the error comes back as a result.
        const ssize_t sent = ::send(fd_, from, size_t(n), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0) return sent;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : kFailed;
    }
}

void StreamConnection::WatchReadable(std::function<void()> handler)
{
    onReadable_ = std::move(handler);
    readable_->setEnabled(fd_ >= 0 && onReadable_);
}

void StreamConnection::WatchWritable(std::function<void()> handler)
{
    onWritable_ = std::move(handler);
    writable_->setEnabled(fd_ >= 0 && onWritable_);
}

void StreamConnection::Close(Ending ending)
{
    if (fd_ < 0) return;
    WatchReadable(nullptr);
    WatchWritable(nullptr);
    if (ending == Ending::Reset) {
        const linger now{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    }
    ::close(fd_);
    fd_ = -1;
}
