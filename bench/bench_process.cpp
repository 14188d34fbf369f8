// Whole-process figures, each from fresh child processes of this benchmark:
// - start-up: from starting the process to the main window on screen (the program's own start:
//   application, translations, globals, main window; no first-run boxes), against a bare Qt
//   process showing an empty main window;
// - peak memory: a 600 dpi colour scan of the virtual scanner's full area through the program's
//   arrival path (canvas and current picture), as the rise of the peak resident size over the
//   picture's size.
#include "bench/program_rig.h"
#include "platform/scanner.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QTimer>
#include <QTranslator>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kInchPerMm = 0.0393701;

void WaitExposed(QWidget& window)
{
    for (int i = 0; i < 2000 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
}

void Signal()
{
    const char byte = 1;
    (void)!write(1, &byte, 1);
}

int ChildStartup(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelora"));
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    auto* rig = new ProgramRig;  // left for the exit: only the start is measured
    if (!rig->Start()) return 1;
    Signal();
    _exit(0);
}

int ChildBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1024, 768);
    window.show();
    WaitExposed(window);
    Signal();
    _exit(0);
}

long StatusKb(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0) value = std::atol(line + n);
    std::fclose(f);
    return value;
}

int ChildMemory(int argc, char** argv)
{
    QApplication app(argc, argv);
    ProgramRig rig;
    if (!rig.Start()) return 1;
    ScannerDevice& scanner = *MainUi().数码设备1;
    scanner.RefreshSources();
    int index = -1;
    for (int i = 0; i < scanner.SourceCount(); ++i)
        if (scanner.SourceName(i) == QLatin1String("test:0")) index = i;
    if (!scanner.SelectSource(index)) return 1;
    scanner.SetResolution(600, 600);
    scanner.SetFrame(0, 0, 200 * kInchPerMm, 200 * kInchPerMm);  // clamped to the device's area
    scanner.SetPixelType(2);
    QApplication::processEvents();
    const long before = StatusKb("VmRSS:");
    // Resets the peak resident size to the present one.
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    QEventLoop loop;
    QObject::connect(&scanner, &ScannerDevice::acquisitionEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!scanner.Acquire(false)) return 1;
    loop.exec();
    QApplication::processEvents();
    const long peak = StatusKb("VmHWM:");
    std::printf("%lld %ld %ld\n", static_cast<long long>(CurrentPicture.size()), before, peak);
    std::fflush(stdout);
    _exit(0);
}

// Starts this program with the flag; returns its pid and the read end of its output.
pid_t Spawn(const char* flag, int* output)
{
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string self = "/proc/self/exe", arg = flag;
    char* argv[] = {self.data(), arg.data(), nullptr};
    pid_t pid = -1;
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        if (posix_spawn(&pid, exe, &actions, nullptr, argv, environ) != 0) pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    *output = fds[0];
    return pid;
}

// Seconds from spawning the child to its signal; negative when it gave none.
double TimeToSignal(const char* flag)
{
    int out = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(flag, &out);
    if (pid < 0) return -1;
    char byte = 0;
    const bool ok = read(out, &byte, 1) == 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    return ok ? seconds : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SANE_CONFIG_DIR"))
        qputenv("SANE_CONFIG_DIR", (QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../data/sane").toUtf8());
    if (argc > 1 && std::strcmp(argv[1], "--child-startup") == 0) return ChildStartup(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--child-bare") == 0) return ChildBare(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--child-memory") == 0) return ChildMemory(argc, argv);

    // Start-up: runs alternate with the bare process, in alternating order.
    std::vector<double> ours, bare;
    for (int i = 0; i < 15; ++i) {
        const bool oursFirst = i % 2 == 0;
        if (oursFirst) ours.push_back(TimeToSignal("--child-startup"));
        bare.push_back(TimeToSignal("--child-bare"));
        if (!oursFirst) ours.push_back(TimeToSignal("--child-startup"));
    }
    if (std::count_if(ours.begin(), ours.end(), [](double s) { return s < 0; }) > 0) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    const double startup = Median(ours), bareQt = Median(bare);
    std::printf("start-up to the main window shown: %.3f s (median of %zu, goal <= 0.15 s) %s; "
                "bare Qt main window %.3f s (for comparison)\n",
                startup, ours.size(), startup <= 0.15 ? "ok" : "MISSED", bareQt);

    // Peak memory: median of three scans.
    std::vector<double> ratios;
    long long pictureBytes = 0;
    for (int i = 0; i < 3; ++i) {
        int out = -1;
        const pid_t pid = Spawn("--child-memory", &out);
        if (pid < 0) break;
        std::string text;
        char buf[256];
        for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
        close(out);
        int status = 0;
        waitpid(pid, &status, 0);
        long long bytes = 0;
        long before = 0, peak = 0;
        if (std::sscanf(text.c_str(), "%lld %ld %ld", &bytes, &before, &peak) != 3 || bytes <= 0) continue;
        pictureBytes = bytes;
        ratios.push_back((peak - before) * 1024.0 / double(bytes));
    }
    if (ratios.empty()) {
        std::fprintf(stderr, "the 600 dpi scan gave no picture\n");
        return 1;
    }
    const double ratio = Median(ratios);
    std::printf("peak memory of a 600 dpi colour scan of the full area: %.2f x the picture's %.1f MB "
                "(median of %zu, goal <= 3) %s\n",
                ratio, pictureBytes / 1048576.0, ratios.size(), ratio <= 3 ? "ok" : "MISSED");
    return 0;
}
