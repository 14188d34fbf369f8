/*
 * Checks how setting texts become numbers, switches and the share key. The fixture-based tests
 * write settings and read them back through the store, while the LeadingInt test needs no stored
 * setting.
 */
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "platform/ini_store.h"
#include "test_support.h"

using SettingsStoreTest = ProgramDirTest;

TEST(LeadingIntTest, ParsesLeadingDigits)
{
    // Values beyond int stop at its limits, and reading ends at the first character that does not
    // fit, so "0x10" gives 0. The lowest int is written as a subtraction because 2147483648 is no
    // int literal.
    const std::pair<const char*, int> cases[] = {
        {"300", 300},       {"300dpi", 300}, {"", 0},          {"abc", 0},
        {"  42", 42},       {"-7x", -7},     {"+5", 5},        {"12.9", 12},
        {"99999999999", 2147483647},         {"-99999999999", -2147483647 - 1},
        {"0x10", 0},        {"1e3", 1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(LeadingInt(QString::fromUtf8(text)), value) << text;
}

TEST_F(SettingsStoreTest, ShareKeyIsDerivedFromTheSettingOrTheBuiltInTextAndRenewedWhenTheSettingIsWritten)
{
    EXPECT_EQ(ShareKeyText(), QStringLiteral("pl4v0s"));
    // Reading the key before the write matters: the later read then shows that WriteSetting
    // replaces a key already in use.
    const ShareCipherKey builtIn = ShareKey();
    ASSERT_TRUE(builtIn.Usable());
    EXPECT_EQ(builtIn, DeriveShareCipherKey(QStringLiteral("pl4v0s")));

    ASSERT_TRUE(WriteSetting(SettingKey::ShareKey, QStringLiteral("k9k9k9")));
    EXPECT_EQ(ShareKeyText(), QStringLiteral("k9k9k9"));
    const ShareCipherKey written = ShareKey();
    EXPECT_EQ(written, DeriveShareCipherKey(QStringLiteral("k9k9k9")));

    // The key is not read again for every datagram: an edit behind the program's back counts
    // from the next start.
    ASSERT_TRUE(WriteIniValue(File(QStringLiteral("boot.ini")), QStringLiteral("设置"), SettingKey::ShareKey,
                              QStringLiteral("other1")));
    EXPECT_EQ(ShareKey(), written);

    // Writing an empty setting brings back the built-in key.
    ASSERT_TRUE(WriteSetting(SettingKey::ShareKey, QString()));
    EXPECT_EQ(ShareKey(), builtIn);
}

TEST_F(SettingsStoreTest, SwitchesAreOnOnlyAsOne)
{
    // A leading space does not switch a setting off, but a word such as "yes" does not switch it
    // on.
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"", false}, {"yes", false}, {" 1", true}};
    for (const auto& [value, on] : cases) {
        ASSERT_TRUE(WriteSetting(SettingKey::Share, QString::fromUtf8(value)));
        EXPECT_EQ(SettingIsOn(SettingKey::Share), on) << value;
    }
}
