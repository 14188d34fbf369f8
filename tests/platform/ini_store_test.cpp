/*
 * Writes and reads INI values through real files and checks both the text that comes back and the
 * exact bytes on disk. Values pass through WriteIniValue, which stores them as GBK, and return
 * through ReadIniValue, which yields a fallback when it finds nothing. Several tests compare the
 * whole file, because a changed comment, blank line or unknown line would not show up in a read.
 * The tests at the end pin the GBK conversion itself.
 */
#include "platform/gbk.h"
#include "platform/ini_store.h"
#include "test_support.h"

#include <QFile>

using IniStoreTest = ProgramDirTest;

TEST_F(IniStoreTest, RoundTripChineseSectionKeyAndControlByte)
{
    const QString path = File("boot.ini");
    const QString value = QStringLiteral("扫描") + QChar(1) + QStringLiteral("仪");
    ASSERT_TRUE(WriteIniValue(path, QStringLiteral("设置"), QStringLiteral("默认机器"), value));
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("设置"), QStringLiteral("默认机器")), value);
    // GBK on disk, CR LF line ends.
    const QByteArray disk = ReadFileBytes(path);
    EXPECT_TRUE(disk.contains(ToGbk(QStringLiteral("[设置]\r\n"))));
    EXPECT_TRUE(disk.contains(ToGbk(QStringLiteral("默认机器=扫描")) + '\x01' + ToGbk(QStringLiteral("仪\r\n"))));
    // The UTF-8 form of the section name must be absent, which catches a file written in the wrong
    // encoding.
    EXPECT_FALSE(disk.contains(QStringLiteral("设置").toUtf8()));
}

TEST_F(IniStoreTest, KeepsOtherLinesByteForByte)
{
    const QString path = File("boot.ini");
    const QByteArray before = "; comment\r\n[a]\r\nx = 1\r\n\r\n[" + ToGbk(QStringLiteral("设置")) +
                              "]\r\nKey=old\r\nweird line\r\nother=2\r\n[b]\r\ny=3\r\n";
    ASSERT_TRUE(WriteFileBytes(path, before));
    ASSERT_TRUE(WriteIniValue(path, QStringLiteral("设置"), QStringLiteral("key"), QStringLiteral("new")));
    QByteArray expected = before;
    // The key is found without regard to ASCII case, but the rewritten line takes the caller's
    // spelling: Key=old becomes key=new in the same place.
    expected.replace("Key=old", "key=new");
    EXPECT_EQ(ReadFileBytes(path), expected);
    // A new key goes to the end of its section, before the next section.
    ASSERT_TRUE(WriteIniValue(path, QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("9")));
    // The new line goes right after the last key and ahead of the blank line that separates the
    // two sections.
    expected.replace("x = 1\r\n", "x = 1\r\nz=9\r\n");
    EXPECT_EQ(ReadFileBytes(path), expected);
    // Section and key are asked for in the other letter case, and the blanks around "=" in "x = 1"
    // do not become part of the value.
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("A"), QStringLiteral("X")), QStringLiteral("1"));
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("b"), QStringLiteral("y")), QStringLiteral("3"));
}

TEST_F(IniStoreTest, MissingFileSectionOrKeyGivesFallback)
{
    const QString path = File("boot.ini");
    EXPECT_EQ(ReadIniValue(path, "s", "k", "d"), QStringLiteral("d"));
    EXPECT_TRUE(ReadIniValue(path, "s", "k").isEmpty());
    ASSERT_TRUE(WriteIniValue(path, "s", "k", "v"));
    EXPECT_EQ(ReadIniValue(path, "s", "other", "d"), QStringLiteral("d"));
    EXPECT_EQ(ReadIniValue(path, "t", "k", "d"), QStringLiteral("d"));
}

TEST_F(IniStoreTest, RefusesLineBreaksNulAndTextWithoutGbkForm)
{
    const QString path = File("other.ini");
    // QString(QChar(0)) is a string of one NUL character, not an empty string.
    const QString bad[] = {QStringLiteral("a\rb"), QStringLiteral("a\nb"), QString(QChar(0)),
                           QStringLiteral("/home/u/图片\U0001F600")};  // no GBK form
    // Each bad text is tried as value, key and section name, twelve refused writes in all, and
    // none of them may leave bytes in the file.
    for (const QString& b : bad) {
        EXPECT_FALSE(WriteIniValue(path, "s", "k", b));
        EXPECT_FALSE(WriteIniValue(path, "s", b, "v"));
        EXPECT_FALSE(WriteIniValue(path, b, "k", "v"));
    }
    EXPECT_TRUE(ReadFileBytes(path).isEmpty());
}

TEST_F(IniStoreTest, UnwritableFolderIsAFailure)
{
    EXPECT_FALSE(WriteIniValue(File("no/such/dir/boot.ini"), "s", "k", "v"));
}

