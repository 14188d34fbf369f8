/*
 * Puts tests on networks of their own by two routes: the calling thread is moved with unshare and
 * back with setns, while the rig has the ip command build named namespaces and the links between
 * them. A failed setup step stops the rest, keeps its error text and leaves the flag false, and
 * the destructors undo what was made by then. The rig waits for each setup command, since later
 * ones use the namespaces and links of earlier ones.
 */
#include "share/network_namespace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// RemoveStaleNamespaces spells this prefix out again in its pattern, so a change here must be made
// there too.
const QString kNamePrefix = QStringLiteral("plrt-");

QString ErrnoText(const char* what)
{
    // errno is read here, so call this before anything else can overwrite it; LoopbackUp does so
    // ahead of its close.
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(std::strerror(errno)));
}

bool LoopbackUp(QString* reason)
{
    // A socket belongs to the namespace it was made in, so this must run after unshare to reach
    // the new lo, which starts out down.
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *reason = ErrnoText("socket");
        return false;
    }
    ifreq req{};
    std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(s, SIOCGIFFLAGS, &req) == 0;
    if (ok) {
        req.ifr_flags |= IFF_UP;
        ok = ::ioctl(s, SIOCSIFFLAGS, &req) == 0;
    }
    if (!ok) *reason = ErrnoText("bring lo up");
    ::close(s);
    return ok;
}

bool ProcessAlive(qint64 pid)
{
    // Signal 0 only asks whether the process exists, and EPERM means that it does, under another
    // user. Zero and negative numbers would address process groups.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Blocks until ip ends and returns its output with the error text mixed in. The exit code is -1
// when ip could not start, took too long or crashed.
QString RunIp(const QStringList& arguments, int* exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), arguments);
    if (!p.waitForStarted(5000)) {
        *exitCode = -1;
        return QStringLiteral("cannot run ip: ") + p.errorString();
    }
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        *exitCode = -1;
        return QStringLiteral("ip did not finish");
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll()).trimmed();
}

// Namespaces of ours whose test process is gone.
void RemoveStaleNamespaces()
{
    int rc = 0;
    const QString list = RunIp({QStringLiteral("netns"), QStringLiteral("list")}, &rc);
    if (rc != 0) return;
    // The pattern is open at the end because ip may add an id: from "plrt-4321-1-0 (id: 0)" the
    // whole match is the name to delete and the first group is pid 4321.
    static const QRegularExpression ours(QStringLiteral("^plrt-(\\d+)-\\d+-\\d+"));
    for (const QString& line : list.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = ours.match(line.trimmed());
        // A live pid may be a test process running in parallel, or this one with an earlier rig.
        if (!m.hasMatch() || ProcessAlive(m.captured(1).toLongLong())) continue;
        RunIp({QStringLiteral("netns"), QStringLiteral("delete"), m.captured(0)}, &rc);
    }
}
}  // namespace

bool NamespacesRequired()
{
    return qEnvironmentVariable("PELORA_REQUIRE_NETNS") == QLatin1String("1");
}

OwnNetworkNamespace::OwnNetworkNamespace()
{
    // Opened before unshare, as afterwards the path names the new namespace. It is thread-self
    // because unshare moves only the calling thread, not the whole process.
    originalFd_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (originalFd_ < 0) {
        reason_ = ErrnoText("open /proc/thread-self/ns/net");
        return;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        reason_ = ErrnoText("unshare(CLONE_NEWNET)");
        return;
    }
    entered_ = true;
    // The thread is in the new namespace even when this fails, so the destructor goes by
    // originalFd_ and not by entered_.
    if (!LoopbackUp(&reason_)) entered_ = false;
}

OwnNetworkNamespace::~OwnNetworkNamespace()
{
    // Still -1 only when the first open failed, and then unshare was not reached. setns below acts
    // on the calling thread, so the object must go on the thread that made it.
    if (originalFd_ < 0) return;
    // Back to where the test process began, whether or not the namespace came up.
    if (::setns(originalFd_, CLONE_NEWNET) != 0) std::perror("setns back");
    ::close(originalFd_);
}

