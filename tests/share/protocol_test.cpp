// Message texts byte for byte, the parser's reading of them, and the cipher.
#include "platform/gbk.h"
#include "platform/share_cipher.h"
#include "share/protocol.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <map>
#include <string>

namespace {

// The bytes of a literal, embedded NULs and all, without its terminator.
template <size_t N>
QByteArray Bytes(const char (&text)[N])
{
    // The explicit length keeps what lies behind an embedded NUL, where a constructor given only
    // the pointer would stop. N counts the terminator, so a literal of three characters has N = 4
    // and yields 3 bytes.
    return QByteArray(text, N - 1);
}

TEST(ShareProtocolTest, DiscoveryRequestIsTwentySevenBytes)
{
    // The builders return text, not bytes. The size holds only after ToGbk, which is the form the
    // cipher tests seal as well.
    const QByteArray bytes = ToGbk(BuildDiscoveryRequest(QStringLiteral("192.168.1.5"), 2030, 3550));
    // 4 for the tag, 11 for the address, 4 for each port, one \x01 behind each of the three fields
    // and one \x02 behind the group: 4 + 11 + 8 + 3 + 1 = 27.
    EXPECT_EQ(bytes.size(), 27);
    // The literal is split after each \x01 because a hex escape takes in every hex digit that
    // follows: "\x012030" would be read as one escape, not as a separator and a port.
    EXPECT_EQ(bytes, Bytes("#01#192.168.1.5\x01" "2030\x01" "3550\x01\x02"));
}

TEST(ShareProtocolTest, MessagesHaveTheirExactBytes)
{
    struct Case {
        const char* name;
        QString text;
        QByteArray bytes;
    };
    // A field ends with \x01 and a group with \x02. The device list arrives with a \x01 behind
    // each name and the builder adds one more, so the list closes with an empty name; without
    // devices only that \x01 is left. The share name is followed by \x02 alone, and a reply code
    // has no end mark at all.
    const Case cases[] = {
        {"discovery reply with two devices",
         BuildDiscoveryReply(QStringLiteral("10.0.0.2"), 3050, 3560, QStringLiteral("A4\x01scan B\x01"), QStringLiteral("front")),
         Bytes("@01@10.0.0.2\x01" "3050\x01" "3560\x01\x02" "A4\x01scan B\x01\x01\x02" "front\x02")},
        {"discovery reply without devices",
         BuildDiscoveryReply(QStringLiteral("10.0.0.2"), 2030, 3550, QString(), QString()),
         Bytes("@01@10.0.0.2\x01" "2030\x01" "3550\x01\x02\x01\x02\x02")},
        {"remote-scan request",
         BuildRemoteScanRequest(QStringLiteral("10.0.0.3"), 2030, 3550, QStringLiteral("test:0"), QStringLiteral("210"),
                                QStringLiteral("297.5"), QStringLiteral("300"), 1),
         Bytes("#10#10.0.0.3\x01" "2030\x01" "3550\x01\x02" "test:0\x01" "210\x01" "297.5\x01" "300\x01" "1\x01\x02")},
        {"reply code", BuildRemoteScanReply(QStringLiteral("-1")), Bytes("@10@-1")},
        {"busy reply", BuildRemoteScanReply(QStringLiteral("3")), Bytes("@10@3")},
        {"share name in GBK", BuildDiscoveryReply(QStringLiteral("10.0.0.2"), 2030, 3550, QString(), QStringLiteral("前台")),
         Bytes("@01@10.0.0.2\x01" "2030\x01" "3550\x01\x02\x01\x02\xc7\xb0\xcc\xa8\x02")},
    };
    for (const Case& c : cases) {
        // Names the case in a failure, since the loop compares every case on the same line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToGbk(c.text), c.bytes);
    }
}

TEST(ShareProtocolTest, ParserReadsEveryMessageBack)
{
    // The parser takes the text form, so this round trip involves neither GBK nor the cipher.
    const auto request = ParseShareMessage(BuildDiscoveryRequest(QStringLiteral("192.168.1.5"), 2030, 3550));
    // An assertion that ends the test, because the next line dereferences the optional and
    // std::get throws on another alternative. The optional is tested first for the same reason.
    ASSERT_TRUE(request && std::holds_alternative<DiscoveryRequest>(*request));
    EXPECT_EQ(std::get<DiscoveryRequest>(*request).sender, (MessageSender{QStringLiteral("192.168.1.5"), 2030, 3550}));

    const auto reply = ParseShareMessage(BuildDiscoveryReply(QStringLiteral("10.0.0.2"), 3050, 3640,
                                                             QStringLiteral("扫描仪甲\x01扫描仪乙\x01"), QStringLiteral("前台")));
    ASSERT_TRUE(reply && std::holds_alternative<DiscoveryReply>(*reply));
    const DiscoveryReply& r = std::get<DiscoveryReply>(*reply);
    EXPECT_EQ(r.sender, (MessageSender{QStringLiteral("10.0.0.2"), 3050, 3640}));
    // Two names come back although the message holds three ends in a row of names: the empty name
    // that closes the list is not reported as a device.
    EXPECT_EQ(r.deviceNames, (QStringList{QStringLiteral("扫描仪甲"), QStringLiteral("扫描仪乙")}));
    EXPECT_EQ(r.shareName, QStringLiteral("前台"));

    // Width, height and resolution stay text: "abc" and "300dpi" are no plain numbers and still
    // come through unchanged. Whoever uses these fields has to convert and check them. Only the
    // colour mode is compared as a number.
    const auto scan = ParseShareMessage(BuildRemoteScanRequest(QStringLiteral("10.0.0.3"), 2030, 3550, QStringLiteral("test:1"),
                                                               QStringLiteral("100.5"), QStringLiteral("abc"),
                                                               QStringLiteral("300dpi"), 0));
    ASSERT_TRUE(scan && std::holds_alternative<RemoteScanRequest>(*scan));
    const RemoteScanRequest& s = std::get<RemoteScanRequest>(*scan);
    EXPECT_EQ(s.device, QStringLiteral("test:1"));
    EXPECT_EQ(s.width, QStringLiteral("100.5"));
    EXPECT_EQ(s.height, QStringLiteral("abc"));
    EXPECT_EQ(s.resolution, QStringLiteral("300dpi"));
    EXPECT_EQ(s.colourMode, 0);
}

TEST(ShareProtocolTest, DeviceNamesEndAtTheFirstEmptyName)
{
    const struct {
        const char* name;
        QString group;  // group 2 of a discovery reply, without its group end
        QStringList names;
    } cases[] = {
        {"none", QStringLiteral("\x01"), {}},
        {"two", QStringLiteral("a\x01" "b\x01\x01"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"what follows the empty name", QStringLiteral("a\x01\x01" "b\x01"), {QStringLiteral("a")}},
        {"list without its empty name", QStringLiteral("a\x01"), {QStringLiteral("a")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is put together by hand because the builder adds the closing empty name
        // itself and so could not produce the malformed lists.
        const auto m = ParseShareMessage(QStringLiteral("@01@10.0.0.2\x01" "2030\x01" "3550\x01\x02") + c.group +
                                         QStringLiteral("\x02" "n\x02"));
        ASSERT_TRUE(m);
        EXPECT_EQ(std::get<DiscoveryReply>(*m).deviceNames, c.names);
    }
    // Called directly, the splitter accepts a list without the closing empty name, the form in
    // which BuildDiscoveryReply receives it.
    EXPECT_EQ(SplitDeviceNames(QStringLiteral("a\x01" "b\x01")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(SplitDeviceNames(QString()).isEmpty());
}

TEST(ShareProtocolTest, ReplyCodesReadAsNumbers)
{
    // The code must be an optional minus followed by digits up to the end of the text. Leading
    // zeros are accepted, so "007" reads as 7, and a number below the range of short stops at
    // -32768 instead of wrapping. A plus sign, a trailing space or a fraction makes the whole
    // message unreadable rather than giving a partial number.
    const struct {
        const char* text;
        std::optional<short> code;
    } cases[] = {
        {"@10@10", 10}, {"@10@11", 11}, {"@10@-1", -1}, {"@10@3", 3}, {"@10@2", 2}, {"@10@007", 7},
        {"@10@-99999999999", -32768}, {"@10@", std::nullopt}, {"@10@-", std::nullopt}, {"@10@1 ", std::nullopt},
        {"@10@+1", std::nullopt}, {"@10@1.5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto m = ParseShareMessage(QString::fromLatin1(c.text));
        // Ends the test on a mismatch, so that whenever m holds a message below, c.code holds a
        // number to compare with.
        ASSERT_EQ(m.has_value(), c.code.has_value());
        if (m) EXPECT_EQ(std::get<RemoteScanReply>(*m).code, *c.code);
    }
}

TEST(ShareProtocolTest, DottedIpv4AddressesOnly)
{
    // Covers both ends of an octet's range, 0 and 255, and a final octet with more than one digit.
    for (const char* good : {"0.0.0.0", "192.168.1.5", "255.255.255.255", "10.0.0.10"})
        EXPECT_TRUE(IsDottedIpv4(QString::fromLatin1(good))) << good;
    // Rejected are wrong counts of octets, 256, a leading zero, empty or four-digit octets, a
    // sign, surrounding spaces and IPv6. No trimming takes place, so callers must pass the bare
    // address.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1..3.4", "a.b.c.d", " 1.2.3.4", "1.2.3.4 ",
                            "1.2.3.-4", "::1", "1.2.3.1234"})
        EXPECT_FALSE(IsDottedIpv4(QString::fromLatin1(bad))) << bad;
}

// Derivations are slow on purpose: each key text is derived once in this process.
const ShareCipherKey& KeyOf(const char* text)
{
    // A std::map keeps its elements in place when others are inserted, so a reference returned
    // earlier stays valid while further keys are derived.
    static std::map<std::string, ShareCipherKey> keys;
    auto it = keys.find(text);
    if (it == keys.end()) it = keys.emplace(text, DeriveShareCipherKey(QString::fromUtf8(text))).first;
    return it->second;
}

TEST(ShareCipherTest, RoundTripUnderTheSameKeyOnly)
{
    const QString text = BuildDiscoveryRequest(QStringLiteral("192.168.1.5"), 2030, 3550);
    const QByteArray sealed = EncryptLanMessage(text, KeyOf("ab12cd"));
    // Nonce, authentication tag and enciphered text follow each other without padding, so the
    // sealed size exceeds the 27 plain bytes by a fixed amount.
    EXPECT_EQ(sealed.size(), kCipherNonceBytes + kCipherMacBytes + 27);
    EXPECT_EQ(DecryptShareMessage(sealed, KeyOf("ab12cd")), text);
    // One changed letter in the key text gives an unrelated key. The tag then does not match, and
    // the result is an empty string, not garbled text.
    EXPECT_TRUE(DecryptShareMessage(sealed, KeyOf("ab12ce")).isEmpty());
    EXPECT_TRUE(DecryptShareMessage(sealed, KeyOf("")).isEmpty());
}

TEST(ShareCipherTest, AKeyThatCouldNotBeDerivedEnciphersAndDeciphersNothing)
{
    // A default-constructed key stands for a failed derivation.
    const ShareCipherKey none;
    EXPECT_TRUE(EncipherData("#01#", none).isEmpty());
    // The datagram is properly sealed under another key, so the refusal is due to the missing key
    // and not to the data.
    EXPECT_FALSE(DecipherData(EncipherData("#01#", KeyOf("k")), none));
}

TEST(ShareCipherTest, EveryDatagramHasAFreshNonce)
{
    const QByteArray a = EncipherData("same", KeyOf("k"));
    const QByteArray b = EncipherData("same", KeyOf("k"));
    // secretbox needs a nonce that is not repeated under one key, because two messages sealed with
    // the same pair would share their keystream.
    EXPECT_NE(a.left(kCipherNonceBytes), b.left(kCipherNonceBytes));
    EXPECT_NE(a, b);
}

// What another implementation does with the README alone: Argon2id of the UTF-8 key text with
// the salt it prints, then nonce and secretbox.
std::array<unsigned char, crypto_secretbox_KEYBYTES> ReadmeKey(const QString& keyText)
{
    // crypto_pwhash takes no salt length and reads exactly 16 bytes, which these 32 hex digits
    // supply.
    const QByteArray salt = QByteArray::fromHex("70656c6f72612d73686172652d6b6579");
    std::array<unsigned char, crypto_secretbox_KEYBYTES> key{};
    const QByteArray utf8 = keyText.toUtf8();
    // Returns 0 on success; it can fail when the memory it asks for is not available. EXPECT is
    // used because the ASSERT macros need a function that returns void.
    EXPECT_EQ(crypto_pwhash(key.data(), key.size(), utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                            reinterpret_cast<const unsigned char*>(salt.constData()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13),
              0);
    return key;
}

TEST(ShareCipherTest, DatagramsFollowTheDocumentedFraming)
{
    // sodium_init gives 0 the first time, 1 when the library is already initialised and -1 on
    // failure. It comes first because this test calls libsodium directly.
    ASSERT_GE(sodium_init(), 0);
    // The README's worked example: the built-in key text, its key, and the discovery request of
    // 192.168.1.5 sealed with the nonce 00 01 ... 17.
    const QString builtInText = QStringLiteral("pl4v0s");
    const QByteArray builtInKey = QByteArray::fromHex("87e0c360ac137454c65c00c835540ac4682aed0d731dea336f6d33fb15cfcd39");
    // One row per part: 24 bytes of nonce, 16 of tag and 27 of enciphered text, 67 in all.
    const QByteArray example = QByteArray::fromHex(
        "000102030405060708090a0b0c0d0e0f1011121314151617"
        "5fd6129db24fa868c7ada90290db2629"
        "51b87972f9a7f9dec6df7971402f1d3e06b69b41a1170d6cccdcc4");
    // Checks the hand-written derivation against the fixed key before it is used below. The fixed
    // datagram then ties the program's own derivation to the same bytes, so both sides cannot
    // drift together unnoticed.
    const auto readmeKey = ReadmeKey(builtInText);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(readmeKey.data()), int(readmeKey.size())), builtInKey);
    EXPECT_EQ(DecryptShareMessage(example, KeyOf("pl4v0s")),
              BuildDiscoveryRequest(QStringLiteral("192.168.1.5"), 2030, 3550));

    const QString keyText = QStringLiteral("密钥k1");  // not ASCII: the UTF-8 bytes are the key text
    const auto key = ReadmeKey(keyText);
    const ShareCipherKey& ours = KeyOf("密钥k1");
    const QString text = BuildDiscoveryReply(QStringLiteral("10.0.0.2"), 2030, 3550, QStringLiteral("扫描仪\x01"), QStringLiteral("前台"));

    // Ours, opened by hand.
    const QByteArray sealed = EncryptLanMessage(text, ours);
    // 40 is the 24-byte nonce plus the 16-byte tag, leaving the length of the GBK text.
    QByteArray plain(sealed.size() - 40, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    // The input starts behind the nonce and includes the tag, so its length is reduced by 24 only.
    // The call checks the tag and returns nonzero on a mismatch, in which case the uninitialised
    // buffer must not be compared.
    ASSERT_EQ(crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + 24,
                                         static_cast<unsigned long long>(sealed.size() - 24), nonce, key.data()),
              0);
    EXPECT_EQ(plain, ToGbk(text));

    // Sealed by hand, read by ours.
    const QByteArray gbk = ToGbk(text);
    QByteArray handmade(24 + 16 + gbk.size(), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(handmade.data());
    // The nonce is written in place at the front, because the sealing call below reads it from
    // there.
    randombytes_buf(out, 24);
    crypto_secretbox_easy(out + 24, reinterpret_cast<const unsigned char*>(gbk.constData()),
                          static_cast<unsigned long long>(gbk.size()), out, key.data());
    EXPECT_EQ(DecryptShareMessage(handmade, ours), text);
    // The key text counts by its UTF-8 bytes, not by another reading of them.
    EXPECT_TRUE(DecryptShareMessage(handmade, DeriveShareCipherKey(QString::fromLatin1(keyText.toUtf8()))).isEmpty());
}

TEST(ShareCipherTest, DamagedDatagramsDecipherToNothing)
{
    const ShareCipherKey& key = KeyOf("k");
    const QByteArray sealed = EncipherData("#01#1.2.3.4\x01", key);
    // The sealed datagram has 24 + 16 + 12 = 52 bytes. Steps of 7 hit the nonce at 0 to 21, the
    // tag at 28 and 35, and the text at 42 and 49, so each part is damaged at least once.
    for (qsizetype i = 0; i < sealed.size(); i += 7) {
        QByteArray damaged = sealed;
        // Flips a single bit, which always changes the byte.
        damaged[i] = char(damaged[i] ^ 0x20);
        EXPECT_FALSE(DecipherData(damaged, key)) << "byte " << i;
    }
    // 23 bytes lack part of the nonce and 39 part of the tag. With 40 both are complete, but the
    // tag belongs to a text that is no longer there.
    for (int n : {0, 1, 23, 39, 40}) EXPECT_FALSE(DecipherData(sealed.left(n), key)) << n;
    // An empty text is a valid message: the result must hold a value, an empty array, which
    // differs from the missing value that reports a failure.
    EXPECT_EQ(DecipherData(EncipherData(QByteArray(), key), key), QByteArray());
}

}  // namespace
