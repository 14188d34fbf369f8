#pragma once
// Opening files, folders and web pages in the desktop's default programs. Never a shell string:
// every request is one URL handed to the desktop.
#include <QString>
#include <QUrl>

#include <functional>

// Opens an existing file with its default program; false when it is no file or cannot open.
bool OpenFileWithDefaultProgram(const QString& path);
// Opens a folder in the file browser; false unless path is an existing directory.
bool OpenFolder(const QString& path);
// Opens an http or https address in the browser; false for any other scheme.
bool OpenWebAddress(const QString& address);

// Test seam: receives every URL instead of the desktop (nullptr restores the desktop).
void SetUrlOpenerForTests(std::function<bool(const QUrl&)> opener);
