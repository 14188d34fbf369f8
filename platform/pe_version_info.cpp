/*
 * Digs the first string table out of a program file's version resource, working on bytes in
 * memory. ReadHeaders collects the sections and finds the resource data, FindVersionData descends
 * its type, name and language levels to the version data, and ReadVersionBlock walks the nested
 * blocks there into a map; each step needs the results of the one before. They read numbers
 * through Bytes, whose failure flag stays set, so a step can read several fields and check once.
 * Offsets are held in 64 bits, so adding 32-bit fields from the file does not wrap.
 */
#include "platform/pe_version_info.h"

#include <QFile>
#include <QSet>

namespace {
constexpr quint32 kVersionResourceType = 16;
constexpr int kMaxSections = 96;
// No program file the hook deals with comes near this; a bigger one is not read at all.
constexpr qint64 kMaxFileBytes = 256 << 20;

// Reads little-endian numbers; any read outside the bytes marks the whole reading as failed.
class Bytes {
public:
    // Keeps a pointer, not a copy: the array must outlive this object and stay unchanged.
    explicit Bytes(const QByteArray& b) : data_(reinterpret_cast<const uchar*>(b.constData())), size_(b.size()) {}
    qint64 Size() const { return size_; }
    bool Ok() const { return ok_; }
    // Compares length with what is left after offset instead of adding the two, so a huge length
    // cannot overflow the check.
    bool Has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
    }
    quint16 U16(qint64 offset)
    {
        if (!Has(offset, 2)) return Fail();
        return quint16(data_[offset] | data_[offset + 1] << 8);
    }
    quint32 U32(qint64 offset)
    {
        if (!Has(offset, 4)) return Fail();
        return quint32(data_[offset]) | quint32(data_[offset + 1]) << 8 | quint32(data_[offset + 2]) << 16 |
               quint32(data_[offset + 3]) << 24;
    }
    // A failed read yields 0, which may also be a genuine value; Ok() tells them apart.
    quint32 Fail()
    {
        ok_ = false;
        return 0;
    }

private:
    const uchar* data_;
    qint64 size_;
    bool ok_ = true;
};

// The fields of a section header that turn an address in memory into an offset in the file.
struct Section {
    quint32 virtualAddress, rawSize, rawOffset;
};

// Serves a single VersionStrings call: a second one would find the root directory already in
// visited_ and return nullopt.
class PeFile {
public:
    explicit PeFile(const QByteArray& file) : b_(file) {}

    std::optional<QMap<QString, QString>> VersionStrings()
    {
        qint64 resourceOffset = 0, resourceSize = 0;
        if (!ReadHeaders(&resourceOffset, &resourceSize)) return std::nullopt;
        qint64 dataOffset = 0, dataSize = 0;
        if (!FindVersionData(resourceOffset, resourceSize, &dataOffset, &dataSize)) return std::nullopt;
        QMap<QString, QString> strings;
        if (!ReadVersionBlock(dataOffset, dataSize, &strings) || !b_.Ok()) return std::nullopt;
        return strings;
    }

private:
    bool ReadHeaders(qint64* resourceOffset, qint64* resourceSize)
    {
        if (!b_.Has(0, 0x40) || b_.U16(0) != 0x5A4D) return false;  // "MZ"
        // The four bytes at 0x3C give the offset of the PE signature. An offset outside the file
        // reads as 0 there and fails the signature test.
        const qint64 pe = b_.U32(0x3C);
        if (b_.U32(pe) != 0x00004550) return false;  // "PE\0\0"
        const qint64 coff = pe + 4;
        const int sectionCount = b_.U16(coff + 2);
        const qint64 optionalSize = b_.U16(coff + 16);
        const qint64 optional = coff + 20;
        if (!b_.Ok() || sectionCount > kMaxSections || !b_.Has(optional, optionalSize)) return false;
        const quint16 magic = b_.U16(optional);
        // The optional header's magic tells 32-bit (0x10b) from 64-bit (0x20b) files, whose data
        // directories start at 96 and 112. The number of directories stands in the four bytes
        // before them.
        const qint64 directories = magic == 0x10b ? 96 : magic == 0x20b ? 112 : -1;
        if (directories < 0) return false;
        // The resource directory is entry 2.
        if (b_.U32(optional + directories - 4) < 3 || directories + 3 * 8 > optionalSize) return false;
        // Directory entries take 8 bytes, so entry 2 starts 16 bytes in: its address, then its
        // size.
        const quint32 rva = b_.U32(optional + directories + 16);
        const quint32 size = b_.U32(optional + directories + 20);
        const qint64 table = optional + optionalSize;
        if (!b_.Has(table, qint64(sectionCount) * 40)) return false;
        for (int i = 0; i < sectionCount; ++i) {
            const qint64 s = table + qint64(i) * 40;
            const Section section{b_.U32(s + 12), b_.U32(s + 16), b_.U32(s + 20)};
            // A section reaching past the end of the file rejects the whole file, even when it is
            // not the one holding the resources.
            if (!b_.Has(section.rawOffset, section.rawSize)) return false;
            sections_.append(section);
        }
        if (!b_.Ok() || rva == 0 || size < 16) return false;
        *resourceSize = size;
        return Locate(rva, size, resourceOffset);
    }

