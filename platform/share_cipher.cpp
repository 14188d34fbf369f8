/*
 * Turns a key text into a secretbox key and uses that key to seal and open single byte arrays.
 * DeriveShareCipherKey runs the slow derivation, and its result is then passed to EncipherData and
 * DecipherData. All three go through SodiumReady first and report failure through their return
 * value.
 */
#include "platform/share_cipher.h"

#include <sodium.h>

namespace {
// The libsodium calls below take these buffers without a length, so a mismatch would overrun them;
// it stops the build instead.
static_assert(kCipherNonceBytes == crypto_secretbox_NONCEBYTES);
static_assert(kCipherMacBytes == crypto_secretbox_MACBYTES);
static_assert(kCipherKeyBytes == crypto_secretbox_KEYBYTES);
static_assert(kShareKeySalt.size() == crypto_pwhash_SALTBYTES);

bool SodiumReady()
{
    // The static runs sodium_init once, even with concurrent first callers, and a failure sticks
    // for the process. A result of 1 means already initialised, hence >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
}  // namespace

ShareCipherKey::ShareCipherKey(const std::array<unsigned char, kCipherKeyBytes>& bytes) : bytes_(bytes), usable_(true)
{
}

ShareCipherKey::~ShareCipherKey()
{
    // Unlike a plain memset before destruction, sodium_memzero is not optimised away.
    sodium_memzero(bytes_.data(), bytes_.size());
}

bool ShareCipherKey::operator==(const ShareCipherKey& other) const
{
    // The byte comparison takes constant time; two default keys compare equal.
    return usable_ == other.usable_ && sodium_memcmp(bytes_.data(), other.bytes_.data(), bytes_.size()) == 0;
}

ShareCipherKey DeriveShareCipherKey(const QString& keyText)
{
    if (!SodiumReady()) return {};
    const QByteArray utf8 = keyText.toUtf8();
    std::array<unsigned char, kCipherKeyBytes> bytes{};
    const int rc = crypto_pwhash(bytes.data(), bytes.size(), utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                 kShareKeySalt.data(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                 crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    const ShareCipherKey key = rc == 0 ? ShareCipherKey(bytes) : ShareCipherKey();
    // The key object holds its own copy by now, so the local one can be wiped.
    sodium_memzero(bytes.data(), bytes.size());
    return key;
}

QByteArray EncipherData(const QByteArray& plain, const ShareCipherKey& key)
{
    if (!SodiumReady() || !key.Usable()) return {};
    QByteArray out(kCipherNonceBytes + kCipherMacBytes + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, kCipherNonceBytes);
    // Writes authenticator, then ciphertext, behind the nonce: 10 plain bytes give 24 + 16 + 10 =
    // 50, empty input 40.
    crypto_secretbox_easy(nonce + kCipherNonceBytes, reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce, key.Bytes());
    return out;
}

std::optional<QByteArray> DecipherData(const QByteArray& sealed, const ShareCipherKey& key)
{
    // The length check keeps the sizes below from going negative.
    if (!SodiumReady() || !key.Usable() || sealed.size() < kCipherNonceBytes + kCipherMacBytes) return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const auto* boxed = nonce + kCipherNonceBytes;
    const qsizetype boxedSize = sealed.size() - kCipherNonceBytes;
    // For 50 sealed bytes, boxedSize is 26 and plain 10; exactly 40 can yield an empty array,
    // which is distinct from nullopt.
    QByteArray plain(boxedSize - kCipherMacBytes, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), boxed,
                                   static_cast<unsigned long long>(boxedSize), nonce, key.Bytes()) != 0)
        return std::nullopt;
    return plain;
}
