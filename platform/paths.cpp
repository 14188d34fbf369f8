#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
QString& OverrideDir()
{
    static QString dir;
    return dir;
}
}  // namespace

QString ProgramDir()
{
    if (!OverrideDir().isEmpty()) return OverrideDir();
    return QCoreApplication::applicationDirPath();
}

QString ProgramFile(const QString& name)
{
    return ProgramDir() + QLatin1Char('/') + name;
}

QString PrivateTempDir()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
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
