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

#include <functional>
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
