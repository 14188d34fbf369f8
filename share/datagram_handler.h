#pragma once
// Both ends of the share protocol on 数据报1: a sharer answers discovery requests and serves
// remote scans; a searcher records discovery replies in SharerList; a requester hands reply
// codes to RemoteReplyCode. Window thread; serving a scan waits with events running, so further
// datagrams are handled nested inside it.
#include <QByteArray>
#include <QHostAddress>
#include <QString>

// One received datagram with its real source.
void OnMainDatagramDataArrived(const QByteArray& bytes, const QHostAddress& sender, quint16 senderPort);

// One of the machine's own IPv4 addresses whose text holds the peer's address up to its last
// "." (an address of the peer's own network before any other); "" when none does.
QString FindLocalAddressInPeerSubnet(const QString& peer);
// 1-based position of the SharerRecord with this address; 0 when none.
int FindSharerByAddress(const QString& address);

// Remote-scan replies are taken only from the sharer a requester waits on, from when it sends
// its request until it stops waiting.
void AwaitRemoteScanReplies(const QString& sharerAddress, int sharerUdpPort);
void EndAwaitingRemoteScanReplies();

// Enciphers the text under the share key and sends it through 数据报1.
void SendShareMessage(const QString& text, const QString& address, int port);
// Sends bytes already enciphered through 数据报1.
void SendRawShareDatagram(const QByteArray& bytes, const QString& address, int port);
