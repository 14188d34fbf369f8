#include "services/maker_host.h"

#include "app/settings_store.h"

#include <QUrl>

QString MakerHostBase(const QString& setting)
{
    const QUrl url(setting.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return {};
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) return {};
    if (!url.path().isEmpty() && url.path() != QLatin1String("/")) return {};
    return url.adjusted(QUrl::StripTrailingSlash | QUrl::RemovePath).toString();
}

QString MakerPageAddress(const QString& path)
{
    const QString base = MakerHostBase(ReadSetting(QStringLiteral("更新主机")));
    return base.isEmpty() ? QString() : base + path;
}

QByteArray FetchWebBytes(const QString& address, qint64 maxBytes)
{
    return {};
}
