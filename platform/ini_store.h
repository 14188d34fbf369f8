#pragma once
// An ini file with the semantics of Windows profile files: GBK on disk, or UTF-8 or UTF-16 LE
// after their byte-order mark; lines end in CR LF, LF or a lone CR. Section and key names are
// compared without regard to ASCII case, surrounding blanks ignored. A write keeps the file's
// form, mark and every other line byte for byte; added lines take the file's first line end
// (CR LF in a new file).
#include <QString>

// The value of key in section, or fallback when the file, section or key is missing or the
// file cannot be read.
QString ReadIniValue(const QString& path, const QString& section, const QString& key,
                     const QString& fallback = QString());

// Whether a name or value can be stored: no CR, LF or NUL, and a GBK form.
bool IniCanHold(const QString& text);

// Writes key=value into section, adding the section or key where missing. Refuses (returns
// false) names and values IniCanHold refuses, and reports a failed write as false. A file that
// exists but cannot be read in full is left alone: the write fails.
bool WriteIniValue(const QString& path, const QString& section, const QString& key,
                   const QString& value);

// Removes section with all its keys, keeping every other line byte for byte; true when the file
// is as asked afterwards (also when it or the section was missing).
bool RemoveIniSection(const QString& path, const QString& section);

// ---- test seam ----
// While set, reading a file that exists fails after it was opened, as a read error would.
void SetIniReadErrorForTests(bool fail);
