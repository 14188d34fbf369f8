#pragma once
// Short random names of digits and capital letters (the fallback download file).
#include <QString>

#include <cstdint>

// Six characters of "0".."9" and "A".."Z", drawn from a generator seeded from the clock on every
// call (so two calls at one clock reading give the same name).
QString MakeRandomName();
// The same from a given seed.
QString MakeRandomNameFromSeed(std::uint64_t seed);
// "A" for 1 up to "Z" for 26; "" for any other n.
QString LetterForIndex(int n);
