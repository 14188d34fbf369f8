#pragma once
// The nonces of the datagrams that passed authentication, so that a captured datagram sent again
// is known. Bounded: beyond its capacity the oldest nonce is forgotten first. Kept for the run
// only. Window thread.
#include "platform/share_cipher.h"

#include <QByteArrayView>

#include <array>
#include <cstddef>
#include <unordered_set>
#include <vector>

class NonceMemory {
public:
    explicit NonceMemory(std::size_t capacity);
    // True when the nonce (the first kCipherNonceBytes of an authenticated datagram) is new: it
    // is remembered from now on. False for a nonce remembered already.
    bool Remember(QByteArrayView datagram);

private:
    using Nonce = std::array<unsigned char, kCipherNonceBytes>;
    // Keyed per run: nonces are chosen by the senders, and must not be able to pile up in one
    // bucket.
    struct Hash {
        Hash();
        std::size_t operator()(const Nonce& nonce) const;
        std::array<unsigned char, 16> key;
    };
    std::size_t capacity_;
    std::vector<Nonce> order_;  // a ring once full: next_ is the oldest
    std::size_t next_ = 0;
    std::unordered_set<Nonce, Hash> seen_;
};
