/*
 * Turns the host setting into a strict https base address, appends page paths to it, and downloads
 * bytes with a blocking call that still runs an event loop. Because a rejected setting comes out
 * empty, callers test the address for emptiness and skip the request.
 */
#include "services/maker_host.h"

#include "app/settings_store.h"
#include "platform/http_client.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

namespace {
constexpr int kStopPollMs = 20;
}  // namespace

QString MakerHostBase(const QString& setting)
{
    const QUrl url(setting.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return {};
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) return {};
    if (!url.path().isEmpty() && url.path() != QLatin1String("/")) return {};
    // The base ends without a slash, so a path such as "/up/plra.html" can be appended as it is.
    return url.adjusted(QUrl::StripTrailingSlash | QUrl::RemovePath).toString();
}

QString MakerPageAddress(const QString& path)
{
    const QString base = MakerHostBase(ReadSetting(QStringLiteral("更新主机")));
    return base.isEmpty() ? QString() : base + path;
}

QByteArray FetchWebBytes(const QString& address, qint64 maxBytes, std::stop_token stop)
{
    HttpOptions options;
    options.maxBytes = maxBytes;
    const std::unique_ptr<HttpTransfer> transfer = StartHttpGet(QUrl(address), options);
    if (!transfer) return {};
    QEventLoop loop;
    QObject::connect(transfer.get(), &HttpTransfer::finished, &loop, &QEventLoop::quit);
    // A stop request ends the transfer at once rather than at its time-out.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!stop.stop_requested()) return;
        transfer->Abort();
        loop.quit();
    });
    poll.start(kStopPollMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // An empty body from a successful transfer looks the same to the caller as a failure.
    return transfer->Succeeded() ? transfer->Body() : QByteArray();
}
