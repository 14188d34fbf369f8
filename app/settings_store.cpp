#include "app/settings_store.h"

#include "app/settings_keys.h"
#include "platform/dialogs.h"
#include "platform/ini_store.h"
#include "platform/paths.h"

#include <climits>

namespace {
const QString kSection = QStringLiteral("设置");
const QString kBuiltInShareKey = QStringLiteral("pl4v0s");
// A file that refuses writes is reported once a run, not at every change of a control.
bool writeFailureReported = false;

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
    return ReadSetting(key) == QLatin1String("1");
}

int LeadingInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

QString ShareKey()
{
    const QString stored = ReadSetting(SettingKey::ShareKey);
    return stored.isEmpty() ? kBuiltInShareKey : stored;
}
