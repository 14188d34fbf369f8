#pragma once
// Loopback helpers for the share tests: open descriptors and a scripted TCP client.
#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>

inline int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// What each open descriptor refers to, for a failure message.
inline std::string DescribeDescriptors()
{
    std::string out;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System))
        out += fd.toStdString() + " -> " + QFileInfo(fds.filePath(fd)).symLinkTarget().toStdString() + "\n";
    return out;
}

// A client that connects from a chosen loopback address and keeps all it receives.
class LoopbackClient {
public:
    explicit LoopbackClient(quint16 port, const QHostAddress& from = QHostAddress(QHostAddress::LocalHost))
        : socket_(std::make_unique<QTcpSocket>())
    {
        socket_->bind(from, 0);
        QObject::connect(socket_.get(), &QTcpSocket::readyRead, [this] { received_ += socket_->readAll(); });
        QObject::connect(socket_.get(), &QTcpSocket::disconnected, [this] { closed_ = true; });
        QObject::connect(socket_.get(), &QTcpSocket::errorOccurred, [this] { closed_ = true; });
        socket_->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }
    bool WaitConnected(int ms = 5000)
    {
        return PumpUntil([this] { return socket_->state() == QAbstractSocket::ConnectedState || closed_; }, ms) &&
               !closed_;
    }
    void Send(const QByteArray& bytes)
    {
        socket_->write(bytes);
        socket_->flush();
    }
    // True once the server closed the connection (all it sent is in Received()).
    bool WaitClosed(int ms = 10000)
    {
        return PumpUntil([this] { return closed_; }, ms);
    }
    bool Closed() const { return closed_; }
    const QByteArray& Received() const { return received_; }
    QTcpSocket& Socket() { return *socket_; }
    void Drop()
    {
        socket_->abort();
        socket_.reset();
    }

private:
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray received_;
    bool closed_ = false;
};

// A client on a plain descriptor, for what QTcpSocket cannot do: a receive buffer made small
// before connecting, a half-close, and reads the test paces (Read takes at most what it is
// told; nothing is read behind the test's back).
class RawLoopbackClient {
public:
    enum class End { Open, Closed, Reset };

    explicit RawLoopbackClient(quint16 port, const char* from = "127.0.0.1", int receiveBuffer = 0)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The system completes a loopback handshake by itself, before the server accepts.
        connected_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                     ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
    ~RawLoopbackClient() { ::close(fd_); }
    RawLoopbackClient(const RawLoopbackClient&) = delete;
    RawLoopbackClient& operator=(const RawLoopbackClient&) = delete;

    bool Connected() const { return connected_; }
    bool Send(const QByteArray& bytes)
    {
        return ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Shuts the sending side, as "nc -N" does after its input.
    void ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }

    // Reads what has arrived, at most max bytes.
    void Read(qsizetype max = std::numeric_limits<qsizetype>::max())
    {
        char buffer[64 * 1024];
        while (end_ == End::Open && max > 0) {
            const ssize_t n = ::recv(fd_, buffer, size_t(std::min<qsizetype>(max, sizeof buffer)), MSG_DONTWAIT);
            if (n > 0) {
                received_.append(buffer, n);
                max -= n;
            } else if (n == 0) {
                end_ = End::Closed;
            } else if (errno == ECONNRESET || errno == EPIPE) {
                end_ = End::Reset;
            } else {
                return;
            }
        }
    }
    // Runs events and reads everything until the server ends the connection.
    bool ReadToEnd(int ms = 15000)
    {
        return PumpUntil([this] { Read(); return end_ != End::Open; }, ms);
    }
    // Runs events, reading nothing, until the server ends the connection (a reset shows at once;
    // an orderly end only once the unread bytes are read, so this looks for the reset).
    bool WaitReset(int ms)
    {
        return PumpUntil([this] { return Peek() == End::Reset; }, ms);
    }
    End Ended() const { return end_; }
    const QByteArray& Received() const { return received_; }

private:
    End Peek()
    {
        if (end_ != End::Open) return end_;
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == ECONNRESET) end_ = End::Reset;
        return end_;
    }

    int fd_ = -1;
    bool connected_ = false;
    End end_ = End::Open;
    QByteArray received_;
};
