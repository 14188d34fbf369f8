/*
 * Runs a separate cupsd in a temporary folder and drives it through the CUPS command line tools.
 * Start writes the configuration, launches the daemon, points this process's environment at its
 * socket and polls until lpstat gets an answer; the queue calls rely on that. They go through
 * Tool, which waits for the command and keeps the text of a failure in error_. A queue prints into
 * a PDF file named after it, which tests read once WaitUntilIdle has returned true.
 */
#include "private_cups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

namespace {

const QStringList kToolDirs = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin"),
                               QStringLiteral("/bin")};

QString FindTool(const QString& name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) path = QStandardPaths::findExecutable(name, kToolDirs);
    return path;
}

bool WriteText(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

// Builds the printer description of a queue offering Letter and A4. defaultPaper goes in as the
// default of all four paper sections, so it has to be one of the two keys.
QString Ppd(const QString& defaultPaper)
{
    struct Sheet {
        const char* key;
        const char* title;
        int w, h;
    };
    // Points, 72 to the inch: 612 x 792 is 8.5 x 11 inches. SheetPoints repeats these sizes and
    // has to change with them.
    const Sheet sheets[] = {{"Letter", "US Letter", 612, 792}, {"A4", "A4", 595, 842}};
    QString sizes, regions, areas, dimensions;
    for (const Sheet& s : sheets) {
        const QString head = QStringLiteral("%1/%2: ").arg(QLatin1String(s.key), QLatin1String(s.title));
        const QString code = QStringLiteral("\"<</PageSize[%1 %2]>>setpagedevice\"\n").arg(s.w).arg(s.h);
        sizes += QStringLiteral("*PageSize ") + head + code;
        regions += QStringLiteral("*PageRegion ") + head + code;
        areas += QStringLiteral("*ImageableArea ") + head +
                 QStringLiteral("\"%1 %2 %3 %4\"\n")
                     .arg(PrivateCups::kMargin)
                     .arg(PrivateCups::kMargin)
                     .arg(s.w - PrivateCups::kMargin)
                     .arg(s.h - PrivateCups::kMargin);
        dimensions += QStringLiteral("*PaperDimension ") + head + QStringLiteral("\"%1 %2\"\n").arg(s.w).arg(s.h);
    }
    // A colour PDF printer: jobs pass through pdftopdf, which fits them onto the sheet.
    return QStringLiteral(
               "*PPD-Adobe: \"4.3\"\n"
               "*FormatVersion: \"4.3\"\n"
               "*FileVersion: \"1.0\"\n"
               "*LanguageVersion: English\n"
               "*LanguageEncoding: ISOLatin1\n"
               "*PCFileName: \"PELTEST.PPD\"\n"
               "*Manufacturer: \"Pelora Test\"\n"
               "*Product: \"(Pelora Test PDF)\"\n"
               "*ModelName: \"Pelora Test PDF\"\n"
               "*ShortNickName: \"Pelora Test PDF\"\n"
               "*NickName: \"Pelora Test PDF\"\n"
               "*PSVersion: \"(3010.000) 0\"\n"
               "*LanguageLevel: \"3\"\n"
               "*ColorDevice: True\n"
               "*DefaultColorSpace: RGB\n"
               "*FileSystem: False\n"
               "*Throughput: \"1\"\n"
               "*LandscapeOrientation: Plus90\n"
               "*TTRasterizer: Type42\n"
               "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
               "*OpenUI *PageSize/Media Size: PickOne\n"
               "*OrderDependency: 10 AnySetup *PageSize\n"
               "*DefaultPageSize: %1\n%2"
               "*CloseUI: *PageSize\n"
               "*OpenUI *PageRegion/Media Size: PickOne\n"
               "*OrderDependency: 10 AnySetup *PageRegion\n"
               "*DefaultPageRegion: %1\n%3"
               "*CloseUI: *PageRegion\n"
               "*DefaultImageableArea: %1\n%4"
               "*DefaultPaperDimension: %1\n%5")
        .arg(defaultPaper, sizes, regions, areas, dimensions);
}

}  // namespace

PrivateCups::PrivateCups() = default;

PrivateCups::~PrivateCups()
{
    // Runs before the members are destroyed, so the daemon is stopped before root_ deletes the
    // folder it works in.
    Stop();
}

QSizeF PrivateCups::SheetPoints(const QString& paper)
{
    if (paper == QLatin1String("Letter")) return {612, 792};
    if (paper == QLatin1String("A4")) return {595, 842};
    return {};
}

