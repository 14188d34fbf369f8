/*
 * Receives and sends UDP datagrams on a socket the caller owns. DispatchDatagrams empties the
 * socket whenever it signals data and posts one queued call per datagram, while SendDatagram
 * checks the target before it reaches the recorder or the network.
 */
#include "platform/datagram_socket.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

namespace {
DatagramRecorder g_recorder;
}

void SetDatagramRecorderForTests(DatagramRecorder recorder)
{
    g_recorder = std::move(recorder);
}

bool BindDatagramPort(QUdpSocket& socket, quint16 port)
{
    return socket.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}

quint16 BoundDatagramPort(const QUdpSocket& socket)
{
    return socket.state() == QAbstractSocket::BoundState ? socket.localPort() : 0;
}

void DispatchDatagrams(QUdpSocket& socket, DatagramHandler handler)
{
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [s = &socket, handler] {
        while (s->hasPendingDatagrams()) {
            const QNetworkDatagram d = s->receiveDatagram();
            if (!d.isValid()) continue;
            // The socket is the context of the queued call, so calls still waiting when it is
            // destroyed are dropped. The call holds its own copies of the bytes and sender.
            QMetaObject::invokeMethod(
                s, [handler, bytes = d.data(), sender = d.senderAddress(), port = d.senderPort()] {
                    handler(bytes, sender, static_cast<quint16>(port));
                },
                Qt::QueuedConnection);
        }
    });
}

bool SendDatagram(QUdpSocket& socket, const QByteArray& bytes, const QString& address, int port)
{
    QHostAddress target;
    // The range is checked before the cast to quint16, which would turn 65537 into port 1.
    if (port < 1 || port > 65535 || !target.setAddress(address) || target.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    if (g_recorder) {
        g_recorder(bytes, address, port);
        return true;
    }
    return socket.writeDatagram(bytes, target, static_cast<quint16>(port)) == bytes.size();
}
