/*
 * Assembles the file from the inside out: nested version blocks first, then the resource
 * directories that point at them, then the headers that describe the finished section. Sizes are
 * written only once the bytes they count exist. Positions come from the constants below, except
 * the section table, which moves with the size of the optional header.
 */
#pragma once
// Builds a small Windows program file (PE32 or PE32+) whose only content is a version resource
// with the given string table. The offsets are fixed so that tests can damage single fields.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <utility>

namespace pe_file {
// Offsets of the program file the builder makes.
constexpr int kPeHeader = 0x80;
constexpr int kCoff = kPeHeader + 4;
constexpr int kOptional = kCoff + 20;
constexpr int kRawData = 0x200;
constexpr quint32 kResourceRva = 0x1000;
// Inside the resource data: the three directory levels, the data entry, the version block.
constexpr int kTypeDir = 0x00, kNameDir = 0x18, kLanguageDir = 0x30, kDataEntry = 0x48, kVersion = 0x58;

// Overwrites in place and does not grow the array, so the two bytes at `at` must already exist.
inline void Put16(QByteArray& b, qsizetype at, quint16 v) { qToLittleEndian(v, b.data() + at); }
inline void Put32(QByteArray& b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }
inline void Pad4(QByteArray& b)
{
    while (b.size() % 4) b.append('\0');
}
inline QByteArray Utf16z(const QString& s)
{
    // The size is in UTF-16 units, hence the doubling; a text of 3 units takes 8 bytes with its
    // terminator.
    QByteArray b(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    return b.append(2, '\0');
}

// A version block: length, value length, type, key, value, children, each aligned to 4.
inline QByteArray Block(const QString& key, quint16 type, const QByteArray& value, quint16 valueLength,
                 const QList<QByteArray>& children = {})
{
    // Room for the three 16-bit header fields, filled in last because the length covers the
    // children.
    QByteArray b(6, '\0');
    b += Utf16z(key);
    Pad4(b);
    b += value;
    for (const QByteArray& c : children) {
        // Padding goes before a child, not after it, so the block's length leaves out trailing
        // padding. "Translation" takes 6 + 24 = 30 bytes, is padded to 32 and ends at 36 with its
        // value.
        Pad4(b);
        b += c;
    }
    // The field has 16 bits, so a block must stay below 64 KB.
    Put16(b, 0, quint16(b.size()));
    Put16(b, 2, valueLength);
    Put16(b, 4, type);
    return b;
}

inline QByteArray VersionResource(const QList<std::pair<QString, QString>>& strings)
{
    QList<QByteArray> entries;
    // Text values give their length in UTF-16 units with the terminator, "1.0" being 4; the binary
    // values below give bytes.
    for (const auto& [key, text] : strings) entries << Block(key, 1, Utf16z(text), quint16(text.size() + 1));
    QByteArray fixed(52, '\0');
    Put32(fixed, 0, 0xFEEF04BD);
    QByteArray translation(4, '\0');
    // Stored as 09 04 B0 04: language 0x0409, then code page 0x04B0, the same pair as the string
    // table's key.
    Put32(translation, 0, 0x04B00409);
    return Block("VS_VERSION_INFO", 0, fixed, 52,
                 {Block("StringFileInfo", 1, {}, 0, {Block("040904b0", 1, {}, 0, entries)}),
                  Block("VarFileInfo", 1, {}, 0, {Block("Translation", 0, translation, 4)})});
}

inline QByteArray BuildPe(const QList<std::pair<QString, QString>>& strings, bool pe64 = false)
{
    // Both sizes include 16 data directories of 8 bytes: 96 + 128 = 224 and 112 + 128 = 240.
    const int optionalSize = pe64 ? 240 : 224;
    const int directories = pe64 ? 112 : 96;
    const int sectionTable = kOptional + optionalSize;

    QByteArray rsrc(kVersion, '\0');
    Put16(rsrc, kTypeDir + 14, 1);
    Put32(rsrc, kTypeDir + 16, 16);
    // The high bit marks an offset to another directory; the language level leaves it clear
    // because it leads to the data entry.
    Put32(rsrc, kTypeDir + 20, 0x80000000u | kNameDir);
    Put16(rsrc, kNameDir + 14, 1);
    Put32(rsrc, kNameDir + 16, 1);
    Put32(rsrc, kNameDir + 20, 0x80000000u | kLanguageDir);
    Put16(rsrc, kLanguageDir + 14, 1);
    Put32(rsrc, kLanguageDir + 16, 0x409);
    Put32(rsrc, kLanguageDir + 20, kDataEntry);
    const QByteArray version = VersionResource(strings);
    // A data entry holds an image address, not an offset in the section: 0x1000 + 0x58 = 0x1058.
    Put32(rsrc, kDataEntry, kResourceRva + kVersion);
    Put32(rsrc, kDataEntry + 4, quint32(version.size()));
    rsrc += version;
    Pad4(rsrc);

    QByteArray b(kRawData, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, kPeHeader);
    b.replace(kPeHeader, 4, QByteArray("PE\0\0", 4));
    Put16(b, kCoff, pe64 ? 0x8664 : 0x14c);
    Put16(b, kCoff + 2, 1);
    Put16(b, kCoff + 16, quint16(optionalSize));
    Put16(b, kOptional, pe64 ? 0x20b : 0x10b);
    Put32(b, kOptional + directories - 4, 16);
    // The resource directory is the third entry, 2 * 8 = 16 bytes in.
    Put32(b, kOptional + directories + 16, kResourceRva);
    Put32(b, kOptional + directories + 20, quint32(rsrc.size()));
    b.replace(sectionTable, 5, ".rsrc");
    Put32(b, sectionTable + 8, quint32(rsrc.size()));
    Put32(b, sectionTable + 12, kResourceRva);
    Put32(b, sectionTable + 16, quint32(rsrc.size()));
    // Address 0x1000 + n lies at file offset 0x200 + n, so the version block starts at 0x258.
    Put32(b, sectionTable + 20, kRawData);
    return b + rsrc;
}

}  // namespace pe_file
