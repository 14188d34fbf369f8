/*
 * Works out the program directory and the private temporary folder. A directory set for tests is
 * looked at first on each call, so it takes effect even after the real program directory has been
 * found, which happens once per process.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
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
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt returns an empty path when it finds no runtime folder.
    if (base.isEmpty()) base = QDir::tempPath();
    const QString dir = base + QStringLiteral("/pelora");
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

void SetProgramDirForTests(const QString& dir)
{
    OverrideDir() = dir;
}

void SetPrivateTempDirForTests(const QString& dir)
{
    OverrideTempDir() = dir;
}