NamespaceRig::NamespaceRig(int instances)
{
    static int serial = 0;
    RemoveStaleNamespaces();
    prefix_ = kNamePrefix + QStringLiteral("%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    for (int i = 0; i < instances; ++i) {
        const QString name = prefix_ + QLatin1Char('-') + QString::number(i);
        if (!Ip({QStringLiteral("netns"), QStringLiteral("add"), name}, &reason_)) return;
        // Recorded only once it exists, so that RemoveAll deletes just what was made.
        names_.push_back(name);
    }
    // Interface names are at most 15 characters: "pv" + pid + serial + index.
    const QString tag = QStringLiteral("%1%2").arg(QCoreApplication::applicationPid() % 100000).arg(serial % 100);
    // With pid 4123456 and serial 7 the tag is 234567, so link(1) is pv2345671.
    auto link = [&](int i) { return QStringLiteral("pv%1%2").arg(tag).arg(i); };
    auto peer = [&](int i) { return QStringLiteral("pw%1%2").arg(tag).arg(i); };
    const QString hub = QStringLiteral("pb") + tag;
    if (instances > 2 &&
        !Ip({QStringLiteral("-n"), names_[0], QStringLiteral("link"), QStringLiteral("add"), hub, QStringLiteral("type"),
             QStringLiteral("bridge")}, &reason_))
        return;
    for (int i = 0; i < instances; ++i) {
        if (!Ip({QStringLiteral("-n"), names_[i], QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                 QStringLiteral("up")}, &reason_))
            return;
    }
    std::vector<std::pair<int, QString>> addressed;  // namespace, interface carrying its address
    // A single instance takes neither branch and has only its loopback.
    if (instances == 2) {
        if (!Ip({QStringLiteral("-n"), names_[0], QStringLiteral("link"), QStringLiteral("add"), link(0),
                 QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), link(1),
                 QStringLiteral("netns"), names_[1]}, &reason_))
            return;
        addressed = {{0, link(0)}, {1, link(1)}};
    } else if (instances > 2) {
        // The bridge itself carries the first instance's address, since the veth ends attached to
        // it serve as mere ports.
        addressed.push_back({0, hub});
        for (int i = 1; i < instances; ++i) {
            if (!Ip({QStringLiteral("-n"), names_[0], QStringLiteral("link"), QStringLiteral("add"), peer(i),
                     QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
                     link(i), QStringLiteral("netns"), names_[i]}, &reason_) ||
                !Ip({QStringLiteral("-n"), names_[0], QStringLiteral("link"), QStringLiteral("set"), peer(i),
                     QStringLiteral("master"), hub, QStringLiteral("up")}, &reason_))
                return;
            addressed.push_back({i, link(i)});
        }
    }
    for (const auto& [i, iface] : addressed) {
        if (!Ip({QStringLiteral("-n"), names_[i], QStringLiteral("addr"), QStringLiteral("add"),
                 Address(i) + QStringLiteral("/24"), QStringLiteral("dev"), iface}, &reason_) ||
            !Ip({QStringLiteral("-n"), names_[i], QStringLiteral("link"), QStringLiteral("set"), iface,
                 QStringLiteral("up")}, &reason_))
            return;
    }
    ready_ = true;
}

NamespaceRig::~NamespaceRig()
{
    RemoveAll();
}

QString NamespaceRig::Address(int i) const
{
    return QStringLiteral("198.18.0.%1").arg(i + 1);
}

bool NamespaceRig::Ip(const QStringList& arguments, QString* error)
{
    int rc = 0;
    const QString out = RunIp(arguments, &rc);
    if (rc == 0) return true;
    if (error) *error = QStringLiteral("ip %1: %2").arg(arguments.join(QLatin1Char(' ')), out);
    return false;
}

QProcess* NamespaceRig::Start(int i, const QString& program, const QStringList& arguments)
{
    // The rig keeps ownership: the returned pointer holds until RemoveAll, and growth of the
    // vector does not move the process. Nothing here waits for the program to start.
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), names_.at(i), program} + arguments);
    processes_.push_back(std::move(p));
    return processes_.back().get();
}

int NamespaceRig::Run(int i, const QString& program, const QStringList& arguments, int timeoutMs, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), names_.at(i), program} + arguments);
    const bool finished = p.waitForStarted(5000) && p.waitForFinished(timeoutMs);
    if (!finished) {
        p.kill();
        p.waitForFinished(2000);
    }
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void NamespaceRig::RemoveAll()
{
    // Processes go before the namespaces, because one still running would keep its namespace alive
    // after the name is deleted.
    for (auto& p : processes_) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    processes_.clear();
    // Deleting a namespace takes its ends of the veth pairs (and so the pairs) with it.
    for (const QString& name : names_) Ip({QStringLiteral("netns"), QStringLiteral("delete"), name});
    names_.clear();
}
