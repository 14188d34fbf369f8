/*
 * Turns a seed into a six-character name, so equal seeds give equal names.
 */
#include "app/random_names.h"

#include <QDateTime>

#include <random>

QString LetterForIndex(int n)
{
    if (n < 1 || n > 26) return QString();
    return QString(QChar(u'A' + (n - 1)));
}

QString MakeRandomNameFromSeed(std::uint64_t seed)
{
    // Folds the high half of the seed into the low half, so both affect the generator.
    std::mt19937 generator(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
    std::uniform_int_distribution<int> draw(0, 35);
    QString name;
    for (int i = 0; i < 6; ++i) {
        const int n = draw(generator);
        // Draws 0 to 9 give digits; 10 gives "A" and 35 gives "Z".
        name += n <= 9 ? QString::number(n) : LetterForIndex(n - 9);
    }
    return name;
}

QString MakeRandomName()
{
    return MakeRandomNameFromSeed(static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch()));
}
