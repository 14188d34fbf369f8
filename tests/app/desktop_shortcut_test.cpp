/*
 * Creates launchers in a test desktop folder and reads them back, checking the Exec quoting, the
 * file mode and the refusals.
 */
#include "app/desktop_shortcut.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using DesktopShortcutTest = ProgramDirTest;

TEST_F(DesktopShortcutTest, LauncherQuotesTheExecutable)
{
    // Escaping happens twice: a backslash goes before a quote, dollar, backtick or backslash
    // inside the quoted argument, then the entry's string rules double every backslash. So $
    // becomes \\$ and one backslash becomes four. A percent sign is doubled because a single one
    // starts a field code.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/opt/pelora/pelora"), QStringLiteral("Exec=\"/opt/pelora/pelora\"")},
        {QStringLiteral("/home/u/扫描 工具/pelora"), QStringLiteral("Exec=\"/home/u/扫描 工具/pelora\"")},
        {QStringLiteral("/a \"b\"/$x`y`/100%/c\\d/pelora"),
         QStringLiteral("Exec=\"/a \\\\\"b\\\\\"/\\\\$x\\\\`y\\\\`/100%%/c\\\\\\\\d/pelora\"")},
    };
    for (const auto& [target, exec] : cases) {
        SCOPED_TRACE(target.toStdString());
        // All cases share one path, so each call must replace the launcher before it.
        ASSERT_TRUE(CreateDesktopShortcut(target, QStringLiteral("NorvanePC")));
        EXPECT_EQ(DesktopShortcutPath(), File(QStringLiteral("desktop/Pelora.desktop")));
        const QStringList lines = QString::fromUtf8(ReadFileBytes(DesktopShortcutPath())).split(QLatin1Char('\n'));
        EXPECT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
        EXPECT_TRUE(lines.contains(QStringLiteral("Type=Application")));
        EXPECT_TRUE(lines.contains(QStringLiteral("Comment=NorvanePC")));
        EXPECT_TRUE(lines.contains(exec)) << lines.join(QLatin1Char('|')).toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(DesktopShortcutPath()).constData(), &info), 0);
        // The mask keeps the set-id and sticky bits, so those must be clear too.
        EXPECT_EQ(info.st_mode & 07777, 0755u);
    }
}

TEST_F(DesktopShortcutTest, RefusesWhatCannotBeWritten)
{
    // A line break would end the Exec line and begin a new group.
    EXPECT_FALSE(CreateDesktopShortcut(QStringLiteral("/opt/pelora\n[Evil]"), QStringLiteral("NorvanePC")));
    EXPECT_FALSE(QFileInfo::exists(DesktopShortcutPath()));
    SetDesktopDirForTests(File(QStringLiteral("no desktop")));
    EXPECT_FALSE(CreateDesktopShortcut(QStringLiteral("/opt/pelora/pelora"), QStringLiteral("NorvanePC")));
}
