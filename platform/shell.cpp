/*
 * Checks a path or address, turns it into a URL and hands it to one process-wide opener, the
 * desktop unless a replacement is set.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {
std::function<bool(const QUrl&)>& Opener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

bool Open(const QUrl& url)
{
    if (Opener()) return Opener()(url);
    return QDesktopServices::openUrl(url);
}
}  // namespace

bool OpenFileWithDefaultProgram(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) return false;
    // A relative path is resolved against the current directory first, so the URL is complete.
    return Open(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool OpenFolder(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) return false;
    return Open(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool OpenWebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // A bare host name without a scheme parses as a path, so its host is empty and it is refused
    // here.
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    return Open(url);
}

void SetUrlOpenerForTests(std::function<bool(const QUrl&)> opener)
{
    Opener() = std::move(opener);
}
