// Closing the main window while a scan reads, each time in a process of its own: a shutdown
// order the scanner backend is not safe with leaves a process that never ends, and only the
// first scan of a process shows it.
#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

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

class ClosingMidReadTest : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ClosingMidReadTest, NoProcessHangs)
{
    constexpr int kAtOnce = 4;
    constexpr int kTimeoutMs = 30000;
    const int runs = Runs();
    int hung = 0, failed = 0;
    for (int started = 0; started < runs;) {
        std::vector<std::unique_ptr<QProcess>> batch;
        for (; static_cast<int>(batch.size()) < kAtOnce && started < runs; ++started) {
            auto child = std::make_unique<QProcess>();
            child->setStandardErrorFile(QProcess::nullDevice());
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--gtest_filter=") + QLatin1String(GetParam().test)});
            batch.push_back(std::move(child));
        }
        for (const auto& child : batch) {
            if (!child->waitForFinished(kTimeoutMs)) {
                ++hung;
                child->kill();
                child->waitForFinished();
            } else if (child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0 ||
                       !child->readAllStandardOutput().contains("[  PASSED  ] 1 test.")) {
                ++failed;
            }
        }
    }
    EXPECT_EQ(hung, 0) << hung << " of " << runs << " processes never ended";
    EXPECT_EQ(failed, 0) << failed << " of " << runs << " processes failed";
}

INSTANTIATE_TEST_SUITE_P(
    Scans, ClosingMidReadTest,
    ::testing::Values(ChildCase{"ServedScan", "DatagramHandlerTest.WindowClosingWhileServingEndsTheServeQuietly"},
                      ChildCase{"LocalScan", "ScanStartTest.WindowClosingMidReadEndsTheScanQuietly"}),
    [](const ::testing::TestParamInfo<ChildCase>& info) { return std::string(info.param.name); });

}  // namespace
