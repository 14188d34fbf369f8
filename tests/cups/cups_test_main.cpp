// Entry of the tests that print through a private CUPS scheduler: one scheduler for the whole
// process, started before any test touches Qt's print support (libcups reads CUPS_SERVER once).
#include "private_cups.h"
#include "test_support.h"

#include <gtest/gtest.h>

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
    return RunTestsHeadless(argc, argv, new CupsEnvironment);
}
