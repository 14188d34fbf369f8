#pragma once
// Saving pictures under time-stamp names into the save folder, as JPG, BMP or PNG.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// The year without leading zeros, then month, day, hour, minute and second in two digits each.
QString FormatTimestampName(const QDateTime& when);

// What the shared save did. result is 0 when no format was chosen (nothing converted, nothing
// to report), otherwise 1 or a converter error code.
struct SaveOutcome {
    int result = 0;
    int format = -1;   // 0 JPG, 1 BMP, 2 PNG
    QString fileName;  // time-stamp name and extension, without the folder
    QString path;      // the target path, the list row's "地址"
};

// When the time-stamp name is taken: before "photo.tem" is written, or after it.
enum class NameMoment { BeforeTempWrite, AfterTempWrite };

// The save shared by every caller: writes "photo.tem" and converts it into folder under the
// time-stamp name of the current time. A name whose file already exists is never reused: the
// save waits (without user input) for the clock's next name.
SaveOutcome SavePictureToFolder(const QByteArray& picture, const QString& folder, int formatIndex,
                                int jpegQuality, NameMoment moment);

// Handler of "手动保存": saves CurrentPicture with the window's save settings.
void SaveCurrentImage();
// Waits for the pending scan picture, then saves what 画板1 shows.
void SaveScannedPicture();
// Saves the given picture bytes; reports failures only.
SaveOutcome SavePictureBytes(const QByteArray& picture);

// Opens the folder of 编辑框2 in the file browser (nothing when it is no directory).
void OpenSaveFolder();
void OnMainSaveAndOpenFolderButtonClick();
void OnMainAutoSaveMenuSelected();

// Test seam: the clock the time-stamp names come from (nullptr restores the local time).
void SetSaveClockForTests(std::function<QDateTime()> clock);
