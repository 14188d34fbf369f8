#include "share/nonce_memory.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

NonceMemory::Hash::Hash()
{
    // sodium_init is idempotent and runs before the first datagram is deciphered anyway.
    if (sodium_init() >= 0)
        randombytes_buf(key.data(), key.size());
    else
        key.fill(0);
}

std::size_t NonceMemory::Hash::operator()(const Nonce& nonce) const
{
    static_assert(crypto_shorthash_BYTES == sizeof(std::uint64_t) && crypto_shorthash_KEYBYTES == 16);
    unsigned char out[crypto_shorthash_BYTES];
    crypto_shorthash(out, nonce.data(), nonce.size(), key.data());
    std::uint64_t h = 0;
    std::memcpy(&h, out, sizeof h);
    return static_cast<std::size_t>(h);
}

NonceMemory::NonceMemory(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

bool NonceMemory::Remember(QByteArrayView datagram)
{
    if (datagram.size() < kCipherNonceBytes) return false;
    Nonce nonce;
    std::memcpy(nonce.data(), datagram.data(), nonce.size());
    if (!seen_.insert(nonce).second) return false;
    if (order_.size() < capacity_) {
        order_.push_back(nonce);
        return true;
    }
    seen_.erase(order_[next_]);
    order_[next_] = nonce;
    next_ = (next_ + 1) % capacity_;
    return true;
}
