/*
 * Checks that the ini functions keep a file's encoding, byte order mark and line ends when they
 * change it. The parameterised test builds the same list of lines in several text forms, applies
 * each edit both to the file and to the list, and compares the file with the list encoded anew. A
 * second test uses a file with mixed line ends and spells out the expected bytes.
 */
#include "platform/gbk.h"
#include "platform/ini_store.h"
#include "test_support.h"

#include <QStringEncoder>

namespace {

// A boot.ini as an editor or another program saved it: its text form, mark and line end.
struct TextFormCase {
    const char* name;
    const char* form;  // GBK, or an encoding QStringEncoder knows
    QByteArray bom;
    QString lineEnd;
};

// gtest finds this by argument type and prints the case name in failures instead of the raw bytes
// of the struct.
void PrintTo(const TextFormCase& c, std::ostream* os)
{
    *os << c.name;
}

QByteArray Encoded(const TextFormCase& c, const QString& text)
{
    // The QByteArray makes this a comparison of text; two char pointers would be compared by
    // address.
    if (QByteArray(c.form) == "GBK") return ToGbk(text);
    // The encoder writes no byte order mark by default, so FileOf can put the case's mark once at
    // the start.
    QStringEncoder encode(c.form);
    return encode(text);
}

// The lines in the case's form, each followed by its line end.
QByteArray FileOf(const TextFormCase& c, const QStringList& lines)
{
    QByteArray bytes = c.bom;
    for (const QString& line : lines) bytes += Encoded(c, line + c.lineEnd);
    return bytes;
}

const QString kSettings = QStringLiteral("设置");

class IniTextFormTest : public ProgramDirTest, public ::testing::WithParamInterface<TextFormCase> {};

TEST_P(IniTextFormTest, SettingsAreReadAndWrittenBackInTheFilesOwnFormAndLineEnds)
{
    const TextFormCase& c = GetParam();
    const QString path = File("boot.ini");
    QStringList lines = {QStringLiteral("; 备注"),       QStringLiteral("[设置]"),
                         QStringLiteral("分辨率=300"),   QStringLiteral("保存目录 = /srv/扫描"),
                         QString(),                      QStringLiteral("[其他]"),
                         QStringLiteral("Key=v")};
    ASSERT_TRUE(WriteFileBytes(path, FileOf(c, lines)));
    EXPECT_EQ(ReadIniValue(path, kSettings, QStringLiteral("分辨率")), QStringLiteral("300"));
    EXPECT_EQ(ReadIniValue(path, kSettings, QStringLiteral("保存目录")), QStringLiteral("/srv/扫描"));
    // The file has Key, the lookup asks for KEY: key names match without regard to case.
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("其他"), QStringLiteral("KEY")), QStringLiteral("v"));

    // Text GBK cannot hold is refused in every form; the file stays as it was.
    EXPECT_FALSE(WriteIniValue(path, kSettings, QStringLiteral("保存目录"), QStringLiteral("/图片\U0001F600")));
    // A refused write must leave every byte alone, not just the old value.
    EXPECT_EQ(ReadFileBytes(path), FileOf(c, lines));

    ASSERT_TRUE(WriteIniValue(path, kSettings, QStringLiteral("分辨率"), QStringLiteral("600")));
    ASSERT_TRUE(WriteIniValue(path, kSettings, QStringLiteral("色彩模式"), QStringLiteral("1")));
    ASSERT_TRUE(WriteIniValue(path, QStringLiteral("新"), QStringLiteral("键"), QStringLiteral("值")));
    // The list follows the three writes: a known key changes in place, a new key goes after the
    // section's last key and before its blank line, and a new section comes at the end after a
    // blank line of its own.
    lines[2] = QStringLiteral("分辨率=600");
    lines.insert(4, QStringLiteral("色彩模式=1"));
    lines << QString() << QStringLiteral("[新]") << QStringLiteral("键=值");
    EXPECT_EQ(ReadFileBytes(path), FileOf(c, lines));
    EXPECT_EQ(ReadIniValue(path, kSettings, QStringLiteral("分辨率")), QStringLiteral("600"));
    EXPECT_EQ(ReadIniValue(path, kSettings, QStringLiteral("保存目录")), QStringLiteral("/srv/扫描"));
    EXPECT_EQ(ReadIniValue(path, kSettings, QStringLiteral("色彩模式")), QStringLiteral("1"));
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("其他"), QStringLiteral("key")), QStringLiteral("v"));
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("新"), QStringLiteral("键")), QStringLiteral("值"));
    // The section header must have been recognised in the file's own encoding; otherwise a write
    // could have added a second one.
    EXPECT_EQ(ReadFileBytes(path).count(Encoded(c, QStringLiteral("[设置]"))), 1);

    ASSERT_TRUE(RemoveIniSection(path, QStringLiteral("其他")));
    // After the edits, index 6 is [其他], 7 its key and 8 the blank line before [新].
    lines.remove(6, 3);  // the section ends at the next one, its blank line with it
    EXPECT_EQ(ReadFileBytes(path), FileOf(c, lines));
}

INSTANTIATE_TEST_SUITE_P(
    BootIni, IniTextFormTest,
    ::testing::Values(TextFormCase{"GbkCrLf", "GBK", {}, QStringLiteral("\r\n")},
                      TextFormCase{"GbkLfOnly", "GBK", {}, QStringLiteral("\n")},
                      TextFormCase{"GbkCrOnly", "GBK", {}, QStringLiteral("\r")},
                      TextFormCase{"Utf8WithBom", "UTF-8", "\xEF\xBB\xBF", QStringLiteral("\r\n")},
                      TextFormCase{"Utf8WithBomLfOnly", "UTF-8", "\xEF\xBB\xBF", QStringLiteral("\n")},
                      TextFormCase{"Utf16LeWithBom", "UTF-16LE", "\xFF\xFE", QStringLiteral("\r\n")}),
    [](const ::testing::TestParamInfo<TextFormCase>& info) { return std::string(info.param.name); });

using IniLineEndTest = ProgramDirTest;

}  // namespace

TEST_F(IniLineEndTest, AddedLinesTakeTheFilesFirstLineEndAndTheRestKeepTheirOwn)
{
    const QString path = File("boot.ini");
    // Another program's file: LF first, CR LF later, and no end after the last line.
    ASSERT_TRUE(WriteFileBytes(path, "[a]\nx=1\r\ny=2"));
    ASSERT_TRUE(WriteIniValue(path, "a", "z", "3"));
    // The first line end is LF, so the new line ends in LF. The last line had no end and gets one
    // first, or z=3 would be joined to y=2.
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[a]\nx=1\r\ny=2\nz=3\n"));
    ASSERT_TRUE(WriteIniValue(path, "a", "x", "4"));
    // The changed line keeps its own CR LF even though the file's first line end is LF.
    EXPECT_EQ(ReadFileBytes(path), QByteArray("[a]\nx=4\r\ny=2\nz=3\n"));
}
