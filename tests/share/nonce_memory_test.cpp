// The bounded memory of seen nonces.
#include "share/nonce_memory.h"

#include <gtest/gtest.h>

namespace {

QByteArray Datagram(char nonceByte)
{
    return QByteArray(kCipherNonceBytes, nonceByte) + QByteArray("tag and ciphertext");
}

TEST(NonceMemoryTest, EachNonceIsNewOnceAndTheOldestIsForgottenBeyondTheCapacity)
{
    NonceMemory memory(3);
    for (char c : {'a', 'b', 'c'}) EXPECT_TRUE(memory.Remember(Datagram(c))) << c;
    for (char c : {'a', 'b', 'c'}) EXPECT_FALSE(memory.Remember(Datagram(c))) << c;
    // Only the nonce counts, not what follows it.
    EXPECT_FALSE(memory.Remember(QByteArray(kCipherNonceBytes, 'a') + "other"));

    EXPECT_TRUE(memory.Remember(Datagram('d')));  // 'a' is forgotten
    EXPECT_TRUE(memory.Remember(Datagram('a')));  // now 'b' is
    EXPECT_FALSE(memory.Remember(Datagram('c')));
    EXPECT_FALSE(memory.Remember(Datagram('d')));
    EXPECT_TRUE(memory.Remember(Datagram('b')));
}

}  // namespace
