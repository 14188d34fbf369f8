#include "app/settings_store.h"

#include "app/settings_keys.h"
#include "platform/ini_store.h"
#include "platform/paths.h"

namespace {
const QString kSection = QStringLiteral("设置");
const QString kBuiltInShareKey = QStringLiteral("pl4v0s");

QString SettingsFile()
{
    return ProgramFile(QStringLiteral("boot.ini"));
}
}  // namespace

QString ReadSetting(const QString& key)
{
    return ReadIniValue(SettingsFile(), kSection, key);
}

QString ReadSetting(const QString& key, const QString& fallback)
{
    return ReadIniValue(SettingsFile(), kSection, key, fallback);
}

bool WriteSetting(const QString& key, const QString& value)
{
    return WriteIniValue(SettingsFile(), kSection, key, value);
}

bool SettingIsOn(const QString& key)
{
    return ReadSetting(key) == QLatin1String("1");
}

QString ShareKey()
{
    const QString stored = ReadSetting(SettingKey::ShareKey);
    return stored.isEmpty() ? kBuiltInShareKey : stored;
}
