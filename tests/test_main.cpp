// Test entry: a headless QApplication, a temporary program directory, short wait steps.
#include "test_support.h"

int main(int argc, char** argv)
{
    return RunTestsHeadless(argc, argv);
}
