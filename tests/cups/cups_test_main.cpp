// Entry of the tests that print through a private CUPS scheduler: one scheduler for the whole
// process, started before any test touches Qt's print support (libcups reads CUPS_SERVER once).
#include "private_cups.h"
#include "test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {

PrivateCups* g_cups = nullptr;

class CupsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_cups = new PrivateCups;
        g_cups->Start();
    }
    void TearDown() override
    {
        delete g_cups;
        g_cups = nullptr;
    }
};

}  // namespace

PrivateCups& TestCups()
{
    return *g_cups;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SANE_CONFIG_DIR")) qputenv("SANE_CONFIG_DIR", PELORA_SOURCE_DIR "/data/sane");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PeloraTestEnvironment);
    ::testing::AddGlobalTestEnvironment(new CupsEnvironment);
    return RUN_ALL_TESTS();
}
