#include "app/settings_store.h"

#include "app/settings_keys.h"
#include "platform/dialogs.h"
#include "platform/ini_store.h"
#include "platform/paths.h"

#include <optional>

namespace {
const QString kSection = QStringLiteral("设置");
const QString kBuiltInShareKey = QStringLiteral("pl4v0s");
// A file that refuses writes is reported once a run, not at every change of a control.
bool writeFailureReported = false;
// The derived share key; nothing until sharing first needs it.
std::optional<ShareCipherKey> keptShareKey;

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
    if (!IniCanHold(key) || !IniCanHold(value)) return false;
    if (key == SettingKey::ShareKey) ForgetShareKey();
    if (WriteIniValue(SettingsFile(), kSection, key, value)) return true;
    if (!writeFailureReported) {
        writeFailureReported = true;
        ShowMessage(QStringLiteral("设置无法保存到boot.ini"), MbError);
    }
    return false;
}

bool SettingCanBeStored(const QString& value)
{
    return IniCanHold(value);
}

void ResetSettingsWriteReportForTests()
{
    writeFailureReported = false;
}

bool SettingIsOn(const QString& key)
{
    // Only the exact text "1" is on; a missing key counts as off.
    return ReadSetting(key) == QLatin1String("1");
}

QString ShareKeyText()
{
    const QString stored = ReadSetting(SettingKey::ShareKey);
    return stored.isEmpty() ? kBuiltInShareKey : stored;
}

const ShareCipherKey& ShareKey()
{
    if (!keptShareKey || !keptShareKey->Usable()) keptShareKey = DeriveShareCipherKey(ShareKeyText());
    return *keptShareKey;
}

void ForgetShareKey()
{
    // The key wipes itself as it goes.
    keptShareKey.reset();
}
