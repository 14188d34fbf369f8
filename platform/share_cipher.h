#pragma once
// The data cipher of the share protocol: libsodium secretbox (XSalsa20-Poly1305) under a key
// derived from a key text. Stateless; safe on any thread.
//
// Framing of one enciphered datagram:
//   bytes 0..23   nonce, fresh random for every call of EncipherData
//   bytes 24..39  Poly1305 authenticator
//   bytes 40..    the ciphertext, as long as the plaintext
// Key = BLAKE2b with a 32-byte output (crypto_generichash, no key) over the UTF-8 bytes of the
// key text.
#include <QByteArray>
#include <QString>

#include <optional>

inline constexpr int kCipherNonceBytes = 24;
inline constexpr int kCipherMacBytes = 16;

QByteArray EncipherData(const QByteArray& plain, const QString& keyText);
// Nothing when the bytes are too short or fail authentication under the key.
std::optional<QByteArray> DecipherData(const QByteArray& sealed, const QString& keyText);
