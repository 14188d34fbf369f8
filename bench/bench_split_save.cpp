// Splitting an A4 page at 300 dpi into nine parts and saving them all as JPEG quality 80 in
// the real split window, against nine runs of the save benchmark's reference save (read the
// BMP file, libjpeg-turbo's tjCompress2, write the file) of the same nine crops. The save
// clock moves on a second per save and the pauses between saves are scaled to nothing.
#include "app/desktop_shortcut.h"
#include "app/globals.h"
#include "bench/paired.h"
#include "bench/reference_save.h"
#include "picture/saving.h"
#include "picture/split_parts.h"
#include "picture/split_window.h"
#include "platform/bmp_codec.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/paths.h"
#include "platform/wait.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using reference_save::kHeight;
using reference_save::kWidth;
constexpr int kQuality = 80;
constexpr double kLimit = 1.5;
constexpr const char* kName = "nine_parts_jpeg80/split_and_save_all";

QTemporaryDir* g_dir = nullptr;
std::vector<QString> g_crops;  // the nine parts as BMP files without extension
QString g_saveFolder;

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QByteArray bytes(f.size(), Qt::Uninitialized);
    f.read(bytes.data(), bytes.size());
    return bytes;
}

// The save benchmark's reference on one crop.
bool ReferenceJpeg(const QString& source, const QString& target)
{
    QFile::remove(target);
    return reference_save::Jpeg(ReadAll(source), kQuality, target);
}

bool NineReferenceSaves()
{
    bool ok = true;
    for (size_t k = 0; k < g_crops.size(); ++k)
        ok = ReferenceJpeg(g_crops[k], g_dir->filePath(QStringLiteral("reference%1.jpg").arg(k))) && ok;
    return ok;
}

// The window's "九等份" and "保存所有图片"; the folder is emptied beforehand, untimed.
bool SplitAndSaveAll()
{
    OnSplitToolbarButtonClick(4);
    OnSplitToolbarButtonClick(7);
    const bool ok = PartCanvases->size() == 9 && QDir(g_saveFolder).entryList(QDir::Files).size() == 9 &&
                    !RecordedDialogs().empty() && RecordedDialogs().back().text == QStringLiteral("图片保存成功");
    return ok;
}

void ResetSaveFolder()
{
    for (const QString& f : QDir(g_saveFolder).entryList(QDir::Files)) QFile::remove(g_saveFolder + '/' + f);
    MainUi().超级列表框1->clear();
    ClearRecordedDialogs();
}

void PreparePage(QTemporaryDir& dir)
{
    const QImage page = reference_save::PhotoLikePage();
    Canvas* canvas = MainUi().画板1;
    canvas->resize(page.size());
    canvas->DrawPicture(page, 0, 0);
    int k = 0;
    for (const QRect& box : SplitPartBoxes(SplitMode::Nine, kWidth, kHeight)) {
        const QByteArray bmp = EncodeBmp24(page.copy(box));
        g_crops.push_back(dir.filePath(QStringLiteral("crop%1").arg(k++)));
        reference_save::WriteAll(g_crops.back(), reinterpret_cast<const unsigned char*>(bmp.constData()), size_t(bmp.size()));
    }
    g_saveFolder = dir.filePath(QStringLiteral("saved"));
    QDir().mkpath(g_saveFolder);
    MainControls& ui = MainUi();
    ui.编辑框2->setText(g_saveFolder);
    ui.组合框3->setCurrentIndex(0);
    ui.滑块条1->setValue(kQuality / 10);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    SetProgramDirForTests(dir.path());
    QDir().mkpath(dir.filePath(QStringLiteral("desktop")));
    SetDesktopDirForTests(dir.filePath(QStringLiteral("desktop")));
    {
        QFile ini(dir.filePath(QStringLiteral("boot.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(ToGbk(QStringLiteral("[设置]\r\n快捷方式=0\r\n提示信息1=1\r\n")));
    }
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{}; });
    SetWaitStepScale(0);
    qint64 seconds = 0;
    const QDateTime start(QDate(2026, 1, 9), QTime(8, 0, 0));
    SetSaveClockForTests([&] { return start.addSecs(seconds++); });
    InitGlobals();
    std::unique_ptr<QMainWindow> window = CreateMainWindow();
    PreparePage(dir);

    std::vector<char*> args(argv, argv + argc);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    // The folder is emptied before each pair, untimed.
    paired::RegisterSummed(kName, SplitAndSaveAll, NineReferenceSaves, "a save failed", ResetSaveFolder);
    paired::MedianRatios rep;
    // The split window is modal: the runs happen while it is on screen (its opening runs
    // events before).
    std::function<void()> runOnceShown = [&] {
        if (!SplitUi() || !SplitUi()->window->isVisible()) {
            QTimer::singleShot(0, runOnceShown);
            return;
        }
        benchmark::RunSpecifiedBenchmarks(&rep);
        SplitUi()->window->close();
    };
    QTimer::singleShot(0, runOnceShown);
    OnSplitNinePartsMenuSelected();
    const double ratio = rep.Ratio(kName);
    std::printf("\nMedian ratio, ours / nine reference saves (libjpeg-turbo tjCompress2 reading the BMP "
                "and writing the file):\n  %-40s %.3f  limit %.1f  %s\n",
                kName, ratio, kLimit, ratio >= 0 && ratio <= kLimit ? "ok" : "TOO SLOW");
    benchmark::Shutdown();
    DestroyMainWindow(std::move(window));
    ReleaseGlobals();
    return 0;
}
