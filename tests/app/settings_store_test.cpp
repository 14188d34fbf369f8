/*
 * Checks how text stored in the settings becomes a number, a share key or a switch; the fixture
 * tests write a value first and read it back through the accessor.
 */
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "test_support.h"

using SettingsStoreTest = ProgramDirTest;

TEST(LeadingIntTest, ParsesLeadingDigits)
{
    // Blanks and a sign may come first and parsing stops at the first non-digit, so 0x10 gives 0;
    // numbers too long clamp to the int limits.
    const std::pair<const char*, int> cases[] = {
        {"300", 300},       {"300dpi", 300}, {"", 0},          {"abc", 0},
        {"  42", 42},       {"-7x", -7},     {"+5", 5},        {"12.9", 12},
        {"99999999999", 2147483647},         {"-99999999999", -2147483647 - 1},
        {"0x10", 0},        {"1e3", 1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(LeadingInt(QString::fromUtf8(text)), value) << text;
}

TEST_F(SettingsStoreTest, ShareKeyIsASettingWithABuiltInDefault)
{
    const QString builtIn = ShareKey();
    EXPECT_EQ(builtIn.size(), 6);
    ASSERT_TRUE(WriteSetting(SettingKey::ShareKey, QStringLiteral("k9k9k9")));
    EXPECT_EQ(ShareKey(), QStringLiteral("k9k9k9"));
    // Empty text counts as no key, so the default returns.
    ASSERT_TRUE(WriteSetting(SettingKey::ShareKey, QString()));
    EXPECT_EQ(ShareKey(), builtIn);
}

TEST_F(SettingsStoreTest, SwitchesAreOnOnlyAsOne)
{
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"", false}, {"yes", false}, {" 1", true}};
    for (const auto& [value, on] : cases) {
        ASSERT_TRUE(WriteSetting(SettingKey::Share, QString::fromUtf8(value)));
        EXPECT_EQ(SettingIsOn(SettingKey::Share), on) << value;
    }
}
