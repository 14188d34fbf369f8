#include "picture/saving.h"

#include "platform/bmp_codec.h"
#include "platform/image_converter.h"
#include "test_support.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray SmallPicture(QRgb colour = qRgb(200, 100, 50))
{
    QImage img(9, 7, QImage::Format_RGB32);
    img.fill(colour);
    return EncodeBmp24(img);
}

const QDateTime kNoon(QDate(2026, 1, 9), QTime(8, 5, 3));

// A save folder and a clock under the test's control.
class SaveCoreTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        folder_ = File(QStringLiteral("保存"));
        QDir().mkpath(folder_);
        SetSaveClockForTests([this] { return clock_(); });
    }
    void TearDown() override
    {
        SetSaveClockForTests(nullptr);
        ProgramDirTest::TearDown();
    }
    QStringList Saved() const { return QDir(folder_).entryList(QDir::Files | QDir::Hidden); }

    QString folder_;
    std::function<QDateTime()> clock_ = [] { return kNoon; };
};

}  // namespace

TEST(FormatTimestampNameTest, PadsEveryPartBelowTenAndNeverTheYear)
{
    struct Case {
        QDateTime when;
        const char* name;
    } cases[] = {
        {QDateTime(QDate(2026, 1, 5), QTime(0, 0, 9)), "20260105000009"},
        {QDateTime(QDate(2026, 1, 9), QTime(8, 5, 3)), "20260109080503"},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), "20251231235959"},
        {QDateTime(QDate(2026, 10, 10), QTime(10, 10, 10)), "20261010101010"},
        {QDateTime(QDate(987, 6, 7), QTime(1, 2, 3)), "9870607010203"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTimestampName(c.when), QString::fromLatin1(c.name));
}

TEST_F(SaveCoreTest, WritesPhotoTemAndConvertsUnderTheTimeStampName)
{
    const QByteArray picture = SmallPicture();
    const char* extensions[] = {".jpg", ".bmp", ".png"};
    for (int format = 0; format < 3; ++format) {
        const SaveOutcome o = SavePictureToFolder(picture, folder_, format, 70, NameMoment::BeforeTempWrite);
        EXPECT_EQ(o.result, kConvertOk);
        EXPECT_EQ(o.format, format);
        EXPECT_EQ(o.fileName, QStringLiteral("20260109080503") + QLatin1String(extensions[format]));
        EXPECT_EQ(o.path, folder_ + QLatin1Char('/') + o.fileName);
        EXPECT_TRUE(QFileInfo(o.path).isFile());
    }
    EXPECT_EQ(ReadFileBytes(File("photo.tem")), picture);
    EXPECT_EQ(ReadFileBytes(folder_ + "/20260109080503.bmp"), picture);
}

TEST_F(SaveCoreTest, NoFormatWritesPhotoTemOnly)
{
    // A longer earlier photo.tem is replaced whole, not just overwritten at its start.
    ASSERT_TRUE(WriteFileBytes(File("photo.tem"), QByteArray(5000, 'z')));
    for (int format : {-1, 3}) {
        const SaveOutcome o = SavePictureToFolder(SmallPicture(), folder_, format, 100, NameMoment::BeforeTempWrite);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(ReadFileBytes(File("photo.tem")), SmallPicture());
    }
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(SaveCoreTest, UnwritablePhotoTemIsCodeTwoNeverAConversionOfTheOldFile)
{
    QDir().mkpath(File("photo.tem"));  // a folder in its place: the write fails
    const SaveOutcome o = SavePictureToFolder(SmallPicture(), folder_, 1, 100, NameMoment::BeforeTempWrite);
    EXPECT_EQ(o.result, kConvertTempWriteFailed);
    EXPECT_EQ(o.fileName, QStringLiteral("20260109080503.bmp"));
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(SaveCoreTest, EmptyPictureIsHandedToTheConverterAndFails)
{
    const SaveOutcome o = SavePictureToFolder({}, folder_, 0, 100, NameMoment::BeforeTempWrite);
    EXPECT_EQ(o.result, kConvertSourceUnreadable);
    EXPECT_TRUE(QFileInfo::exists(File("photo.tem")));
    EXPECT_EQ(QFileInfo(File("photo.tem")).size(), 0);
    EXPECT_TRUE(Saved().isEmpty());
}

TEST_F(SaveCoreTest, MissingFolderIsCodeFour)
{
    const SaveOutcome o =
        SavePictureToFolder(SmallPicture(), File("gone"), 2, 100, NameMoment::BeforeTempWrite);
    EXPECT_EQ(o.result, kConvertTargetUnwritable);
}

TEST_F(SaveCoreTest, SecondSaveInTheSameSecondWaitsForTheNextName)
{
    int calls = 0;
    // The clock moves on after a few looks, as a real second ends during the wait.
    clock_ = [&] { return ++calls < 5 ? kNoon : kNoon.addSecs(1); };
    const SaveOutcome first = SavePictureToFolder(SmallPicture(qRgb(1, 2, 3)), folder_, 1, 100, NameMoment::BeforeTempWrite);
    const SaveOutcome second = SavePictureToFolder(SmallPicture(qRgb(4, 5, 6)), folder_, 1, 100, NameMoment::AfterTempWrite);
    EXPECT_EQ(first.result, kConvertOk);
    EXPECT_EQ(second.result, kConvertOk);
    EXPECT_EQ(first.fileName, QStringLiteral("20260109080503.bmp"));
    EXPECT_EQ(second.fileName, QStringLiteral("20260109080504.bmp"));
    EXPECT_EQ(ReadFileBytes(first.path), SmallPicture(qRgb(1, 2, 3)));
    EXPECT_EQ(ReadFileBytes(second.path), SmallPicture(qRgb(4, 5, 6)));
}

TEST_F(SaveCoreTest, StoppedClockGivesCodeSixAndKeepsTheEarlierPicture)
{
    ASSERT_EQ(SavePictureToFolder(SmallPicture(qRgb(1, 2, 3)), folder_, 1, 100, NameMoment::BeforeTempWrite).result,
              kConvertOk);
    const SaveOutcome again = SavePictureToFolder(SmallPicture(qRgb(4, 5, 6)), folder_, 1, 100, NameMoment::BeforeTempWrite);
    EXPECT_EQ(again.result, kConvertNameTaken);
    EXPECT_EQ(ReadFileBytes(folder_ + "/20260109080503.bmp"), SmallPicture(qRgb(1, 2, 3)));
    EXPECT_EQ(Saved().size(), 1);
}