    // The file offset of length bytes at rva; false unless they lie within one section's raw
    // data and within the file.
    bool Locate(quint32 rva, qint64 length, qint64* offset) const
    {
        for (const Section& s : sections_) {
            if (rva < s.virtualAddress) continue;
            // With virtualAddress 0x3000, rawSize 0x200 and rawOffset 0x800, rva 0x3010 lies 0x10
            // into the section and maps to file offset 0x810; length may then be at most 0x1F0.
            const qint64 into = qint64(rva) - s.virtualAddress;
            const qint64 span = s.rawSize;
            if (into > span || length > span - into) continue;
            const qint64 at = qint64(s.rawOffset) + into;
            if (!b_.Has(at, length)) return false;
            *offset = at;
            return true;
        }
        return false;
    }

    // The entry of a resource directory: by id, or the first one (id < 0). Offsets count from
    // the start of the resource data and must stay inside it.
    bool DirectoryEntry(qint64 base, qint64 size, qint64 directory, qint64 id, quint32* target)
    {
        // A directory offset met before is refused, so the levels of the search must be different
        // directories.
        if (directory < 0 || directory + 16 > size || visited_.contains(directory)) return false;
        visited_.insert(directory);
        // Entries with names and entries with ids are counted separately but stand in one run. A
        // named entry has the top bit of its first field set, so it cannot match the id searched
        // for.
        const qint64 count = qint64(b_.U16(base + directory + 12)) + b_.U16(base + directory + 14);
        if (directory + 16 + count * 8 > size) return false;
        for (qint64 i = 0; i < count; ++i) {
            const qint64 entry = base + directory + 16 + i * 8;
            const quint32 name = b_.U32(entry);
            if (id >= 0 && name != quint32(id)) continue;
            *target = b_.U32(entry + 4);
            return b_.Ok();
        }
        return false;
    }

    bool FindVersionData(qint64 base, qint64 size, qint64* dataOffset, qint64* dataSize)
    {
        constexpr quint32 kSubdirectory = 0x80000000u;
        quint32 type = 0, name = 0, language = 0;
        // A set top bit marks the target as a further directory, a clear one as a data entry. Type
        // and name must lead to directories and language to data; below the version type the first
        // entry is taken, whatever its name or language.
        if (!DirectoryEntry(base, size, 0, kVersionResourceType, &type) || !(type & kSubdirectory)) return false;
        if (!DirectoryEntry(base, size, type & ~kSubdirectory, -1, &name) || !(name & kSubdirectory)) return false;
        if (!DirectoryEntry(base, size, name & ~kSubdirectory, -1, &language) || (language & kSubdirectory))
            return false;
        if (qint64(language) + 16 > size) return false;
        // Unlike the directory offsets, the address in a data entry counts from the program's base
        // in memory, so it has to go through Locate.
        const quint32 rva = b_.U32(base + language);
        const quint32 length = b_.U32(base + language + 4);
        *dataSize = length;
        return b_.Ok() && Locate(rva, length, dataOffset);
    }

