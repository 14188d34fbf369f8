#pragma once
// Converts a picture file into the save formats. The source is a BMP file whatever its name
// ("photo.tem" has no picture extension): it is recognised by its content. Each conversion
// returns 1 on success or one of the error codes below, which never include 1. The target is
// written to a temporary file beside it and renamed into place, so a failed conversion leaves
// no partial file, and an existing file of the target's name is never replaced (code 4).
#include <QByteArray>
#include <QString>

enum ConvertResult : int {
    kConvertOk = 1,
    kConvertTempWriteFailed = 2,   // the save could not write "photo.tem"
    kConvertSourceUnreadable = 3,  // source missing, unreadable or not a BMP we read
    kConvertTargetUnwritable = 4,  // target folder missing or read-only, disk full
    kConvertEncoderFailed = 5,     // the JPEG or PNG encoder gave up
    kConvertNameTaken = 6,         // the save found no free time-stamp name in time
};

// JPEG at quality 10..100 (values outside are clamped), 4:2:0 chroma subsampling.
int ConvertBmpToJpeg(const QString& source, const QString& target, int quality);
// BMP: a 24-bit picture in the program's own layout is copied unchanged; any other BMP is
// re-encoded into that layout.
int ConvertBmpToBmp(const QString& source, const QString& target);
// PNG, 8 bits per channel RGB (colour type 2), no alpha.
int ConvertBmpToPng24(const QString& source, const QString& target);

// The same encoders for a caller that holds the source's bytes: format 0 JPEG at quality, 2 PNG
// (as above), the file's bytes in *out on kConvertOk. WriteConvertedFile then writes them as the
// converters write their target.
int EncodeBmpBytes(const QByteArray& source, int format, int quality, QByteArray* out);
int WriteConvertedFile(const QString& target, const QByteArray& bytes);

// The PNG encoder's settings: zlib level 1 with the "up" filter on every row costs a third of
// libpng's default adaptive filtering at level 3 for an output only 4% larger.
constexpr int kPngCompressionLevel = 1;
constexpr int kPngRowFilter = 0x20;  // PNG_FILTER_UP
