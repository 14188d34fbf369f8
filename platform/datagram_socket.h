#pragma once
// The UDP datagram unit over QUdpSocket. Window thread only. Each pending datagram is read at
// once and handed to the handler through its own queued call, so a handler that waits (and
// runs events meanwhile) does not hold up the datagrams behind it.
#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>

class QUdpSocket;

// Binds on IPv4 "any" at port, never sharing the port with another socket, so a second
// program really falls back to its other port. True when bound.
bool BindDatagramPort(QUdpSocket& socket, quint16 port);
// The bound port, 0 while unbound.
quint16 BoundDatagramPort(const QUdpSocket& socket);

using DatagramHandler = std::function<void(const QByteArray& bytes, const QHostAddress& sender, quint16 senderPort)>;
void DispatchDatagrams(QUdpSocket& socket, DatagramHandler handler);

// One datagram to a dotted IPv4 address; false for a bad address or port or a failed send.
bool SendDatagram(QUdpSocket& socket, const QByteArray& bytes, const QString& address, int port);

// Test seam: sends go to the recorder instead of the network (nullptr: real sends again).
using DatagramRecorder = std::function<void(const QByteArray& bytes, const QString& address, int port)>;
void SetDatagramRecorderForTests(DatagramRecorder recorder);