bool PrivateCups::Running() const
{
    return daemon_ && daemon_->state() == QProcess::Running;
}

// Every path that returns false leaves a reason in error_. A success leaves error_ empty and the
// environment variables set; they stay set after Stop.
bool PrivateCups::Start()
{
    // An earlier scheduler has to end before root_ is replaced below, which deletes its folder.
    Stop();
    error_.clear();
    const QString cupsd = FindTool(QStringLiteral("cupsd"));
    if (cupsd.isEmpty()) {
        error_ = QStringLiteral("cupsd is not installed (scripts/setup.sh installs cups-daemon)");
        return false;
    }
    for (const char* tool : {"lpadmin", "lpstat", "cupsreject"})
        if (FindTool(QLatin1String(tool)).isEmpty()) {
            error_ = QStringLiteral("%1 is not installed (scripts/setup.sh installs cups-client)").arg(tool);
            return false;
        }
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/filter/pdftopdf"))) {
        error_ = QStringLiteral("the pdftopdf filter is not installed (scripts/setup.sh installs it)");
        return false;
    }

    // A short path: the socket's name must fit a socket address.
    root_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/pelora-cups-XXXXXX"));
    if (!root_->isValid()) {
        error_ = QStringLiteral("no temporary folder for the scheduler");
        return false;
    }
    // The filters run as the scheduler's own user and must reach the spool below this folder.
    QFile::setPermissions(root_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                             QFile::ExeOther);
    for (const char* dir : {"conf", "spool/tmp", "cache", "state", "log", "out", "ppd", "run"})
        QDir().mkpath(Path(QLatin1String(dir)));
    // Only this user may talk to the scheduler.
    QFile::setPermissions(Path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Comes to 37 characters with this folder name; Linux allows 108 bytes for a socket path.
    const QString socket = Path(QStringLiteral("run/cups.sock"));
    // FileDevice Yes permits the file targets of AddQueue, the open policy lets lpadmin work
    // without a password, and abort-job drops a failing job instead of stopping the queue, so
    // WaitUntilIdle can finish.
    const bool confOk = WriteText(Path(QStringLiteral("conf/cupsd.conf")),
                                  QStringLiteral("Listen %1\n"
                                                 "LogLevel info\n"
                                                 "Browsing No\n"
                                                 "WebInterface No\n"
                                                 "DefaultAuthType None\n"
                                                 "ErrorPolicy abort-job\n"
                                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                                 "  </Limit>\n</Policy>\n")
                                      .arg(socket)) &&
                        WriteText(Path(QStringLiteral("conf/cups-files.conf")),
                                  QStringLiteral("FileDevice Yes\n"
                                                 "ServerRoot %1/conf\n"
                                                 "RequestRoot %1/spool\n"
                                                 "TempDir %1/spool/tmp\n"
                                                 "CacheDir %1/cache\n"
                                                 "StateDir %1/state\n"
                                                 "Printcap %1/state/printcap\n"
                                                 "ErrorLog %1/log/error_log\n"
                                                 "AccessLog %1/log/access_log\n"
                                                 "PageLog %1/log/page_log\n")
                                      .arg(root_->path()));
    if (!confOk) {
        error_ = QStringLiteral("cannot write the scheduler's configuration");
        return false;
    }

    daemon_ = std::make_unique<QProcess>();
    daemon_->setProgram(cupsd);
    // -f keeps cupsd in the foreground; otherwise it would detach, the started process would exit
    // and daemon_ would no longer track the scheduler.
    daemon_->setArguments({QStringLiteral("-f"), QStringLiteral("-c"), Path(QStringLiteral("conf/cupsd.conf")),
                           QStringLiteral("-s"), Path(QStringLiteral("conf/cups-files.conf"))});
    // A bare environment; a bus address that leads nowhere keeps the test printers out of the
    // machine's colour manager.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=%1/no-bus").arg(root_->path()));
    daemon_->setProcessEnvironment(env);
    daemon_->setProcessChannelMode(QProcess::MergedChannels);
    // Dies with the test process, even when that one crashes.
    daemon_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The death signal follows the thread that called start, not only the process, so Start
    // belongs on a thread that lives as long as the scheduler is needed.
    daemon_->start();
    if (!daemon_->waitForStarted(10000)) {
        error_ = QStringLiteral("cupsd did not start: ") + daemon_->errorString();
        daemon_.reset();
        return false;
    }

    // Every CUPS client of this process and its children talks to this scheduler only.
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    qputenv("CUPS_SERVERROOT", Path(QStringLiteral("conf")).toLocal8Bit());
    // Either variable names a default printer and would win over the queue set by SetDefault.
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");

    QElapsedTimer clock;
    clock.start();
    // Ends in one of three ways: the daemon has gone, lpstat gets an answer, or 20 seconds have
    // passed. The lpstat run inherits the variables set above, which is how it finds this
    // scheduler.
    while (true) {
        if (!Running()) {
            error_ = QStringLiteral("cupsd stopped at start: ") + QString::fromLocal8Bit(daemon_->readAll()) +
                     LogTail();
            daemon_.reset();
            return false;
        }
        QString out;
        // The socket is tested first to spare a process start. lpstat -r answers "is running" or
        // "is not running", and the search text does not occur in the second.
        if (QFileInfo::exists(socket) && Tool(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out) &&
            out.contains(QLatin1String("is running")))
            break;
        if (clock.elapsed() > 20000) {
            error_ = QStringLiteral("cupsd did not answer within 20 s: ") + LogTail();
            Stop();
            return false;
        }
        QThread::msleep(50);
    }
    // Early lpstat attempts may have failed and left text here.
    error_.clear();
    return true;
}

