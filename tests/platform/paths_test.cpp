// The private temporary folder: what already has its name in the shared temporary folder is
// never taken for it, and a file written there never follows a link.
#include "platform/paths.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Only has to differ from the user running the test; chown needs no account behind the number.
constexpr uid_t kOtherUser = 12345;

// A real directory of this user that only this user may enter.
bool IsPrivateFolder(const QString& path)
{
    // lstat looks at the name itself, so a link to a perfectly private folder still fails the
    // directory check.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

// One state of the usual folder name before PrivateTempDir first looks at it.
struct PlantCase {
    const char* name;
    // Plants what another user left at path; false: the test cannot run here (why says so).
    bool (*plant)(const QString& path, const QString& elsewhere, QString* why);
    // True if PrivateTempDir should use the usual name as it finds it, false if it must turn to
    // another folder.
    bool usualFolderIsTaken;
};
void PrintTo(const PlantCase& c, std::ostream* os)
{
    *os << c.name;
}

bool Nothing(const QString&, const QString&, QString*)
{
    return true;
}

bool OwnPrivateFolder(const QString& path, const QString&, QString*)
{
    // Setting the permissions afterwards gives exactly 0700, whatever the umask made of the new
    // folder.
    return QDir().mkdir(path) && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool OwnFolderOpenToAll(const QString& path, const QString&, QString*)
{
    // chmod is needed because the umask would cut the mode given at creation, 022 for instance
    // leaving 0755.
    return QDir().mkdir(path) && ::chmod(QFile::encodeName(path).constData(), 0777) == 0;
}

bool FolderOfAnotherUser(const QString& path, const QString&, QString* why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("giving a folder to another user needs root");
        // The only plant that fills why, which turns its failure into a skip; the others leave it
        // empty and so fail the test.
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    // The mode is the right one, so the owner alone makes this folder unfit.
    return ::mkdir(native.constData(), 0700) == 0 && ::chown(native.constData(), kOtherUser, kOtherUser) == 0;
}

bool LinkToAFolder(const QString& path, const QString& elsewhere, QString*)
{
    // The link leads to a folder of this user with mode 0700. Code that followed it would find
    // nothing wrong, so the link itself has to be noticed.
    return QDir().mkpath(elsewhere) && ::chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0 &&
           QFile::link(elsewhere, path);
}

bool LinkToNowhere(const QString& path, const QString& elsewhere, QString*)
{
    // elsewhere is never created here. An existence check that follows links calls the name free,
    // yet mkdir on it fails.
    return QFile::link(elsewhere, path);
}

class PrivateTempDirTest : public ProgramDirTest, public ::testing::WithParamInterface<PlantCase> {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(Base()));
        // PrivateTempDir keeps one answer for a whole run, so both settings are made anew before a
        // case first asks for it.
        SetPrivateTempDirForTests(QString());
        SetPrivateTempBaseForTests(Base());
    }
    void TearDown() override
    {
        SetPrivateTempBaseForTests(QString());
        ProgramDirTest::TearDown();
    }
    QString Base() const { return File(QStringLiteral("shared")); }
    QString Usual() const { return Base() + QStringLiteral("/pelora"); }
};

