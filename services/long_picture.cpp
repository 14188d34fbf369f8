/*
 * Serves the tool-bar button for the long-picture module. With a module on disk whose version
 * names match, the marked rows go to the hand-over file and nothing is fetched. Otherwise a short
 * page from the maker's host decides: its text is a notice that the feature is closed, or the
 * address of the module to install. An install hands nothing over, so the rows are written only at
 * a later click.
 */
#include "services/long_picture.h"

#include "app/settings_store.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini_store.h"
#include "platform/paths.h"
#include "platform/pe_version_info.h"
#include "services/maker_host.h"
#include "ui/main_ui.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {
const QString kModuleName = QStringLiteral("合成长图.exe");
const QString kHandOverSection = QStringLiteral("图片");
// The information page is one short line; the module a few megabytes.
constexpr qint64 kMaxInfoPageBytes = 4096;
// 64 << 20 is 67108864, which still fits an int before it widens to qint64.
constexpr qint64 kMaxModuleBytes = 64 << 20;

QString ModulePath()
{
    return ProgramFile(kModuleName);
}

// toHex() gives lower-case digits, so the stored value may be in either case and have blanks
// around it. An empty one matches nothing.
bool DigestMatches(const QByteArray& bytes, const QString& expected)
{
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest).compare(expected.trimmed(), Qt::CaseInsensitive) == 0;
}

// A static inside the function exists from the first call on, whatever the order in which other
// globals are set up.
std::function<bool(QFileDevice&, QFileDevice::Permissions)>& ModeSetter()
{
    static std::function<bool(QFileDevice&, QFileDevice::Permissions)> setter;
    return setter;
}

bool SetModuleMode(QFileDevice& file)
{
    const QFileDevice::Permissions mode =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    return ModeSetter() ? ModeSetter()(file, mode) : file.setPermissions(mode);
}

// Replaces the module only with complete bytes: the new file is written beside it first and
// gets its mode before it takes the module's place, so a failure leaves the old module whole.
bool WriteModule(const QByteArray& bytes)
{
    QSaveFile out(ModulePath());
    // A short write and the error value -1 both differ from the size; returning without commit()
    // discards the new file.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return false;
    if (!SetModuleMode(out)) return false;  // the unsaved file goes with out
    return out.commit();
}
}  // namespace

QString LongPictureModuleCompany()
{
    return QStringLiteral("Norvane");
}

QString LongPictureModuleProduct()
{
    return QStringLiteral("合成长图");
}

bool IsGenuineLongPictureModule(const QString& path)
{
    const auto strings = ReadPeVersionStringsOfFile(path);
    return strings && strings->value(QStringLiteral("CompanyName")) == LongPictureModuleCompany() &&
           strings->value(QStringLiteral("ProductName")) == LongPictureModuleProduct();
}

// With three rows, of which 1 and 3 are marked, the keys are 1, 3 and an empty 4. Key 2 is absent,
// so a gap doesn't mean the end. An empty list gives just an empty key 1.
void WriteLongPictureHandOver()
{
    const QString file = ProgramFile(QStringLiteral("hc.ini"));
    // Keys of rows no longer marked must not reach the module.
    RemoveIniSection(file, kHandOverSection);
    const QTreeWidget* list = MainUi().超级列表框1;
    const int rows = list->topLevelItemCount();
    bool refused = false;
    for (int r = 1; r <= rows; ++r) {
        const QTreeWidgetItem* row = list->topLevelItem(r - 1);
        if (row->checkState(0) != Qt::Checked) continue;
        // A refused path leaves a gap like an unmarked row; the others are still written, and one
        // message after the loop covers all refusals.
        if (!IniCanHold(row->text(1))) {
            refused = true;
            continue;
        }
        WriteIniValue(file, kHandOverSection, QString::number(r), row->text(1));
    }
    WriteIniValue(file, kHandOverSection, QString::number(rows + 1), QString());
    if (refused) ShowMessage(QStringLiteral("部分图片的路径无法写入hc.ini,这些图片未交给长图合成"), MbError);
}

void SetModuleModeSetterForTests(std::function<bool(QFileDevice& file, QFileDevice::Permissions mode)> setter)
{
    ModeSetter() = std::move(setter);
}

// The digest setting and the address are checked before anything is downloaded, and the bytes stay
// in memory until their digest matches.
void InstallLongPictureModule(const QString& address)
{
    const QString expected = ReadSetting(QStringLiteral("模块校验"));
    if (expected.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("未设置模块校验值,不能安装模块"), MbError);
        return;
    }
    const QUrl url(address);
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        ShowMessage(QStringLiteral("模块地址不安全,未下载模块"), MbError);
        return;
    }
    const QByteArray bytes = FetchWebBytes(address, kMaxModuleBytes);
    if (bytes.isEmpty()) {
        ShowMessage(QStringLiteral("模块下载失败,原模块未改动"), MbError);
        return;
    }
    if (!DigestMatches(bytes, expected)) {
        ShowMessage(QStringLiteral("模块校验失败,未安装"), MbError);
        return;
    }
    if (!WriteModule(bytes)) ShowMessage(QStringLiteral("模块保存失败,原模块未改动"), MbError);
}

void OpenLongPictureModule()
{
    if (QFileInfo(ModulePath()).isFile()) {
        if (IsGenuineLongPictureModule(ModulePath())) {
            WriteLongPictureHandOver();
            return;
        }
        Beep();
        // OK goes on to the same lookup as a missing module.
        if (ShowMessage(QStringLiteral("模块异常,是否重新下载？"), MbErrorOkCancel) != 0) return;
    }
    const QString page = MakerPageAddress(QStringLiteral("/up/plract.html"));
    // Without a host the text stays empty and falls through to the last message.
    const QString text = page.isEmpty() ? QString() : FromGbk(FetchWebBytes(page, kMaxInfoPageBytes));
    if (text == QStringLiteral("暂未开放")) {
        ShowMessage(QStringLiteral("此功能暂未开放,后续开放后可以自动联网更新"), MbInfo);
        return;
    }
    // The ending is compared exactly: ".EXE" or a trailing blank also leads to the last message.
    if (text.right(4) == QLatin1String(".exe")) {
        Beep();
        if (ShowMessage(QStringLiteral("检测到此功能模块,点击确定将联网更新否则请取消"), MbInfoOkCancel) != 0) return;
        InstallLongPictureModule(text);
        return;
    }
    ShowMessage(QStringLiteral("网络异常,无法获取模块信息"), MbInfo);
}
