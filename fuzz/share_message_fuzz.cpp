// Fuzzes the share message parser with plaintext datagrams (GBK bytes). Whatever the parser
// accepts must be well formed and must read back the same once rebuilt.
#include "platform/gbk.h"
#include "share/protocol.h"

#include <cstdlib>

namespace {

// Ends the process through abort, which libFuzzer reports as a crash and keeps the input for.
// Unlike assert, it still works when NDEBUG is defined.
void Require(bool condition)
{
    if (!condition) std::abort();
}

bool PlainField(const QString& text)
{
    return !text.contains(QChar(kFieldEnd)) && !text.contains(QChar(kGroupEnd));
}

void CheckSender(const MessageSender& s)
{
    Require(IsDottedIpv4(s.address));
    Require(s.udpPort >= 1 && s.udpPort <= 65535);
    Require(s.serverPort >= 1 && s.serverPort <= 65535);
}

// Parses a rebuilt text and insists on the same kind of message. The check comes before std::get,
// which would otherwise throw on another alternative.
template <typename T>
T Reparsed(const QString& rebuilt)
{
    const std::optional<ShareMessage> again = ParseShareMessage(rebuilt);
    Require(again && std::holds_alternative<T>(*again));
    return std::get<T>(*again);
}

// Each branch rebuilds the message from its parsed fields, parses that text again and compares
// fields, not texts, so two spellings of one message both pass. A kind without a branch here would
// go unchecked.
void Check(const ShareMessage& message)
{
    if (const auto* m = std::get_if<DiscoveryRequest>(&message)) {
        CheckSender(m->sender);
        const auto r = Reparsed<DiscoveryRequest>(BuildDiscoveryRequest(m->sender.address, m->sender.udpPort,
                                                                          m->sender.serverPort));
        Require(r.sender == m->sender);
    } else if (const auto* m = std::get_if<DiscoveryReply>(&message)) {
        CheckSender(m->sender);
        Require(m->deviceNames.size() <= kMaxReplyDevices);
        // The builder takes the names as one text with kFieldEnd after each: two names give name,
        // mark, name, mark, and an empty list gives an empty text.
        QString stored;
        for (const QString& name : m->deviceNames) {
            Require(!name.isEmpty() && name.size() <= kMaxDeviceNameLength && PlainField(name));
            stored += name + QChar(kFieldEnd);
        }
        // Looser than for device names: a share name may be empty or hold kFieldEnd, and must
        // still come back unchanged.
        Require(!m->shareName.contains(QChar(kGroupEnd)));
        const auto r = Reparsed<DiscoveryReply>(
            BuildDiscoveryReply(m->sender.address, m->sender.udpPort, m->sender.serverPort, stored, m->shareName));
        Require(r.sender == m->sender && r.deviceNames == m->deviceNames && r.shareName == m->shareName);
    } else if (const auto* m = std::get_if<RemoteScanRequest>(&message)) {
        CheckSender(m->sender);
        // Sizes and resolution stay text here, neither parsed nor range checked, so "0210" would
        // have to come back with its leading zero.
        for (const QString* f : {&m->device, &m->width, &m->height, &m->resolution}) Require(PlainField(*f));
        const auto r = Reparsed<RemoteScanRequest>(BuildRemoteScanRequest(m->sender.address, m->sender.udpPort,
                                                                           m->sender.serverPort, m->device, m->width,
                                                                           m->height, m->resolution, m->colourMode));
        Require(r.sender == m->sender && r.device == m->device && r.width == m->width && r.height == m->height &&
                r.resolution == m->resolution && r.colourMode == m->colourMode);
    } else if (const auto* m = std::get_if<RemoteScanReply>(&message)) {
        const auto r = Reparsed<RemoteScanReply>(BuildRemoteScanReply(QString::number(m->code)));
        Require(r.code == m->code);
    }
}

}  // namespace

// Called repeatedly in one process, so apart from the static key no state of its own carries over
// between inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = FromGbk(bytes);
    // Refusal is a normal outcome for random bytes; only accepted messages are held to the rules.
    if (const std::optional<ShareMessage> message = ParseShareMessage(text)) Check(*message);
    // The same bytes as a datagram: short, torn or forged boxes are refused without harm. The
    // key is derived once: its derivation is slow on purpose.
    static const ShareCipherKey key = DeriveShareCipherKey(QStringLiteral("fz0fz0"));
    (void)DecryptShareMessage(bytes, key);
    return 0;
}