namespace {
// Reads of files that exist fail while the object lives.
struct FailingReads {
    // Tying the switch to a scope turns reads back on however the block is left, so the failure
    // cannot leak into later checks or tests.
    FailingReads() { SetIniReadErrorForTests(true); }
    ~FailingReads() { SetIniReadErrorForTests(false); }
};
}  // namespace

TEST_F(IniStoreTest, FileThatCannotBeReadIsNeverReplaced)
{
    const QString path = File("boot.ini");
    const QByteArray before = ToGbk(QStringLiteral("[设置]\r\n分辨率=300\r\n保存目录=/srv/扫描\r\n"));
    ASSERT_TRUE(WriteFileBytes(path, before));
    {
        const FailingReads fail;
        // Both a new key and an existing one are tried, since either write has to know the old
        // content and would otherwise lose the other lines.
        EXPECT_FALSE(WriteIniValue(path, QStringLiteral("设置"), QStringLiteral("色彩模式"), "1"));
        EXPECT_FALSE(WriteIniValue(path, QStringLiteral("设置"), QStringLiteral("分辨率"), "600"));
        // A failed read looks like a missing key to the caller: the fallback comes back, not the
        // stored 300.
        EXPECT_EQ(ReadIniValue(path, QStringLiteral("设置"), QStringLiteral("分辨率"), "d"), QStringLiteral("d"));
        // A file that is truly absent is still created.
        const QString fresh = File("fresh.ini");
        EXPECT_TRUE(WriteIniValue(fresh, "s", "k", "v"));
        EXPECT_EQ(ReadFileBytes(fresh), QByteArray("[s]\r\nk=v\r\n"));
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(ReadIniValue(path, QStringLiteral("设置"), QStringLiteral("分辨率")), QStringLiteral("300"));
}

TEST_F(IniStoreTest, NamesMatchAsTextWithOnlyAsciiCaseFolded)
{
    struct Case {
        const char* what;
        QString first;   // section and key written first
        QString second;  // then written again under this name
        bool same;
    };
    // Trail bytes of GBK characters can equal ASCII characters: 0x5D is "]", and 0x41 and 0x61 are
    // "A" and "a". A search or case fold over raw bytes would cut 羃 short in its header or take 癆
    // and 癮 for one name.
    const Case cases[] = {
        {"ASCII case folded", QStringLiteral("Scan"), QStringLiteral("sCAN"), true},
        {"trail byte 0x5D (羃 is C1 5D)", QStringLiteral("羃"), QStringLiteral("羃"), true},
        {"trail bytes differ in ASCII case (癆 B0 41, 癮 B0 61)", QStringLiteral("癆"), QStringLiteral("癮"), false},
        {"Greek case is not folded", QStringLiteral("Α"), QStringLiteral("α"), false},
        {"full-width case is not folded", QStringLiteral("Ａ"), QStringLiteral("ａ"), false},
        {"blanks around the name ignored", QStringLiteral("设置"), QStringLiteral(" 设置\t"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = File(QStringLiteral("names.ini"));
        // Each case starts without a file, so that the header count below covers this case alone.
        QFile::remove(path);
        ASSERT_TRUE(WriteIniValue(path, c.first, c.first, "1"));
        ASSERT_TRUE(WriteIniValue(path, c.second, c.second, "2"));
        // If the names match, the second write replaced the first value and "2" comes back; if
        // they differ, both entries exist and the first still holds "1".
        EXPECT_EQ(ReadIniValue(path, c.first, c.first), QString::fromLatin1(c.same ? "2" : "1"));
        EXPECT_EQ(ReadIniValue(path, c.second, c.second), QStringLiteral("2"));
        EXPECT_EQ(ReadFileBytes(path).count('['), c.same ? 1 : 2);
        // A key under the same section: same rule.
        ASSERT_TRUE(WriteIniValue(path, "s", c.first, "1"));
        ASSERT_TRUE(WriteIniValue(path, "s", c.second, "2"));
        EXPECT_EQ(ReadIniValue(path, "s", c.first), QString::fromLatin1(c.same ? "2" : "1"));
    }
}

TEST(GbkTest, RoundTripAndBytes)
{
    // Fixed bytes are checked in each direction, because a round trip alone would also pass if
    // both conversions were wrong in the same way.
    EXPECT_EQ(ToGbk(QStringLiteral("中")), QByteArray("\xD6\xD0"));
    EXPECT_EQ(FromGbk(QByteArray("\xC9\xA8\xC3\xE8")), QStringLiteral("扫描"));
    EXPECT_EQ(FromGbk(ToGbk(QStringLiteral("共享扫描仪 abc"))), QStringLiteral("共享扫描仪 abc"));
    EXPECT_TRUE(ToGbk(QString()).isEmpty());
}
