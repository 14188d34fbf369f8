#pragma once
// Shared test fixtures: every test gets a fresh program directory and scripted dialogs.
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/wait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class PeloraTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
};

// A test program's entry: a headless QApplication, the SANE test backend, the Pelora test
// environment and, when given, one more environment of the program's own (taken over by gtest).
int RunTestsHeadless(int argc, char** argv, ::testing::Environment* extra = nullptr);

// Base fixture: a temporary program directory (with a desktop folder of its own), fresh
// program-wide variables, dialogs answered OK unless a test scripts them, wait steps scaled
// down to a thousandth.
class ProgramDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    QString Dir() const { return dir_->path(); }
    QString File(const QString& name) const { return dir_->path() + QLatin1Char('/') + name; }

    std::unique_ptr<QTemporaryDir> dir_;
    // Unless a fixture clears it, the program directory starts with a boot.ini whose first-run
    // keys are set, so a window started in it shows no first-run dialogs.
    bool notFirstRun_ = true;
};

// Datagrams the program sent while the recorder was installed (every ProgramDirTest installs
// it: no datagram leaves a unit test unless the test takes the recorder away).
struct SentDatagram {
    QByteArray bytes;
    QString address;
    int port = 0;
};
std::vector<SentDatagram>& SentDatagrams();
void RecordSentDatagrams();
// The machine address every ProgramDirTest starts with, from a range no LAN uses.
inline const QString kTestMachineAddress = QStringLiteral("198.18.0.1");

// Reads a whole file; empty when missing.
QByteArray ReadFileBytes(const QString& path);
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

// A folder made read-only while the object lives, by a read-only mount on it: root writes
// through mode bits. Empty mounts a read-only tmpfs (the folder looks empty); KeepContent
// bind-mounts the folder onto itself read-only. Tests skip with why() where mounting is refused.
class ReadOnlyMount {
public:
    enum Content { Empty, KeepContent };
    ReadOnlyMount(const QString& folder, Content content);
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    bool mounted() const { return mounted_; }
    QString why() const { return why_; }

private:
    QByteArray path_;
    bool mounted_ = false;
    QString why_;
};

// Runs events in real time (not through the wait seam) until done() holds or ms pass: for tests
// that talk to real sockets or threads.
bool PumpUntil(const std::function<bool()>& done, int ms = 15000);
inline void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}