// Waits up to 10 seconds after terminate, then kills. root_ is kept, so OutputFile and LogTail
// work until the next Start or the destructor.
void PrivateCups::Stop()
{
    if (daemon_) {
        if (daemon_->state() != QProcess::NotRunning) {
            daemon_->terminate();
            if (!daemon_->waitForFinished(10000)) {
                daemon_->kill();
                daemon_->waitForFinished(5000);
            }
        }
        daemon_.reset();
    }
}

// Blocks for up to 30 seconds. True needs a normal exit with code 0, so a program that is not
// found gives false too. output may be null and is filled even on failure. A success leaves an
// older error_ in place.
bool PrivateCups::Tool(const QString& program, const QStringList& args, QString* output)
{
    QProcess p;
    p.start(FindTool(program), args);
    const bool finished = p.waitForFinished(30000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    if (output) *output = out;
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (!finished) p.kill(), p.waitForFinished(5000);
        error_ = QStringLiteral("%1 %2 failed: %3%4").arg(program, args.join(QLatin1Char(' ')), err, out);
        return false;
    }
    return true;
}

// name becomes part of two file names as well as the queue's name, so it has to suit both.
bool PrivateCups::AddQueue(const QString& name, const QString& defaultPaper)
{
    const QString ppd = Path(QStringLiteral("ppd/%1.ppd").arg(name));
    if (!WriteText(ppd, Ppd(defaultPaper))) {
        error_ = QStringLiteral("cannot write ") + ppd;
        return false;
    }
    // Placed after -p, -E enables the queue and lets it accept jobs; before -p it would ask for
    // encryption instead.
    return Tool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                                            QStringLiteral("file://") + OutputFile(name), QStringLiteral("-P"), ppd});
}

bool PrivateCups::SetDefault(const QString& name)
{
    return Tool(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

bool PrivateCups::RejectJobs(const QString& name)
{
    return Tool(QStringLiteral("cupsreject"), {QStringLiteral("-r"), QStringLiteral("closed for the test"), name});
}

bool PrivateCups::RemoveQueue(const QString& name)
{
    return Tool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

// Polls until lpstat lists no unfinished job. One check is made even with a timeout of 0, and a
// failed lpstat counts as not idle. A queue that never had a job is idle at once, so the job has
// to be submitted before the call.
bool PrivateCups::WaitUntilIdle(const QString& name, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QString pending;
        if (Tool(QStringLiteral("lpstat"), {QStringLiteral("-o"), name}, &pending) && pending.trimmed().isEmpty())
            return true;
        QThread::msleep(100);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

int PrivateCups::CompletedJobs(const QString& name)
{
    QString out;
    if (!Tool(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), name},
              &out))
        return -1;
    // lpstat prints one line per job. Empty parts are skipped because splitting an empty text
    // would otherwise yield one part, and no jobs would count as 1.
    return int(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// Says where the print goes, not that it is there: a queue that has printed nothing has no file.
// Empty while there is no root_.
QString PrivateCups::OutputFile(const QString& name) const
{
    return root_ ? Path(QStringLiteral("out/%1.pdf").arg(name)) : QString();
}

QString PrivateCups::LogTail() const
{
    if (!root_) return {};
    QFile f(Path(QStringLiteral("log/error_log")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    // A log shorter than 4000 bytes comes back whole; a longer one may begin in the middle of a
    // line.
    return QString::fromLocal8Bit(all.right(4000));
}
