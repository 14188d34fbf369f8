#pragma once
// The settings store: section "设置" of boot.ini in the program directory. No cache: every read
// goes to the file and every write reaches it at once.
#include <QString>

#include "platform/number_text.h"
#include "platform/share_cipher.h"

// The stored text; empty when the file, the section or the key is missing.
QString ReadSetting(const QString& key);
// The stored text, or fallback when the key is missing.
QString ReadSetting(const QString& key, const QString& fallback);
// Writes at once; false when the value was refused (see SettingCanBeStored) or the file could
// not be written. The first failed write of a run is reported by a message box.
bool WriteSetting(const QString& key, const QString& value);
// Whether a value can be stored at all: no CR, LF or NUL, and a GBK form.
bool SettingCanBeStored(const QString& value);
// A switch is on only when stored as "1".
bool SettingIsOn(const QString& key);

// The share key text: setting "共享密钥", or the built-in key text when it is missing or empty.
QString ShareKeyText();
// The key the share messages are enciphered with, derived from ShareKeyText on first use and
// kept (the derivation is slow on purpose) until "共享密钥" is written or ForgetShareKey runs.
// A derivation that fails is tried again at the next use. Window thread.
const ShareCipherKey& ShareKey();
// Wipes the kept key; at exit.
void ForgetShareKey();

// ---- test seam ----
// The next failed write reports again, as at the start of a run.
void ResetSettingsWriteReportForTests();
