/*
 * Seals and opens single messages under a key derived afresh from the key text on each call. Both
 * directions check that libsodium is ready, derive the key, run secretbox over the bytes and wipe
 * the key before returning.
 */
#include "platform/share_cipher.h"

#include <sodium.h>

#include <array>

namespace {
static_assert(kCipherNonceBytes == crypto_secretbox_NONCEBYTES);
static_assert(kCipherMacBytes == crypto_secretbox_MACBYTES);

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool SodiumReady()
{
    // Initialised once, even when threads race here; sodium_init gives 1 if already set up, so
    // only a negative value is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

Key DeriveKey(const QString& keyText)
{
    const QByteArray utf8 = keyText.toUtf8();
    Key key{};
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                       static_cast<unsigned long long>(utf8.size()), nullptr, 0);
    return key;
}
}  // namespace

QByteArray EncipherData(const QByteArray& plain, const QString& keyText)
{
    // Empty means failure, since even an empty plaintext seals to 24 + 16 = 40 bytes.
    if (!SodiumReady()) return {};
    Key key = DeriveKey(keyText);
    QByteArray out(kCipherNonceBytes + kCipherMacBytes + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, kCipherNonceBytes);
    crypto_secretbox_easy(nonce + kCipherNonceBytes, reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce, key.data());
    sodium_memzero(key.data(), key.size());
    return out;
}

std::optional<QByteArray> DecipherData(const QByteArray& sealed, const QString& keyText)
{
    // Shorter input would make the plaintext size below negative; exactly 40 bytes can still open,
    // to an empty but present result.
    if (!SodiumReady() || sealed.size() < kCipherNonceBytes + kCipherMacBytes) return std::nullopt;
    Key key = DeriveKey(keyText);
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const auto* boxed = nonce + kCipherNonceBytes;
    const qsizetype boxedSize = sealed.size() - kCipherNonceBytes;
    QByteArray plain(boxedSize - kCipherMacBytes, Qt::Uninitialized);
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), boxed,
                                              static_cast<unsigned long long>(boxedSize), nonce, key.data());
    sodium_memzero(key.data(), key.size());
    if (rc != 0) return std::nullopt;
    return plain;
}