TEST_P(PrivateTempDirTest, IsARealFolderOfThisUserThatNoOneElseMayEnter)
{
    const QString elsewhere = File(QStringLiteral("elsewhere"));
    QString why;
    // Planting has to come before the first PrivateTempDir call, which settles the folder.
    if (!GetParam().plant(Usual(), elsewhere, &why)) {
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        FAIL() << "could not plant";
    }
    const QString dir = PrivateTempDir();
    EXPECT_TRUE(IsPrivateFolder(dir)) << dir.toStdString();
    if (GetParam().usualFolderIsTaken) {
        EXPECT_EQ(dir, Usual());
    } else {
        EXPECT_NE(dir, Usual());
        // The fallback stays under the same base, with the usual name and a hyphen as its prefix.
        EXPECT_TRUE(dir.startsWith(Base() + QStringLiteral("/pelora-"))) << dir.toStdString();
    }
    // One folder for the whole run.
    EXPECT_EQ(PrivateTempDir(), dir);
    ASSERT_TRUE(WriteFileWithoutFollowing(dir + QStringLiteral("/qeplra.ini"), "page"));
    EXPECT_EQ(ReadFileBytes(dir + QStringLiteral("/qeplra.ini")), QByteArray("page"));
    // This matters for LinkToAFolder, where a followed link would have put the page into
    // elsewhere.
    EXPECT_FALSE(QFile::exists(elsewhere + QStringLiteral("/qeplra.ini")));
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PrivateTempDirTest,
    ::testing::Values(PlantCase{"NothingThere", &Nothing, true}, PlantCase{"OwnPrivateFolder", &OwnPrivateFolder, true},
                      PlantCase{"OwnFolderOpenToAll", &OwnFolderOpenToAll, false},
                      PlantCase{"FolderOfAnotherUser", &FolderOfAnotherUser, false},
                      PlantCase{"LinkToAFolder", &LinkToAFolder, false},
                      PlantCase{"LinkToNowhere", &LinkToNowhere, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteFileWithoutFollowingTest, ALinkInThePlaceOfTheFileIsRefusedAndItsTargetKeepsItsBytes)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("boot.ini"));
    const QString link = dir.filePath(QStringLiteral("qeplra.ini"));
    ASSERT_TRUE(WriteFileBytes(target, "precious"));
    ASSERT_TRUE(QFile::link(target, link));
    // Refusal alone is not enough: the next check shows that the target was not emptied before the
    // link was noticed.
    EXPECT_FALSE(WriteFileWithoutFollowing(link, "page"));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("precious"));
    // A plain file is replaced whole.
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("page")), "a longer old page"));
    EXPECT_TRUE(WriteFileWithoutFollowing(dir.filePath(QStringLiteral("page")), "new"));
    // The old text is longer on purpose: without truncation the file would read "newonger old
    // page".
    EXPECT_EQ(ReadFileBytes(dir.filePath(QStringLiteral("page"))), QByteArray("new"));
    EXPECT_FALSE(WriteFileWithoutFollowing(QString(), "page"));
}

// Run by RunFolderGoesWhenTheProcessEnds in a process of its own: makes the run folder under the
// base it is given and prints its path.
TEST(PrivateTempDirExitTest, DISABLED_MakesARunFolder)
{
    const QString base = qEnvironmentVariable("PELORA_TEST_TEMP_BASE");
    // Fails at once when started by hand without the variable, instead of working in the real
    // temporary folder.
    ASSERT_FALSE(base.isEmpty());
    SetPrivateTempBaseForTests(base);
    const QString dir = PrivateTempDir();
    ASSERT_TRUE(WriteFileWithoutFollowing(dir + QStringLiteral("/qeplra.ini"), "page"));
    // The parent process searches the output for this line, so its wording must match there.
    std::printf("run folder: %s\n", QFile::encodeName(dir).constData());
}

TEST(PrivateTempDirExitTest, RunFolderGoesWhenTheProcessEnds)
{
    QTemporaryDir base;
    // A dangling link under the usual name forces the child to make a folder of the pelora- kind,
    // the one expected to go at exit.
    ASSERT_TRUE(QFile::link(base.filePath(QStringLiteral("nowhere")), base.filePath(QStringLiteral("pelora"))));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELORA_TEST_TEMP_BASE"), base.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test program again, limited to the disabled test, because the clean-up can
    // only be seen after a process has ended.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=PrivateTempDirExitTest.DISABLED_MakesARunFolder")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // A filter that matches no test also exits with 0, so the count proves that the child's test
    // ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    EXPECT_TRUE(output.contains("run folder: " + QFile::encodeName(base.path()) + "/pelora-")) << output.constData();
    // System is needed to list the dangling link. That link alone may remain: the run folder is
    // gone although it held a file.
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("pelora")});
}

}  // namespace
