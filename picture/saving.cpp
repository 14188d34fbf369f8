/*
 * Puts picture bytes into one temporary file, photo.tem, and converts that file into the save
 * folder under a name made from the clock. The window-level saves read folder, format and quality
 * from the main window's controls and pass them to SavePictureToFolder, which shows nothing
 * itself. Its outcome goes back to the caller, which turns it into a message, a log line or a row
 * in the saved-file list. QuietSave is the shared flag that holds back success messages.
 */
#include "picture/saving.h"

#include "app/debug_log.h"
#include "app/globals.h"
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/image_converter.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/wait.h"
#include "ui/main_ui.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Returns a reference to the one stored clock, so an assignment through it changes what NowName
// reads. It starts empty, and an empty function tests false, which selects the local time.
std::function<QDateTime()>& Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QString NowName()
{
    return FormatTimestampName(Clock() ? Clock()() : QDateTime::currentDateTime());
}

QString TwoDigits(int value)
{
    return value < 10 ? QLatin1Char('0') + QString::number(value) : QString::number(value);
}

// Overwrites in place and then cuts the old tail: rewriting the cached pages of the last save
// is much cheaper than truncating first.
bool WriteTempFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ReadWrite creates a missing file but keeps the content of an existing one; WriteOnly alone
    // would truncate it.
    if (!f.open(QIODevice::ReadWrite)) return false;
    // A short write counts as failure. If the old file had 900 bytes and the new picture has 600,
    // the resize removes the last 300, which would otherwise trail the new data.
    if (f.write(bytes) != bytes.size() || !f.flush() || !f.resize(bytes.size())) return false;
    f.close();
    // Closing can fail too, so the error state is read after it.
    return f.error() == QFileDevice::NoError;
}

QString TargetPath(const QString& folder, const QString& fileName)
{
    return folder + QLatin1Char('/') + fileName;
}

// Indexed by the format index: the order must match the cases in Convert and the range check in
// SavePictureToFolder.
const QString kExtensions[] = {QStringLiteral(".jpg"), QStringLiteral(".bmp"),
                               QStringLiteral(".png")};

int Convert(int format, const QString& source, const QString& target, int quality)
{
    switch (format) {
    case 0: return ConvertBmpToJpeg(source, target, quality);
    case 1: return ConvertBmpToBmp(source, target);
    // Stands for format 2, since SavePictureToFolder rejects every index outside 0 to 2 before
    // converting.
    default: return ConvertBmpToPng24(source, target);
    }
}

// The window's save settings: folder, format index and JPEG quality (slider position x 10).
struct SaveSettings {
    QString folder;
    int format = -1;
    int quality = 0;
};

SaveSettings ReadSaveSettings()
{
    const MainControls& ui = MainUi();
    // An index of -1, a combo box with nothing selected, passes through and makes the save return
    // result 0. The cast truncates: a product of 85.7 becomes 85.
    return {ui.编辑框2->text(), ui.组合框3->currentIndex(),
            static_cast<int>(ui.滑块条1->value() * 10.0)};
}

SaveOutcome SaveWithWindowSettings(const QByteArray& picture, NameMoment moment)
{
    const SaveSettings s = ReadSaveSettings();
    return SavePictureToFolder(picture, s.folder, s.format, s.quality, moment);
}

void AppendSavedFileRow(const QString& path)
{
    QTreeWidget* list = MainUi().超级列表框1;
    // Constructing the item with the list as parent adds it at once and gives the list ownership.
    // The count below therefore includes the new row, and the first row gets number 1.
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, QString::number(list->topLevelItemCount()));
    row->setText(1, path);
    // Ticked rows are handed to the long-picture module.
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, Qt::Unchecked);
}

QString SuccessText(const SaveOutcome& o)
{
    return QStringLiteral("文件保存成功,文件名为 ") + o.fileName;
}

QString FailureText(const SaveOutcome& o)
{
    return QStringLiteral("文件保存是失败,错误代码：") + QString::number(o.result);
}

void LogSaveOfCurrentImage(const SaveOutcome& o)
{
    QString event;
    if (o.format == 2)
        event = QStringLiteral("   保存文件 【 ");
    else if (o.result == kConvertOk)
        event = QStringLiteral("   保存文件成功 【 ");
    else
        event = QStringLiteral("   保存文件失败 【 ");
    WriteLogLine(event + o.fileName + QStringLiteral(" 】"));
}

}  // namespace

// Takes date and time from one QDateTime, so a save at midnight cannot mix two days. The name
// changes once a second, which is why SavePictureToFolder has to deal with names already taken.
QString FormatTimestampName(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return QString::number(d.year()) + TwoDigits(d.month()) + TwoDigits(d.day()) +
           TwoDigits(t.hour()) + TwoDigits(t.minute()) + TwoDigits(t.second());
}

