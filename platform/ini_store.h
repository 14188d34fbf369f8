#pragma once
// An ini file with the semantics of Windows profile files: GBK on disk, section and key names
// compared without regard to ASCII case, surrounding blanks ignored, every other line kept
// byte for byte when a value is written.
#include <QString>

// The value of key in section, or fallback when the file, section or key is missing.
QString ReadIniValue(const QString& path, const QString& section, const QString& key,
                     const QString& fallback = QString());

// Writes key=value into section, adding the section or key where missing. Refuses (returns
// false) names and values containing CR, LF or NUL or text that GBK cannot hold, and reports a
// failed write as false.
bool WriteIniValue(const QString& path, const QString& section, const QString& key,
                   const QString& value);

// Removes section with all its keys, keeping every other line; true when the file is as asked
// afterwards (also when it or the section was missing).
bool RemoveIniSection(const QString& path, const QString& section);
