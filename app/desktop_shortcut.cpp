/*
 * Builds a launcher entry in memory and puts it in the desktop folder as one finished file. The
 * input and folder checks come first, then quoting, then the write through QSaveFile, so a failed
 * write leaves an earlier launcher as it was. Reader and writer of the path share DesktopDir, so a
 * test folder redirects both.
 */
#include "app/desktop_shortcut.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
QString& DesktopOverride()
{
    static QString dir;
    return dir;
}

QString DesktopDir()
{
    if (!DesktopOverride().isEmpty()) return DesktopOverride();
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// One argument of Exec=: quoted, with the characters that stay special inside quotes escaped,
// then the backslashes doubled once more for the string-value level of the file format.
QString QuotedExecArgument(const QString& path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // Runs after the loop, which would otherwise escape these new backslashes again. A path a$b
    // becomes a\$b in the loop and a\\$b here; one literal backslash ends up as four. The percent
    // sign is doubled because Exec= reads a single one as the start of a field code.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A line break inside a value would end its line and make the rest a line of its own in the entry.
bool HasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}
}  // namespace

QString DesktopShortcutPath()
{
    return DesktopDir() + QStringLiteral("/Pelora.desktop");
}

bool CreateDesktopShortcut(const QString& target, const QString& description)
{
    if (target.isEmpty() || HasLineBreak(target) || HasLineBreak(description)) return false;
    if (DesktopDir().isEmpty() || !QFileInfo(DesktopDir()).isDir()) return false;

    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Version=1.0\n"
                                        "Name=Pelora\n") +
                         QStringLiteral("Comment=") + description + QLatin1Char('\n') +
                         QStringLiteral("Exec=") + QuotedExecArgument(target) +
                         QStringLiteral("\nTerminal=false\n");
    QSaveFile file(DesktopShortcutPath());
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) return false;
    // The mode goes on the committed file, so false from here still leaves the new launcher in
    // place.
    return QFile::setPermissions(DesktopShortcutPath(),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                     QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                     QFile::ExeOther);
}

void SetDesktopDirForTests(const QString& dir)
{
    DesktopOverride() = dir;
}
