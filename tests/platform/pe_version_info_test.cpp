/*
 * Checks that ReadPeVersionStrings returns the string table of a well-formed PE image and no value
 * at all for a damaged one. The images are built in memory by BuildPe, so no binary files are
 * needed. Each malformed case starts from the same good image and changes one spot, by cutting the
 * data short or overwriting a field at a known offset, before the parser sees it. An empty table
 * and no version information are different results, and the tests keep them apart.
 */
#include "platform/pe_version_info.h"

#include "pe_file_builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace pe_file;

// The size check in the well-formed test expects these four entries, and the last malformed case
// looks up the CompanyName block by its key.
const QList<std::pair<QString, QString>> kModuleStrings = {
    {"CompanyName", "Norvane"}, {"FileDescription", "长图合成模块"}, {"ProductName", "合成长图"}, {"FileVersion", "1.0"}};

TEST(PeVersionInfoTest, WellFormedFilesGiveTheirStringTable)
{
    // PE32 and PE32+ place their data directories at different offsets in the optional header, so
    // both layouts have to be read.
    for (bool pe64 : {false, true}) {
        SCOPED_TRACE(pe64 ? "PE32+" : "PE32");
        const auto strings = ReadPeVersionStrings(BuildPe(kModuleStrings, pe64));
        ASSERT_TRUE(strings.has_value());
        EXPECT_EQ(strings->value("CompanyName"), "Norvane");
        EXPECT_EQ(strings->value("ProductName"), "合成长图");
        EXPECT_EQ(strings->value("FileDescription"), "长图合成模块");
        EXPECT_EQ(strings->size(), 4);
    }
}

TEST(PeVersionInfoTest, AnEmptyStringTableIsStillVersionInformation)
{
    const auto strings = ReadPeVersionStrings(BuildPe({}));
    // The ASSERT stops the test before the optional is dereferenced without a value.
    ASSERT_TRUE(strings.has_value());
    EXPECT_TRUE(strings->isEmpty());
}

// The name becomes part of the test name, and damage edits the good image in place.
struct MalformedCase {
    const char* name;
    std::function<void(QByteArray&)> damage;
};

// GoogleTest finds this overload by its name and signature and uses it to show the parameter;
// otherwise it would fall back to a dump of the object's bytes.
void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedPeTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedPeTest, GivesNoInformation)
{
    QByteArray file = BuildPe(kModuleStrings);
    GetParam().damage(file);
    EXPECT_FALSE(ReadPeVersionStrings(file).has_value());
}

// The 32-bit optional header takes 224 bytes: 96 bytes of fields and 16 directories of 8 bytes
// each. The section table follows it.
constexpr int kSectionTable = kOptional + 224;
// The resource directory is the third entry, index 2, hence 2 * 8 = 16 bytes past the start of the
// directories.
constexpr int kResourceDirectory = kOptional + 96 + 16;

// A version block starts with three 16-bit words, the first being its length, and its key follows
// them. Stepping back 6 bytes from the key therefore gives the offset of the length. The key must
// be present, since a failed search returns -1, and the first match counts.
qsizetype BlockOffset(const QByteArray& file, const QString& key)
{
    return file.indexOf(Utf16z(key)) - 6;
}

