#include "platform/gbk.h"
#include "platform/ini_store.h"
#include "test_support.h"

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
    expected.replace("Key=old", "key=new");
    EXPECT_EQ(ReadFileBytes(path), expected);
    // A new key goes to the end of its section, before the next section.
    ASSERT_TRUE(WriteIniValue(path, QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("9")));
    expected.replace("x = 1\r\n", "x = 1\r\nz=9\r\n");
    EXPECT_EQ(ReadFileBytes(path), expected);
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
    const QString bad[] = {QStringLiteral("a\rb"), QStringLiteral("a\nb"), QString(QChar(0)),
                           QStringLiteral("/home/u/图片\U0001F600")};  // no GBK form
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

TEST(GbkTest, RoundTripAndBytes)
{
    EXPECT_EQ(ToGbk(QStringLiteral("中")), QByteArray("\xD6\xD0"));
    EXPECT_EQ(FromGbk(QByteArray("\xC9\xA8\xC3\xE8")), QStringLiteral("扫描"));
    EXPECT_EQ(FromGbk(ToGbk(QStringLiteral("共享扫描仪 abc"))), QStringLiteral("共享扫描仪 abc"));
    EXPECT_TRUE(ToGbk(QString()).isEmpty());
}