    // One node of the version data: a 6-byte header, a zero-terminated UTF-16 key, a value and
    // then child blocks. The positions are file offsets, cut off at end.
    struct Block {
        qint64 end = 0;
        QString key;
        qint64 value = 0, valueEnd = 0;  // the value's bytes, as far as the block holds them
        quint16 type = 0;
        qint64 children = 0;
    };

    // Blocks align to 4 bytes counted from the start of the version data.
    qint64 Align(qint64 offset) const { return start_ + ((offset - start_ + 3) & ~qint64(3)); }

    bool ReadBlock(qint64 at, qint64 limit, Block* block)
    {
        const qint64 length = b_.U16(at);
        // The length covers the block with its header. The minimum of 6 also ensures that Children
        // moves forward with each step.
        if (length < 6 || at + length > limit) return false;
        block->end = at + length;
        const qint64 valueLength = b_.U16(at + 2);
        block->type = b_.U16(at + 4);
        qint64 p = at + 6;
        block->key.clear();
        for (;; p += 2) {
            if (p + 2 > block->end) return false;
            const quint16 c = b_.U16(p);
            if (c == 0) break;
            block->key.append(QChar(c));
        }
        // In a block at start_ with an 11-letter key, the terminator is at 28, so p + 2 is 30 and
        // the value begins at 32. Padding may be missing at the end of a block, hence the cut at
        // end.
        block->value = qMin(Align(p + 2), block->end);
        // Text values count characters, binary ones bytes.
        const qint64 valueBytes = block->type == 1 ? valueLength * 2 : valueLength;
        block->valueEnd = qMin(block->value + valueBytes, block->end);
        block->children = qMin(Align(block->valueEnd), block->end);
        return b_.Ok();
    }

    // Reads to the terminator or the end of the block, not to valueEnd, so a wrong value length in
    // the file does not shorten the text.
    QString TextValue(const Block& block)
    {
        QString text;
        for (qint64 p = block.value; p + 2 <= block.end; p += 2) {
            const quint16 c = b_.U16(p);
            if (c == 0) break;
            text.append(QChar(c));
        }
        return text;
    }

    // Calls visit for each child block; false when one is malformed.
    template <typename Visit>
    bool Children(const Block& parent, Visit visit)
    {
        // Each child starts at the aligned end of the one before: after a child of 30 bytes at
        // start_, the next is at 32. Fewer than 6 bytes left cannot hold a header and end the walk
        // without an error.
        for (qint64 p = parent.children; p + 6 <= parent.end; p = Align(p + b_.U16(p))) {
            Block child;
            if (!ReadBlock(p, parent.end, &child) || !visit(child)) return false;
        }
        return true;
    }

    bool ReadVersionBlock(qint64 offset, qint64 size, QMap<QString, QString>* strings)
    {
        start_ = offset;
        Block root;
        if (!ReadBlock(offset, offset + size, &root) || root.key != QLatin1String("VS_VERSION_INFO")) return false;
        bool tableRead = false;
        // In these visitors true means go on, also for a block that is passed over, while false
        // abandons the whole reading. Passed-over blocks still had their header and key checked by
        // ReadBlock.
        return Children(root, [&](const Block& info) {
            if (info.key != QLatin1String("StringFileInfo")) return true;
            return Children(info, [&](const Block& table) {
                if (tableRead) return true;  // the first string table only
                tableRead = true;
                return Children(table, [&](const Block& entry) {
                    // A key that occurs twice keeps its last value.
                    strings->insert(entry.key, TextValue(entry));
                    return b_.Ok();
                });
            });
        });
    }

    Bytes b_;
    QList<Section> sections_;
    QSet<qint64> visited_;
    qint64 start_ = 0;
};
}  // namespace

std::optional<QMap<QString, QString>> ReadPeVersionStrings(const QByteArray& file)
{
    return PeFile(file).VersionStrings();
}

std::optional<QMap<QString, QString>> ReadPeVersionStringsOfFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes) return std::nullopt;
    // The limit on the read holds even if the file has grown since its size was checked.
    return ReadPeVersionStrings(f.read(kMaxFileBytes));
}