// Case names must be unique and made of letters and digits, because the lambda at the end turns
// them into test names. The offsets follow the PE layout: 0x3C holds the position of the PE
// header, and a section entry keeps its raw size at +16 and its raw position at +20. A resource
// directory has a 16-byte header, so its first entry has its id at +16 and its target at +20,
// where the top bit 0x80000000 marks a subdirectory. The loop cases set that bit with a target
// already on the path, so a parser without a depth limit would never return.
INSTANTIATE_TEST_SUITE_P(
    Files, MalformedPeTest,
    ::testing::Values(
        MalformedCase{"Empty", [](QByteArray& b) { b.clear(); }},
        MalformedCase{"NoMzSignature", [](QByteArray& b) { b[0] = 'X'; }},
        MalformedCase{"TruncatedDosHeader", [](QByteArray& b) { b.truncate(0x30); }},
        MalformedCase{"PeHeaderPastTheEnd", [](QByteArray& b) { Put32(b, 0x3C, quint32(b.size() + 64)); }},
        MalformedCase{"PeHeaderOffsetHuge", [](QByteArray& b) { Put32(b, 0x3C, 0xFFFFFFF0u); }},
        MalformedCase{"NoPeSignature", [](QByteArray& b) { b[kPeHeader + 1] = 'X'; }},
        MalformedCase{"TruncatedOptionalHeader", [](QByteArray& b) { b.truncate(kOptional + 40); }},
        MalformedCase{"UnknownOptionalHeaderKind", [](QByteArray& b) { Put16(b, kOptional, 0x107); }},
        MalformedCase{"NoResourceDirectoryEntry", [](QByteArray& b) { Put32(b, kOptional + 92, 2); }},
        MalformedCase{"OptionalHeaderTooSmallForDirectories", [](QByteArray& b) { Put16(b, kCoff + 16, 100); }},
        MalformedCase{"OptionalHeaderSizeHuge", [](QByteArray& b) { Put16(b, kCoff + 16, 0xFFFF); }},
        MalformedCase{"SectionTableCutOff", [](QByteArray& b) { b.truncate(kSectionTable + 20); }},
        MalformedCase{"TooManySections", [](QByteArray& b) { Put16(b, kCoff + 2, 0xFFFF); }},
        MalformedCase{"SectionDataPastTheEnd", [](QByteArray& b) { Put32(b, kSectionTable + 20, 0x7FFFFFF0u); }},
        MalformedCase{"SectionSizeHuge", [](QByteArray& b) { Put32(b, kSectionTable + 16, 0xFFFFFFFFu); }},
        MalformedCase{"ResourceSizeHuge", [](QByteArray& b) { Put32(b, kResourceDirectory + 4, 0xFFFFFFFFu); }},
        MalformedCase{"ResourceOutsideEverySection", [](QByteArray& b) { Put32(b, kResourceDirectory, 0x9000); }},
        MalformedCase{"NoResourceAtAll", [](QByteArray& b) { Put32(b, kResourceDirectory, 0); }},
        MalformedCase{"NoVersionResource", [](QByteArray& b) { Put32(b, kRawData + kTypeDir + 16, 3); }},
        MalformedCase{"DirectoryEntriesPastTheResource", [](QByteArray& b) { Put16(b, kRawData + kTypeDir + 14, 0xFFFF); }},
        MalformedCase{"LoopBackToTheRoot",
                      [](QByteArray& b) { Put32(b, kRawData + kNameDir + 20, 0x80000000u | kTypeDir); }},
        MalformedCase{"DirectoryPointingAtItself",
                      [](QByteArray& b) { Put32(b, kRawData + kNameDir + 20, 0x80000000u | kNameDir); }},
        MalformedCase{"SubdirectoryPastTheResource",
                      [](QByteArray& b) { Put32(b, kRawData + kTypeDir + 20, 0x80FFFFF0u); }},
        MalformedCase{"LanguageEntryIsADirectory",
                      [](QByteArray& b) { Put32(b, kRawData + kLanguageDir + 20, 0x80000000u | kLanguageDir); }},
        MalformedCase{"VersionDataSizeHuge", [](QByteArray& b) { Put32(b, kRawData + kDataEntry + 4, 0xFFFFFFF0u); }},
        MalformedCase{"VersionDataOutsideEverySection", [](QByteArray& b) { Put32(b, kRawData + kDataEntry, 0x5000); }},
        MalformedCase{"TruncatedInsideTheVersionData", [](QByteArray& b) { b.truncate(kRawData + kVersion + 40); }},
        MalformedCase{"VersionBlockLongerThanItsData", [](QByteArray& b) { Put16(b, kRawData + kVersion, 0xFFFF); }},
        MalformedCase{"VersionBlockShorterThanItsHeader", [](QByteArray& b) { Put16(b, kRawData + kVersion, 4); }},
        MalformedCase{"VersionBlockEndsInsideItsKey", [](QByteArray& b) { Put16(b, kRawData + kVersion, 12); }},
        MalformedCase{"WrongRootKey", [](QByteArray& b) { b[kRawData + kVersion + 6] = 'X'; }},
        MalformedCase{"ChildLongerThanItsParent",
                      [](QByteArray& b) { Put16(b, BlockOffset(b, "StringFileInfo"), 0xFFF0); }},
        MalformedCase{"ChildOfLengthZero", [](QByteArray& b) { Put16(b, BlockOffset(b, "CompanyName"), 0); }}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

}  // namespace
