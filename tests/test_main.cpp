// Test entry: a headless QApplication, a temporary program directory, short wait steps.
#include "test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PeloraTestEnvironment);
    return RUN_ALL_TESTS();
}
