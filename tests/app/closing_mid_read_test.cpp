// Closing the main window while a scan reads, each time in a fresh process with a time-out: a
// shutdown order the scanner backend is not safe with leaves, now and then, a process that never
// ends, most often in its first scan, so every run is a process of its own.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Processes per case: 50, or PELORA_MID_READ_CLOSE_RUNS for a longer hunt.
int Runs()
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("PELORA_MID_READ_CLOSE_RUNS", &ok);
    return ok && runs > 0 ? runs : 50;
}

struct ChildCase {
    const char* name;
    const char* test;  // a test of this program that closes the window mid-read
};
void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.name; }

class ClosingMidReadTest : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ClosingMidReadTest, NoProcessHangs)
{
    constexpr int kAtOnce = 4;
    constexpr int kTimeoutMs = 30000;
    const int runs = Runs();
    int started = 0, hung = 0, failed = 0;
    // A batch shares one time-out; the first batch with a fault ends the hunt.
    while (started < runs && hung == 0 && failed == 0) {
        std::vector<std::unique_ptr<QProcess>> batch;
        for (; static_cast<int>(batch.size()) < kAtOnce && started < runs; ++started) {
            auto child = std::make_unique<QProcess>();
            child->setStandardErrorFile(QProcess::nullDevice());
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--gtest_filter=") + QLatin1String(GetParam().test)});
            batch.push_back(std::move(child));
        }
        const QDeadlineTimer deadline(kTimeoutMs);
        for (const auto& child : batch) {
            if (!child->waitForFinished(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
                ++hung;
                child->kill();
                child->waitForFinished();
            } else if (child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0 ||
                       !child->readAllStandardOutput().contains("[  PASSED  ] 1 test.")) {
                ++failed;
            }
        }
    }
    EXPECT_EQ(hung, 0) << hung << " of " << started << " processes never ended";
    EXPECT_EQ(failed, 0) << failed << " of " << started << " processes failed";
}

INSTANTIATE_TEST_SUITE_P(
    Scans, ClosingMidReadTest,
    ::testing::Values(ChildCase{"ServedScan", "DatagramHandlerTest.WindowClosingWhileServingEndsTheServeQuietly"},
                      ChildCase{"LocalScan", "ScanStartTest.WindowClosingMidReadEndsTheScanQuietly"}),
    [](const ::testing::TestParamInfo<ChildCase>& info) { return std::string(info.param.name); });

}  // namespace
