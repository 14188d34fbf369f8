#pragma once
// The data cipher of the share protocol: libsodium secretbox (XSalsa20-Poly1305) under a key
// derived from a key text. Stateless; safe on any thread.
//
// Framing of one enciphered datagram:
//   bytes 0..23   nonce, fresh random for every call of EncipherData
//   bytes 24..39  Poly1305 authenticator
//   bytes 40..    the ciphertext, as long as the plaintext
// Key = Argon2id (crypto_pwhash, ALG_ARGON2ID13, OPSLIMIT_INTERACTIVE, MEMLIMIT_INTERACTIVE),
// 32 bytes, of the UTF-8 bytes of the key text with the fixed salt kShareKeySalt. The
// derivation is slow on purpose (64 MiB, tens of milliseconds), so that a captured datagram
// does not let a key text be guessed quickly: derive once and keep the key.
#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

inline constexpr int kCipherNonceBytes = 24;
inline constexpr int kCipherMacBytes = 16;
inline constexpr int kCipherKeyBytes = 32;
// "pelora-share-key" in ASCII, the same on every peer.
inline constexpr std::array<unsigned char, 16> kShareKeySalt = {'p', 'e', 'l', 'o', 'r', 'a', '-', 's',
                                                               'h', 'a', 'r', 'e', '-', 'k', 'e', 'y'};

// A derived key, wiped from memory when it goes. A default one holds no key (its derivation
// failed): it enciphers to nothing and deciphers nothing.
class ShareCipherKey {
public:
    ShareCipherKey() = default;
    explicit ShareCipherKey(const std::array<unsigned char, kCipherKeyBytes>& bytes);
    ShareCipherKey(const ShareCipherKey&) = default;
    ShareCipherKey& operator=(const ShareCipherKey&) = default;
    ~ShareCipherKey();

    bool Usable() const { return usable_; }
    const unsigned char* Bytes() const { return bytes_.data(); }
    bool operator==(const ShareCipherKey& other) const;

private:
    std::array<unsigned char, kCipherKeyBytes> bytes_{};
    bool usable_ = false;
};

// The key of a key text; a key that is not Usable when the derivation could not run (no memory).
ShareCipherKey DeriveShareCipherKey(const QString& keyText);

// Empty when the key is not usable.
QByteArray EncipherData(const QByteArray& plain, const ShareCipherKey& key);
// Nothing when the bytes are too short or fail authentication under the key.
std::optional<QByteArray> DecipherData(const QByteArray& sealed, const ShareCipherKey& key);
