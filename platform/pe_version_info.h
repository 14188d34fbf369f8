#pragma once
// Reads the string table of the version information resource of a Windows program file (PE,
// 32 or 64 bit). Every offset and size is checked against the file; anything inconsistent
// gives no information rather than a guess.
#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The texts of the first string table ("CompanyName", "ProductName", ...); nullopt when the
// bytes are no PE file, have no version resource, or are inconsistent anywhere on the way.
std::optional<QMap<QString, QString>> ReadPeVersionStrings(const QByteArray& file);

// The same for a file on disk; nullopt when it cannot be read.
std::optional<QMap<QString, QString>> ReadPeVersionStringsOfFile(const QString& path);
