#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace {
constexpr mode_t kPrivateDirMode = 0700;

// A static inside a function is built on first use, so callers do not depend on the order in which
// globals are initialised.
QString& OverrideDir()
{
    static QString dir;
    return dir;
}

QString& OverrideTempDir()
{
    static QString dir;
    return dir;
}

QString& OverrideTempBase()
{
    static QString dir;
    return dir;
}

QString TempBase()
{
    if (!OverrideTempBase().isEmpty()) return OverrideTempBase();
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

// lstat, not stat: a link to a directory is no directory here, whoever made it.
bool IsPrivateDir(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == kPrivateDirMode;
}

// The folder of a random name that stands in when the usual one is not ours; it goes at exit.
struct RunFolder {
    QString base;
    QString path;
    ~RunFolder() { Remove(); }
    void Remove()
    {
        if (!path.isEmpty()) QDir(path).removeRecursively();
        path.clear();
    }
};

std::mutex g_tempMutex;

QString RunFolderUnder(const QString& base)
{
    static RunFolder folder;
    if (folder.base == base && IsPrivateDir(folder.path)) return folder.path;
    folder.Remove();
    QByteArray name = QFile::encodeName(base + QStringLiteral("/pelora-XXXXXX"));
    if (!::mkdtemp(name.data())) return {};  // mkdtemp makes it with mode 0700
    folder.base = base;
    folder.path = QFile::decodeName(name);
    return folder.path;
}
}  // namespace

QString ProgramDir()
{
    if (!OverrideDir().isEmpty()) return OverrideDir();
    // Portable use keeps everything beside the executable; an installed, read-only copy keeps
    // its files in the user's data folder instead.
    static const QString dir = [] {
        // Needs the application object to exist, and the answer is kept, so the first call must
        // come after its construction.
        const QString exeDir = QCoreApplication::applicationDirPath();
        if (QFileInfo(exeDir).isWritable()) return exeDir;
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(data);
        return data;
    }();
    return dir;
}

QString ProgramFile(const QString& name)
{
    return ProgramDir() + QLatin1Char('/') + name;
}

QString PrivateTempDir()
{
    if (!OverrideTempDir().isEmpty()) return OverrideTempDir();
    const std::lock_guard lock(g_tempMutex);
    const QString base = TempBase();
    const QString usual = base + QStringLiteral("/pelora");
    // Whatever already has the name (another user's folder, a link) is left alone and checked.
    ::mkdir(QFile::encodeName(usual).constData(), kPrivateDirMode);
    if (IsPrivateDir(usual)) return usual;
    return RunFolderUnder(base);
}

bool WriteFileWithoutFollowing(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty()) return false;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

void SetProgramDirForTests(const QString& dir)
{
    OverrideDir() = dir;
}

void SetPrivateTempDirForTests(const QString& dir)
{
    OverrideTempDir() = dir;
}

void SetPrivateTempBaseForTests(const QString& base)
{
    OverrideTempBase() = base;
}
