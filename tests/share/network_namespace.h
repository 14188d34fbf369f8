#pragma once
// Network namespaces for share tests, so fixed ports and sweeps stay away from the machine's
// own network.
//
// OwnNetworkNamespace moves the calling thread (the test's window thread) into a new network
// namespace holding only a loopback interface that is up, and moves it back when it goes.
// Sockets made meanwhile live in that namespace.
//
// NamespaceRig makes N new namespaces joined on 198.18.0.0/24 (instance i has 198.18.0.(i+1)):
// two by a veth pair, more through a bridge in the first. It runs commands inside them and
// removes everything when it goes, also after a failed assertion; namespaces that a crashed
// test process left behind are removed at the next start.
//
// Where namespaces cannot be made, tests skip with the reason; with PELORA_REQUIRE_NETNS=1 in the
// environment that skip is a failure.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class OwnNetworkNamespace {
public:
    OwnNetworkNamespace();
    ~OwnNetworkNamespace();
    OwnNetworkNamespace(const OwnNetworkNamespace&) = delete;
    OwnNetworkNamespace& operator=(const OwnNetworkNamespace&) = delete;

    bool Entered() const { return entered_; }
    const QString& Reason() const { return reason_; }

private:
    int originalFd_ = -1;
    bool entered_ = false;
    QString reason_;
};

class NamespaceRig {
public:
    explicit NamespaceRig(int instances);
    ~NamespaceRig();
    NamespaceRig(const NamespaceRig&) = delete;
    NamespaceRig& operator=(const NamespaceRig&) = delete;

    bool Ready() const { return ready_; }
    const QString& Reason() const { return reason_; }
    int Count() const { return static_cast<int>(names_.size()); }
    QString Name(int i) const { return names_.at(i); }
    // 198.18.0.(i+1).
    QString Address(int i) const;

    // Starts program with arguments inside namespace i; the rig ends it when it goes.
    QProcess* Start(int i, const QString& program, const QStringList& arguments);
    // Runs a command inside namespace i to its end (at most timeoutMs); its exit code, -1 when
    // it did not end normally.
    int Run(int i, const QString& program, const QStringList& arguments, int timeoutMs = 10000,
            QString* output = nullptr);

private:
    bool Ip(const QStringList& arguments, QString* error = nullptr);
    void RemoveAll();

    bool ready_ = false;
    QString reason_;
    QString prefix_;
    std::vector<QString> names_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// True when PELORA_REQUIRE_NETNS=1: a test that cannot make its namespace fails instead of
// skipping.
bool NamespacesRequired();

// Skips (or, when namespaces are required, fails) the test when the namespace is not there.
#define SKIP_WITHOUT_NAMESPACE(ready, reason)                                                    \
    do {                                                                                         \
        if (!(ready)) {                                                                          \
            if (NamespacesRequired()) FAIL() << "network namespace required: " << (reason).toStdString(); \
            GTEST_SKIP() << "network namespaces unavailable: " << (reason).toStdString();        \
        }                                                                                        \
    } while (false)
