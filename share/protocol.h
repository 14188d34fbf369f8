#pragma once
// The share protocol's messages: building, enciphering and parsing. Every message is one GBK
// text, a 4-character marker and a body of groups; each field ends with kFieldEnd, each group
// with kGroupEnd. The remote-scan reply's body is its code alone. Pure functions, any thread.
#include "platform/share_cipher.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

inline constexpr char16_t kFieldEnd = 0x01;
inline constexpr char16_t kGroupEnd = 0x02;
// Joins a share name and a device name in a device-list entry; never sent.
inline constexpr char16_t kEntryJoin = 0x05;

inline const QString kDiscoveryRequestMarker = QStringLiteral("#01#");
inline const QString kDiscoveryReplyMarker = QStringLiteral("@01@");
inline const QString kRemoteScanRequestMarker = QStringLiteral("#10#");
inline const QString kRemoteScanReplyMarker = QStringLiteral("@10@");

// Remote-scan reply codes; a busy reply carries the sharer's scanner state instead.
inline constexpr int kRemoteScanStarted = 10;
inline constexpr int kRemoteScanReady = 11;
inline constexpr int kRemoteScanFailed = -1;

// Limits on what a discovery reply may bring in.
inline constexpr int kMaxReplyDevices = 64;
inline constexpr int kMaxDeviceNameLength = 128;
inline constexpr int kMaxShareNameLength = 128;

// Group 1 of every request and of the discovery reply: who sent it and where answers go.
struct MessageSender {
    QString address;  // dotted IPv4
    int udpPort = 0;
    int serverPort = 0;
    bool operator==(const MessageSender&) const = default;
};

struct DiscoveryRequest {
    MessageSender sender;
};
struct DiscoveryReply {
    MessageSender sender;
    QStringList deviceNames;
    QString shareName;
};
struct RemoteScanRequest {
    MessageSender sender;
    QString device;
    QString width;       // millimetres, as typed on the requester
    QString height;      // millimetres, as typed on the requester
    QString resolution;  // dpi, as typed on the requester
    int colourMode = 0;  // pixel type: 2 colour, 1 grey, 0 black and white
};
struct RemoteScanReply {
    short code = 0;
};
using ShareMessage = std::variant<DiscoveryRequest, DiscoveryReply, RemoteScanRequest, RemoteScanReply>;

QString BuildDiscoveryRequest(const QString& address, int udpPort, int serverPort);
// storedDevices is the "共享机器" value as stored: every name already followed by kFieldEnd.
QString BuildDiscoveryReply(const QString& address, int udpPort, int serverPort, const QString& storedDevices,
                            const QString& shareName);
QString BuildRemoteScanRequest(const QString& address, int udpPort, int serverPort, const QString& device,
                               const QString& width, const QString& height, const QString& resolution,
                               int colourMode);
// "@10@" followed by the code text: a number, or a busy sharer's scanner state.
QString BuildRemoteScanReply(const QString& code);

// GBK bytes of the text, enciphered under the key.
QByteArray EncryptLanMessage(const QString& message, const ShareCipherKey& key);
// The text of a datagram enciphered under the key; empty when it is not.
QString DecryptShareMessage(const QByteArray& datagram, const ShareCipherKey& key);

// A message of one of the four kinds, complete and well formed: a group 1 of a dotted IPv4
// address and two ports in 1..65535, every group and field ended, nothing behind the last group.
// Anything else gives nothing.
std::optional<ShareMessage> ParseShareMessage(const QString& text);

// True for four decimal parts 0..255 joined by dots, nothing else.
bool IsDottedIpv4(const QString& text);
// Splits a stored "共享机器" value into its names (each ended by kFieldEnd); the first empty
// name ends the list.
QStringList SplitDeviceNames(const QString& storedDevices);
