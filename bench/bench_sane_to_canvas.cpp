// Pages from the virtual scanner through the scanner adapter. Delivery: the window thread's own
// work for a delivered page on the program's arrival path (canvas and current picture), against
// one BMP encode plus decode of the same page; the device's generation time is shown apart. The
// frame is A4 where the device allows it, else its full area. Feeder: a run of the device's ten
// feeder pages at 150 dpi, each page written to a file, against `scanimage --batch` of the same
// pages and options.
#include "bench/paired.h"
#include "bench/program_rig.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/scanner.h"
#include "scan/picture_arrival.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. Passing it on lets scanimage inherit the
// SANE_CONFIG_DIR that main sets.
extern char** environ;

namespace {

// SetFrame is given inches: 210 mm * 0.0393701 is 8.27.
constexpr double kInchPerMm = 0.0393701;

// The delivery keeps test:0 open; the feeder runs use test:1.
int FindTestDevice(ScannerDevice& scanner, const char* name = "test:0")
{
    // The list is read anew on each lookup, and the index returned belongs to that list. -1 means
    // that no source has the name.
    scanner.RefreshSources();
    for (int i = 0; i < scanner.SourceCount(); ++i)
        if (scanner.SourceName(i) == QLatin1String(name)) return i;
    return -1;
}

// Runs one acquisition to its end; false when it did not finish in time.
bool RunAcquisition(ScannerDevice& scanner, bool withDialog, bool wholeFeeder = false)
{
    QEventLoop loop;
    bool ended = false;
    auto end = QObject::connect(&scanner, &ScannerDevice::acquisitionEnded, &loop, [&] {
        ended = true;
        loop.quit();
    });
    // Ends the wait after 60 seconds with ended still false. The loop is the timer's context, so a
    // timer left over from a quicker run dies with it.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (scanner.Acquire(withDialog, wholeFeeder)) loop.exec();
    // The handler refers to locals of this call, so it must not stay connected to a scanner that
    // lives longer.
    QObject::disconnect(end);
    return ended;
}

// ---- delivery ----

struct Delivery {
    ProgramRig program;
    QImage page;              // the delivered page, for the reference
    double handlerSeconds = 0;  // the window thread's work for the last page
    std::vector<double> deviceSeconds;
};

// DeliveredPageSeconds takes no arguments and reaches its state through this pointer.
Delivery* g_delivery = nullptr;

bool SetUpDelivery(Delivery& d)
{
    // The rig has to start first, because the scanner is taken from the main window's controls.
    if (!d.program.Start()) return false;
    ScannerDevice& scanner = *MainUi().数码设备1;
    if (!scanner.SelectSource(FindTestDevice(scanner))) return false;
    scanner.SetResolution(300, 300);
    scanner.SetFrame(0, 0, 210 * kInchPerMm, 297 * kInchPerMm);
    scanner.SetPixelType(2);
    // The program's own handler, timed.
    QObject::disconnect(&scanner, &ScannerDevice::imageAcquired, nullptr, nullptr);
    // Takes the place of the connection removed above and calls the same handler between two clock
    // readings. With both connected, each page would be handled twice.
    QObject::connect(&scanner, &ScannerDevice::imageAcquired, [&d](const QByteArray& bytes, int w, int h) {
        const auto start = std::chrono::steady_clock::now();
        OnTwainImageAcquired(bytes, w, h);
        d.handlerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    // Answers the options dialog in place of a user. Only the acquisition below opens one; the
    // timed runs pass false.
    ScannerDevice::SetOptionsDialogResponderForTests([](QDialog& dialog) {
        if (auto* picture = dialog.findChild<QComboBox*>(QStringLiteral("test-picture")))
            picture->setCurrentText(QStringLiteral("Color pattern"));
        return true;
    });
    // This first page also proves the set-up: the handler must have filled CurrentPicture, which
    // then becomes the page the reference encodes and decodes.
    if (!RunAcquisition(scanner, true) || CurrentPicture.isEmpty()) return false;
    d.page = DecodeBmp(CurrentPicture);
    return !d.page.isNull();
}

double DeliveredPageSeconds()
{
    Delivery& d = *g_delivery;
    // Reset so that a run without a page does not report the time of the one before.
    d.handlerSeconds = 0;
    const auto start = std::chrono::steady_clock::now();
    RunAcquisition(*MainUi().数码设备1, false);
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The handler runs inside the acquisition, so the difference is the device's share: of 900 ms
    // in total with 40 ms in the handler, 860 are stored here and 40 returned.
    d.deviceSeconds.push_back(total - d.handlerSeconds);
    return d.handlerSeconds;
}

// ---- feeder ----

QString g_feederDir;

// Both feeder runs write into this directory. Emptying it first makes the files found afterwards
// those of one run, which the scanimage count relies on.
void ClearFeederDir()
{
    QDir dir(g_feederDir);
    for (const QString& f : dir.entryList(QDir::Files)) dir.remove(f);
}

int g_feederPages = 0;

void OurFeederRun()
{
    ClearFeederDir();
    // A new scanner object for each run puts selecting the device inside the measured time, as
    // scanimage, a new process every time, also has to open it.
    ScannerDevice scanner;
    scanner.SelectSource(FindTestDevice(scanner, "test:1"));
    scanner.SetFeeder(true);
    scanner.SetResolution(150, 150);
    scanner.SetFrame(0, 0, 200 * kInchPerMm, 200 * kInchPerMm);
    scanner.SetPixelType(2);
    int pages = 0;
    QObject::connect(&scanner, &ScannerDevice::imageAcquired, [&pages](const QByteArray& bytes, int, int) {
        QFile f(g_feederDir + QStringLiteral("/page%1.bmp").arg(++pages));
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    });
    RunAcquisition(scanner, false, true);
    g_feederPages = pages;
}

int g_scanimagePages = 0;

void ScanimageFeederRun()
{
    ClearFeederDir();
    const std::string batch = "--batch=" + g_feederDir.toStdString() + "/page%d.pnm";
    // These options repeat the settings of OurFeederRun, so a change there belongs here too.
    // scanimage takes the 200 x 200 frame in millimetres, while SetFrame takes inches.
    std::vector<std::string> args = {"scanimage", "-d", "test:1", batch, "--source", "Automatic Document Feeder",
                                     "--resolution", "150", "--mode", "Color", "-l", "0", "-t", "0", "-x", "200",
                                     "-y", "200", "--test-picture", "Color pattern"};
    // The pointers refer to the strings in args, which must not change or go away before the
    // spawn. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The p variant searches PATH. If scanimage cannot be started, nothing is waited for and the
    // page count is 0.
    if (posix_spawnp(&pid, "scanimage", &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        // Waiting puts the child's whole run into the measured time and makes its files complete
        // before they are counted.
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    g_scanimagePages = int(QDir(g_feederDir).entryList(QDir::Files).size());
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A directory already set by the caller is kept; otherwise the path is built from this source
    // file's place.
    if (qEnvironmentVariableIsEmpty("SANE_CONFIG_DIR"))
        qputenv("SANE_CONFIG_DIR", (QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../data/sane").toUtf8());
    QApplication app(argc, argv);
    QTemporaryDir feederDir;
    g_feederDir = feederDir.path();
    std::vector<paired::Contest> contests;
    {
        auto* d = new Delivery;
        g_delivery = d;
        if (!SetUpDelivery(*d)) {
            std::fprintf(stderr, "the virtual scanner test:0 gave no page\n");
            return 1;
        }
        std::printf("delivered page %d x %d\n", d->page.width(), d->page.height());
        paired::Contest c;
        c.name = "delivery/window-thread";
        // The function returns its own time instead of being timed from outside, because the
        // handler is only part of each acquisition.
        c.oursSeconds = DeliveredPageSeconds;
        c.reference = [d] { benchmark::DoNotOptimize(DecodeBmp(EncodeBmp24(d->page)).constBits()); };
        c.goal = 1.0;
        c.what = "one BMP encode + decode";
        contests.push_back(std::move(c));
    }
    {
        paired::Contest c;
        c.name = "feeder/10-pages-150dpi";
        c.ours = OurFeederRun;
        c.reference = ScanimageFeederRun;
        c.goal = 1.1;
        c.what = "scanimage --batch";
        contests.push_back(std::move(c));
    }
    paired::Main(argc, argv, std::move(contests), 1.0, 7, "Median ratios, ours / reference:");
    if (!g_delivery->deviceSeconds.empty())
        std::printf("the device's generation of a delivered page (not counted above): %.1f ms\n",
                    1000 * paired::Median(g_delivery->deviceSeconds));
    // The ratio means something only if both sides handled the same number of pages, so the counts
    // are compared here.
    std::printf("pages of the last feeder runs: ours %d, scanimage %d%s\n", g_feederPages, g_scanimagePages,
                g_feederPages == g_scanimagePages ? "" : " (NOT THE SAME WORK)");
    // Deleted while app still exists, since widgets must not outlive the QApplication.
    delete g_delivery;
    return 0;
}