SaveOutcome SavePictureToFolder(const QByteArray& picture, const QString& folder, int formatIndex,
                                int jpegQuality, NameMoment moment)
{
    QString name;
    if (moment == NameMoment::BeforeTempWrite) name = NowName();
    const QString temp = ProgramFile(QStringLiteral("photo.tem"));
    // The temporary file is written before any check, so it is replaced even when the format index
    // is then rejected.
    const bool written = WriteTempFile(temp, picture);
    if (moment == NameMoment::AfterTempWrite) name = NowName();

    SaveOutcome out;
    if (formatIndex < 0 || formatIndex > 2) return out;
    out.format = formatIndex;
    const QString& extension = kExtensions[formatIndex];
    out.fileName = name + extension;
    out.path = TargetPath(folder, out.fileName);
    // Name and path are filled in before the failures below return, so callers can still log the
    // intended file name.
    if (!written) {
        out.result = kConvertTempWriteFailed;
        return out;
    }
    // No folder is no place to write, not the file-system root.
    if (folder.isEmpty()) {
        out.result = kConvertTargetUnwritable;
        return out;
    }
    // Two saves in one second share a name: wait for the clock's next one rather than
    // overwrite the earlier picture.
    const auto nameIsFree = [&] {
        out.fileName = NowName() + extension;
        out.path = TargetPath(folder, out.fileName);
        return !QFileInfo::exists(out.path);
    };
    // A free name skips the wait. If the wait fails, nameIsFree gets one last try before
    // kConvertNameTaken is returned. Each call also rewrites the name and path in out, so the
    // conversion uses the name that was tested last.
    if (QFileInfo::exists(out.path) &&
        !WaitSteps(11, 100, nameIsFree, WaitInput::ExcludeUser) && !nameIsFree()) {
        out.result = kConvertNameTaken;
        return out;
    }
    out.result = Convert(formatIndex, temp, out.path, jpegQuality);
    return out;
}

void SaveCurrentImage()
{
    const SaveOutcome o = SaveWithWindowSettings(CurrentPicture, NameMoment::BeforeTempWrite);
    // Result 0 means no format was chosen and passes silently. A nonzero QuietSave holds back the
    // list row and the success message, but not the log line or a failure message.
    if (o.result != 0) {
        LogSaveOfCurrentImage(o);
        if (o.result != kConvertOk) {
            ShowMessage(FailureText(o), MbPlain);
        } else if (QuietSave == 0) {
            AppendSavedFileRow(o.path);
            ShowMessage(SuccessText(o), MbPlain);
        }
    }
    // Reset on every outcome, so the flag quiets one save only.
    QuietSave = 0;
}

void SaveScannedPicture()
{
    // A scan that ended without a page ends the wait at once: nothing to save.
    const bool arrived = WaitSteps(100, 1000, [] { return PicturePending != 1 || ScanEndedWithoutPage != 0; }) &&
                         ScanEndedWithoutPage == 0;
    if (!arrived) {
        if (ScanEndedWithoutPage != 2) ShowMessage(QStringLiteral("未收到扫描仪响应，保存文件失败"), MbError);
        return;
    }
    // The window may have gone while events ran.
    if (!MainUi().画板1) return;
    const SaveOutcome o =
        SaveWithWindowSettings(MainUi().画板1->Snapshot(), NameMoment::BeforeTempWrite);
    if (o.result == 0) return;
    if (o.result != kConvertOk) {
        ShowMessage(FailureText(o) + QStringLiteral("\r\n请尝试保存成其他格式"),
                    o.format == 0 ? MbError : MbPlain);
        return;
    }
    // Here QuietSave holds back only the message; the row is added either way and the flag keeps
    // its value.
    if (QuietSave == 0) ShowMessage(SuccessText(o), MbPlain);
    AppendSavedFileRow(o.path);
}

// Returns the outcome so that a caller saving several pictures can tell whether each one reached
// kConvertOk. Result 0 adds no row and shows no message.
SaveOutcome SavePictureBytes(const QByteArray& picture)
{
    const SaveOutcome o = SaveWithWindowSettings(picture, NameMoment::AfterTempWrite);
    if (o.result == kConvertOk)
        AppendSavedFileRow(o.path);
    else if (o.result != 0)
        ShowMessage(FailureText(o), MbPlain);
    return o;
}

void OpenSaveFolder()
{
    OpenFolder(MainUi().编辑框2->text());
}

void OnMainSaveAndOpenFolderButtonClick()
{
    // The folder opens after the save has shown its message, and also when the save failed.
    SaveCurrentImage();
    OpenSaveFolder();
}

void OnMainAutoSaveMenuSelected()
{
    QAction* item = MainUi().普通扫描自动保存;
    const bool tick = !item->isChecked();
    item->setChecked(tick);
    WriteSetting(SettingKey::AutoSave, tick ? QStringLiteral("1") : QStringLiteral("0"));
}

void SetSaveClockForTests(std::function<QDateTime()> clock)
{
    Clock() = std::move(clock);
}
