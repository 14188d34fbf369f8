#pragma once
// The desktop launcher "Pelora.desktop" (the freedesktop form of a desktop shortcut).
#include <QString>

// The launcher's path in the user's desktop folder.
QString DesktopShortcutPath();
// Writes the launcher for target with the given description (its Comment=), mode 0755.
// False when the desktop folder is missing or the file cannot be written.
bool CreateDesktopShortcut(const QString& target, const QString& description);

// Test seam: the desktop folder to use (empty restores the user's desktop).
void SetDesktopDirForTests(const QString& dir);
