/*
 * Runs RemoveIniSection on real files and compares their raw bytes afterwards, for a repeated
 * section, for nothing to remove and for a file whose read fails.
 */
#include "platform/gbk.h"
#include "platform/ini_store.h"
#include "test_support.h"

#include <QFile>

using IniSectionRemovalTest = ProgramDirTest;

TEST_F(IniSectionRemovalTest, RemovesEverySectionOfTheNameAndKeepsTheRestByteForByte)
{
    const QString path = File("hc.ini");
    const QByteArray kept1 = "; note\r\n[a]\r\nx = 1\r\n";
    const QByteArray kept2 = "[" + ToGbk(QStringLiteral("其他")) + "]\r\ny=2\r\n";
    // A second section of the name, in other letter case, goes too.
    ASSERT_TRUE(WriteFileBytes(path, kept1 + "[Pic]\r\n1=/a.jpg\r\n\r\n" + kept2 + " [PIC] \r\n9=/z.jpg\r\n"));
    // A removed section takes its header, its keys and its trailing blank line with it, so kept1
    // and kept2 end up directly joined.
    ASSERT_TRUE(RemoveIniSection(path, QStringLiteral("pic")));
    EXPECT_EQ(ReadFileBytes(path), kept1 + kept2);
}

TEST_F(IniSectionRemovalTest, MissingFileOrSectionLeavesEverythingAlone)
{
    EXPECT_TRUE(RemoveIniSection(File("none.ini"), QStringLiteral("图片")));
    EXPECT_FALSE(QFile::exists(File("none.ini")));
    // 图片 is a key here, not a bracketed header, so it must not count as the section.
    const QByteArray before = ToGbk(QStringLiteral("[设置]\r\n图片=1\r\n"));
    ASSERT_TRUE(WriteFileBytes(File("boot.ini"), before));
    EXPECT_TRUE(RemoveIniSection(File("boot.ini"), QStringLiteral("图片")));
    EXPECT_EQ(ReadFileBytes(File("boot.ini")), before);
}

TEST_F(IniSectionRemovalTest, FileThatCannotBeReadIsNotReplaced)
{
    const QByteArray before = ToGbk(QStringLiteral("[图片]\r\n1=/a.jpg\r\n[其他]\r\nk=v\r\n"));
    ASSERT_TRUE(WriteFileBytes(File("hc.ini"), before));
    // The switch stays on until it is cleared, so it goes off before the test ends.
    SetIniReadErrorForTests(true);
    EXPECT_FALSE(RemoveIniSection(File("hc.ini"), QStringLiteral("图片")));
    SetIniReadErrorForTests(false);
    EXPECT_EQ(ReadFileBytes(File("hc.ini")), before);
}
