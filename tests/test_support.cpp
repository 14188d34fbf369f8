/*
 * Gives tests a private copy of the program's surroundings by pointing its directories, dialogs,
 * machine address and datagrams at test hooks. RunTestsHeadless creates the application and
 * registers the environment, whose SetUp gtest runs ahead of the tests; ProgramDirTest then
 * installs the hooks before each test and takes them away after it. Sent datagrams collect in one
 * process-wide list that is emptied at every fixture set-up. The remaining helpers handle files,
 * read-only folders and real-time event processing.
 */
#include "test_support.h"

#include "app/desktop_shortcut.h"
#include "app/globals.h"
#include "app/settings_store.h"
#include "picture/image_object.h"
#include "platform/datagram_socket.h"
#include "platform/gbk.h"
#include "platform/local_addresses.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

void PeloraTestEnvironment::SetUp()
{
    SetWaitStepScale(0.001);
    // The test binary does not sit beside the image library.
    SetImageLibraryPathForTests(QStringLiteral(PELORA_VEXAIMG_PATH));
}

void ProgramDirTest::SetUp()
{
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    SetProgramDirForTests(dir_->path());
    QDir().mkpath(dir_->path() + QStringLiteral("/temp"));
    SetPrivateTempDirForTests(dir_->path() + QStringLiteral("/temp"));
    // Start-up offers a desktop launcher: keep it out of the real desktop.
    QDir().mkpath(dir_->path() + QStringLiteral("/desktop"));
    SetDesktopDirForTests(dir_->path() + QStringLiteral("/desktop"));
    // Read during set-up, so a fixture that wants a first run has to clear the flag before calling
    // this method, for instance in its constructor.
    if (notFirstRun_)
        ASSERT_TRUE(WriteFileBytes(File(QStringLiteral("boot.ini")),
                                   ToGbk(QStringLiteral("[设置]\r\n快捷方式=0\r\n提示信息1=1\r\n"))));
    ResetSettingsWriteReportForTests();
    ClearRecordedDialogs();
    SetMachineAddressesForTests(QStringList{kTestMachineAddress});
    RecordSentDatagrams();
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{}; });
    // Every test starts from the program-wide state the entry routine sets up.
    InitGlobals();
}

void ProgramDirTest::TearDown()
{
    // Globals are released first, while the hooks and the program directory still exist; the
    // directory itself is deleted last.
    ReleaseGlobals();
    SetDialogResponder(nullptr);
    SetModalDialogResponderForTests(nullptr);
    SetDatagramRecorderForTests(nullptr);
    SetMachineAddressesForTests(std::nullopt);
    SetProgramDirForTests(QString());
    SetPrivateTempDirForTests(QString());
    SetDesktopDirForTests(QString());
    dir_.reset();
}

std::vector<SentDatagram>& SentDatagrams()
{
    static std::vector<SentDatagram> sent;
    return sent;
}

// Clears the list as well as installing the recorder, so calling it in mid-test drops what was
// recorded before.
void RecordSentDatagrams()
{
    SentDatagrams().clear();
    SetDatagramRecorderForTests([](const QByteArray& bytes, const QString& address, int port) {
        SentDatagrams().push_back({bytes, address, port});
    });
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write counts as failure. The folder must exist already, since QFile does not create
    // it.
    return f.write(bytes) == bytes.size();
}

ReadOnlyMount::ReadOnlyMount(const QString& folder, Content content) : path_(QFile::encodeName(folder))
{
    // Reads errno, so it has to run straight after the failed mount, before another system call
    // can change it.
    const auto refused = [this](const char* step) {
        why_ = QStringLiteral("%1 refused: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
    };
    if (content == Empty) {
        if (::mount("pelora-test", path_.constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") != 0)
            refused("read-only tmpfs mount");
        else
            mounted_ = true;
        return;
    }
    // Linux ignores the read-only flag on a first bind mount, so the folder is bound writable here
    // and made read-only by the remount that follows.
    if (::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) != 0) {
        refused("bind mount");
        return;
    }
    mounted_ = true;
    if (::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        refused("read-only remount");
        ::umount2(path_.constData(), MNT_DETACH);
        // The bind mount was undone just above; clearing the flag keeps the destructor from
        // unmounting a second time.
        mounted_ = false;
    }
}

ReadOnlyMount::~ReadOnlyMount()
{
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
}

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    // done() is asked before the deadline, so a condition that already holds succeeds even with ms
    // at 0.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// Scanner backends are loaded and unloaded by SANE itself; what they keep is not ours to report.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

int RunTestsHeadless(int argc, char** argv, ::testing::Environment* extra)
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A value already in the environment wins, so a run can bring its own SANE configuration.
    if (qEnvironmentVariableIsEmpty("SANE_CONFIG_DIR")) qputenv("SANE_CONFIG_DIR", PELORA_SOURCE_DIR "/data/sane");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PeloraTestEnvironment);
    // gtest sets environments up in the order they were added and tears them down in reverse, so
    // the extra one can rely on the Pelora set-up.
    if (extra) ::testing::AddGlobalTestEnvironment(extra);
    return RUN_ALL_TESTS();
}
