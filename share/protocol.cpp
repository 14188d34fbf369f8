/*
 * Builds the text of a share message from its values and reads such text back into a ShareMessage,
 * giving nothing when the layout does not fit. An outgoing text goes from a Build function to
 * EncryptLanMessage; an incoming datagram goes through DecryptShareMessage to ParseShareMessage,
 * which picks a parser by the marker. Parsers of grouped bodies pull groups from one BodyReader,
 * so each read continues where the previous one stopped. Field order and count must stay the same
 * in a builder and its parser.
 */
#include "share/protocol.h"

#include "platform/gbk.h"
#include "platform/number_text.h"

#include <algorithm>
#include <limits>

namespace {
const QChar kField(kFieldEnd);
const QChar kGroup(kGroupEnd);

// Nothing is escaped: the text must hold neither separator, or the reader would see other fields
// or groups.
QString Field(const QString& text) { return text + kField; }
QString Field(int number) { return QString::number(number) + kField; }

QString SenderGroup(const QString& address, int udpPort, int serverPort)
{
    return Field(address) + Field(udpPort) + Field(serverPort) + kGroup;
}

// Decimal digits only, without sign; nothing for anything else or a value beyond max.
std::optional<int> Decimal(QStringView text, int max)
{
    // Ten digits make at most 9999999999, so v cannot overflow before the range check. Leading
    // zeros pass here: "0080" gives 80.
    if (text.isEmpty() || text.size() > 10) return std::nullopt;
    long long v = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
    }
    if (v > max) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<int> Port(QStringView text)
{
    const std::optional<int> p = Decimal(text, 65535);
    if (!p || *p < 1) return std::nullopt;
    return p;
}

// Walks a body group by group.
class BodyReader {
public:
    explicit BodyReader(QStringView body) : rest_(body) {}

    // The text of the next group, up to its kGroupEnd; nothing when no group end follows.
    std::optional<QStringView> Group()
    {
        const qsizetype end = rest_.indexOf(kGroup);
        if (end < 0) return std::nullopt;
        const QStringView g = rest_.first(end);
        rest_ = rest_.sliced(end + 1);
        return g;
    }
    // The fields of the next group; nothing unless every field, the last too, is ended.
    std::optional<QList<QStringView>> Fields()
    {
        const std::optional<QStringView> g = Group();
        if (!g || !g->endsWith(kField)) return std::nullopt;
        // Dropping the final field end keeps split from adding an empty field: with | for
        // kFieldEnd, "a|b|" becomes "a|b" and gives two fields.
        QList<QStringView> fields = g->chopped(1).split(kField);
        return fields;
    }
    bool AtEnd() const { return rest_.isEmpty(); }

private:
    // A view into the caller's text, which must outlive the reader and the groups it returns; the
    // parsers copy what they keep with toString.
    QStringView rest_;
};

std::optional<MessageSender> ReadSender(BodyReader& reader)
{
    const auto fields = reader.Fields();
    if (!fields || fields->size() != 3) return std::nullopt;
    const QString address = fields->at(0).toString();
    const auto udp = Port(fields->at(1));
    const auto server = Port(fields->at(2));
    if (!IsDottedIpv4(address) || !udp || !server) return std::nullopt;
    return MessageSender{address, *udp, *server};
}

std::optional<ShareMessage> ParseDiscoveryRequest(BodyReader& reader)
{
    const auto sender = ReadSender(reader);
    if (!sender || !reader.AtEnd()) return std::nullopt;
    return DiscoveryRequest{*sender};
}

std::optional<ShareMessage> ParseDiscoveryReply(BodyReader& reader)
{
    const auto sender = ReadSender(reader);
    if (!sender) return std::nullopt;
    // Read as a group, not with Fields, because the number of names varies and empty parts at its
    // end are normal.
    const auto names = reader.Group();
    if (!names || !names->endsWith(kField)) return std::nullopt;
    const auto shareName = reader.Group();
    if (!shareName || !reader.AtEnd()) return std::nullopt;
    const qsizetype shareNameLength = std::min<qsizetype>(shareName->size(), kMaxShareNameLength);
    DiscoveryReply reply{*sender, {}, shareName->first(shareNameLength).toString()};
    // With | for kFieldEnd, stored names "A|B|" arrive as "A|B||" and give A and B. An empty
    // stored value arrives as "|", whose first part is empty, so the list stays empty.
    for (QStringView name : names->split(kField)) {
        // Names beyond the limit are dropped and overlong ones cut; neither makes the reply fail.
        if (name.isEmpty() || reply.deviceNames.size() == kMaxReplyDevices) break;
        reply.deviceNames.append(name.first(std::min<qsizetype>(name.size(), kMaxDeviceNameLength)).toString());
    }
    return reply;
}

std::optional<ShareMessage> ParseRemoteScanRequest(BodyReader& reader)
{
    const auto sender = ReadSender(reader);
    if (!sender) return std::nullopt;
    const auto fields = reader.Fields();
    // Only the field count is checked here: width, height and resolution stay text as received,
    // and the colour mode is whatever number its field begins with.
    if (!fields || fields->size() != 5 || !reader.AtEnd()) return std::nullopt;
    RemoteScanRequest r{*sender,
                        fields->at(0).toString(),
                        fields->at(1).toString(),
                        fields->at(2).toString(),
                        fields->at(3).toString(),
                        LeadingInt(fields->at(4).toString())};
    return r;
}

std::optional<ShareMessage> ParseRemoteScanReply(QStringView body)
{
    // An optional minus and decimal digits; a huge number is clamped to the code's range.
    const QStringView digits = body.startsWith(QLatin1Char('-')) ? body.sliced(1) : body;
    if (digits.isEmpty()) return std::nullopt;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    // Clamping comes before the cast because a plain cast to short would wrap: 70000 would turn
    // into 4464, while here it becomes 32767.
    const int code = std::clamp(LeadingInt(body.toString()), int(std::numeric_limits<short>::min()),
                                int(std::numeric_limits<short>::max()));
    return RemoteScanReply{static_cast<short>(code)};
}
}  // namespace

