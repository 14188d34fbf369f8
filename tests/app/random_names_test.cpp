/*
 * Checks the mapping from 1 to 26 onto capital letters and the maker of six-character random
 * names. Shape, repeatability and even spread are tested with given seeds, so a failure can be
 * repeated; the unseeded call is checked for its shape only.
 */
#include "app/random_names.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

namespace {

TEST(LetterForIndex, MapsOneToTwentySixOntoTheCapitalLetters)
{
    EXPECT_EQ(LetterForIndex(1), QStringLiteral("A"));
    EXPECT_EQ(LetterForIndex(2), QStringLiteral("B"));
    EXPECT_EQ(LetterForIndex(26), QStringLiteral("Z"));
    QString all;
    for (int n = 1; n <= 26; ++n) all += LetterForIndex(n);
    EXPECT_EQ(all, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
}

TEST(LetterForIndex, GivesNothingOutsideTheAlphabet)
{
    // Besides the neighbours 0 and 27, the two int limits would expose arithmetic that overflows
    // before the range is checked.
    for (int n : {0, 27, -1, -26, 100, INT_MIN, INT_MAX}) EXPECT_TRUE(LetterForIndex(n).isEmpty()) << n;
}

TEST(MakeRandomName, IsAlwaysSixDigitsOrCapitals)
{
    const QRegularExpression shape(QStringLiteral("^[0-9A-Z]{6}$"));
    for (std::uint64_t seed = 0; seed < 2000; ++seed) {
        const QString name = MakeRandomNameFromSeed(seed * 7919);
        ASSERT_TRUE(shape.match(name).hasMatch()) << name.toStdString();
    }
    EXPECT_TRUE(shape.match(MakeRandomName()).hasMatch());
}

TEST(MakeRandomName, SameSeedGivesTheSameNameAndOthersDiffer)
{
    EXPECT_EQ(MakeRandomNameFromSeed(1766760000123), MakeRandomNameFromSeed(1766760000123));
    // Seeds just one apart must already give different names.
    EXPECT_NE(MakeRandomNameFromSeed(1766760000123), MakeRandomNameFromSeed(1766760000124));
}

// Every one of the 36 characters turns up, each about 1/36 of the time: a digit is not favoured
// (10/36 in all) and both ends of the range are reached.
TEST(MakeRandomName, DrawsEveryCharacterAboutEquallyOften)
{
    std::map<QChar, int> counts;
    const int names = 6000;
    for (int i = 0; i < names; ++i)
        for (QChar c : MakeRandomNameFromSeed(std::uint64_t(i) * 104729 + 17)) ++counts[c];
    // A character that was never drawn has no entry, so the loop below could not notice it.
    ASSERT_EQ(counts.size(), 36u);
    // 6000 names of 6 characters over 36 symbols give 1000 each, so counts between 800 and 1200
    // pass.
    const double expected = names * 6 / 36.0;  // 1000
    for (const auto& [c, n] : counts) {
        EXPECT_GT(n, expected * 0.8) << QString(c).toStdString();
        EXPECT_LT(n, expected * 1.2) << QString(c).toStdString();
    }
}

}  // namespace
