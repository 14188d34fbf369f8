// Test entry: a headless QApplication, a temporary program directory, short wait steps.
#include "test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

// Scanner backends are loaded and unloaded by SANE itself; what they keep is not ours to report.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SANE_CONFIG_DIR")) qputenv("SANE_CONFIG_DIR", PELORA_SOURCE_DIR "/data/sane");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PeloraTestEnvironment);
    return RUN_ALL_TESTS();
}
