/*
 * Checks on a started window that WriteLogLine reaches ts.log only while 调试 is ticked. Every
 * trigger flips that tick, so a test switches logging on and off within one session. The file is
 * read back as raw bytes, which lets the tests check its GBK encoding and line ends too.
 */
#include "started_window.h"

#include "app/debug_log.h"

#include <QDir>
#include <QRegularExpression>

class DebugLogTest : public StartedWindowTest {
protected:
    void SetUp() override
    {
        StartedWindowTest::SetUp();
        WriteSettings(NotFirstRun());
        Start();
    }
    QString LogPath() const { return File(QStringLiteral("ts.log")); }
};

TEST_F(DebugLogTest, WritesOnlyWhileTicked)
{
    WriteLogLine(QStringLiteral("   before"));
    EXPECT_FALSE(QFileInfo::exists(LogPath()));

    MainUi().调试->trigger();
    ASSERT_TRUE(MainUi().调试->isChecked());
    WriteLogLine(QStringLiteral("   操作按键 【 0 】"));
    const QString line = FromGbk(ReadFileBytes(LogPath()));
    // The pattern spans the whole file, so a second line would fail it. The spaces behind the time
    // belong to the message; WriteLogLine adds none.
    const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d   操作按键 【 0 】\r\n$"));
    EXPECT_TRUE(form.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(ReadFileBytes(LogPath()).contains(ToGbk(QStringLiteral("操作按键"))));

    MainUi().调试->trigger();
    WriteLogLine(QStringLiteral("   while off"));
    EXPECT_FALSE(ReadFileBytes(LogPath()).contains("while off"));
}

TEST_F(DebugLogTest, AppendsAfterEarlierSessionsAndReusesTheHandle)
{
    ASSERT_TRUE(WriteFileBytes(LogPath(), "old session line\r\n"));
    MainUi().调试->trigger();
    WriteLogLine(QStringLiteral("   one"));
    // Off and on again: the second tick must append behind "one", not empty the file.
    MainUi().调试->trigger();
    MainUi().调试->trigger();
    WriteLogLine(QStringLiteral("   two"));
    const QList<QByteArray> lines = ReadFileBytes(LogPath()).split('\n');
    ASSERT_EQ(lines.size(), 4);  // three lines and the empty tail
    EXPECT_EQ(lines[0], QByteArray("old session line\r"));
    EXPECT_TRUE(lines[1].endsWith("   one\r"));
    EXPECT_TRUE(lines[2].endsWith("   two\r"));
    EXPECT_TRUE(lines[3].isEmpty());
}

TEST_F(DebugLogTest, AnUnopenableLogIsSilent)
{
    ASSERT_TRUE(QDir().mkpath(LogPath()));  // a folder where the file should be
    MainUi().调试->trigger();
    EXPECT_TRUE(MainUi().调试->isChecked());
    // The tick stays on although no file was opened, so the next write meets a zero handle and
    // must do nothing.
    EXPECT_EQ(LogFile, 0);
    WriteLogLine(QStringLiteral("   nothing"));
    EXPECT_TRUE(RecordedDialogs().empty());
    EXPECT_TRUE(QFileInfo(LogPath()).isDir());
}