bool IsDottedIpv4(const QString& text)
{
    // split keeps empty parts, so "1..2.3" has four parts and fails on the empty one in Decimal,
    // and "1.2.3.4." fails with five.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts)
        // No leading zeros: an address has one spelling, and none that reads as octal.
        if (part.size() > 3 || (part.size() > 1 && part.startsWith(QLatin1Char('0'))) || !Decimal(part, 255))
            return false;
    return true;
}

QString BuildDiscoveryRequest(const QString& address, int udpPort, int serverPort)
{
    return kDiscoveryRequestMarker + SenderGroup(address, udpPort, serverPort);
}

QString BuildDiscoveryReply(const QString& address, int udpPort, int serverPort, const QString& storedDevices,
                            const QString& shareName)
{
    // The field end after storedDevices is needed even when that value is empty:
    // ParseDiscoveryReply refuses a names group that does not end with one.
    return kDiscoveryReplyMarker + SenderGroup(address, udpPort, serverPort) + storedDevices + kField + kGroup +
           shareName + kGroup;
}

QString BuildRemoteScanRequest(const QString& address, int udpPort, int serverPort, const QString& device,
                               const QString& width, const QString& height, const QString& resolution,
                               int colourMode)
{
    return kRemoteScanRequestMarker + SenderGroup(address, udpPort, serverPort) + Field(device) + Field(width) +
           Field(height) + Field(resolution) + Field(colourMode) + kGroup;
}

QString BuildRemoteScanReply(const QString& code)
{
    // No group end follows, since ParseRemoteScanReply accepts nothing but a number as the body.
    return kRemoteScanReplyMarker + code;
}

QByteArray EncryptLanMessage(const QString& message, const ShareCipherKey& key)
{
    return EncipherData(ToGbk(message), key);
}

QString DecryptShareMessage(const QByteArray& datagram, const ShareCipherKey& key)
{
    const std::optional<QByteArray> plain = DecipherData(datagram, key);
    return plain ? FromGbk(*plain) : QString();
}

std::optional<ShareMessage> ParseShareMessage(const QString& text)
{
    // first(4) and sliced(4) require at least four characters. The empty text that
    // DecryptShareMessage returns on failure also stops here.
    if (text.size() < 4) return std::nullopt;
    const QString marker = text.first(4);
    const QStringView body = QStringView(text).sliced(4);
    BodyReader reader(body);
    if (marker == kDiscoveryRequestMarker) return ParseDiscoveryRequest(reader);
    if (marker == kDiscoveryReplyMarker) return ParseDiscoveryReply(reader);
    if (marker == kRemoteScanRequestMarker) return ParseRemoteScanRequest(reader);
    // This parser takes the body itself, because a reply code has no group for the reader to find.
    if (marker == kRemoteScanReplyMarker) return ParseRemoteScanReply(body);
    return std::nullopt;
}

QStringList SplitDeviceNames(const QString& storedDevices)
{
    QStringList names;
    for (const QString& name : storedDevices.split(kField)) {
        // The field end after the last name leaves an empty part behind it, so "A|B|" stops after
        // A and B.
        if (name.isEmpty()) break;
        names.append(name);
    }
    return names;
}
