// One program instance for the share tests, run inside a network namespace: the main window
// offscreen in its own program folder (the test writes its boot.ini), every message box answered
// OK and written to dialogs.txt, waits scaled by --wait-scale.
//
//   share_driver --dir DIR --role sharer [--seconds N]
//       Refreshes the device list, writes ready.txt ("udp server title"), then runs until
//       DIR/stop appears or N seconds pass. At the end it writes state.txt (ScannerState) and the
//       picture kept for a remote requester to remote_scan.bmp.
//   share_driver --dir DIR --role searcher [--remote-scan] [--seconds N]
//       Presses "刷新" (the LAN search runs when "搜索共享扫描仪" is ticked), writes devices.txt
//       (one "text<TAB>item value" line per entry, UTF-8). With --remote-scan it asks the sharer
//       of the first shared entry for a scan and writes every reply code it receives to
//       replies.txt, until 11 or -1 arrives. With --press 0,1,2 it picks the first shared entry
//       as a user does and presses those buttons of 工具条1 on it, one after the other; after
//       each it writes canvas_N.bmp (the page canvas), a copy print goes to print_N.pdf, and
//       saved.txt lists the saved-file list's paths at the end.
#include "app/globals.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/printer.h"
#include "platform/wait.h"
#include "share/datagram_handler.h"
#include "share/protocol.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {
QString g_dir;

QString PathIn(const QString& name) { return g_dir + QLatin1Char('/') + name; }

void AppendLine(const QString& name, const QString& line)
{
    QFile f(PathIn(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write((line + QLatin1Char('\n')).toUtf8());
}

void WriteText(const QString& name, const QByteArray& bytes)
{
    QFile f(PathIn(name) + QStringLiteral(".part"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(bytes);
    f.close();
    QFile::remove(PathIn(name));
    QFile::rename(PathIn(name) + QStringLiteral(".part"), PathIn(name));
}

// Runs events until done() or the deadline.
bool RunEventsUntil(const std::function<bool()>& done, int seconds)
{
    QDeadlineTimer deadline(seconds * 1000);
    while (!deadline.hasExpired()) {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

int RunSharer(int seconds)
{
    MainControls& ui = MainUi();
    ui.按钮1->click();
    WriteText(QStringLiteral("ready.txt"),
              QStringLiteral("%1 %2 %3").arg(OwnUdpPort).arg(OwnServerPort).arg(ui.window->windowTitle()).toUtf8());
    RunEventsUntil([] { return QFileInfo::exists(PathIn(QStringLiteral("stop"))); }, seconds);
    WriteText(QStringLiteral("state.txt"), ScannerState.toUtf8());
    if (!RemoteScanPicture.isEmpty()) WriteText(QStringLiteral("remote_scan.bmp"), RemoteScanPicture);
    return 0;
}

// Writes every reply code to replies.txt as it is stored. Two replies can be handled in one
// round of events, so the code is looked at before every event, not once a round.
class ReplyRecorder : public QObject {
public:
    void Record()
    {
        if (RemoteReplyCode == last_) return;
        last_ = RemoteReplyCode;
        AppendLine(QStringLiteral("replies.txt"), QString::number(last_));
    }
    short Last() const { return last_; }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        Record();
        return false;
    }

private:
    short last_ = -2;
};

int RequestRemoteScan(int seconds)
{
    const MainControls& ui = MainUi();
    int entry = -1;
    for (int i = 0; i < ui.组合框1->count() && entry < 0; ++i)
        if (ui.组合框1->itemData(i).toInt() >= 100) entry = i;
    if (entry < 0) return 3;
    const SharerRecord sharer = SharerList->at(ui.组合框1->itemData(entry).toInt() / 100 - 1);
    const QString text = ui.组合框1->itemText(entry);
    const QString device = text.mid(text.indexOf(QChar(kEntryJoin)) + 1);
    // The sweep, scaled down here, leaves datagrams to absent hosts queued on the socket until
    // their address resolution gives up (about 3 s); they hold its send buffer until then.
    RunEventsUntil([] { return false; }, 4);
    RemoteReplyCode = -2;
    AwaitRemoteScanReplies(sharer.ip, sharer.udpPort);
    SendShareMessage(BuildRemoteScanRequest(ChosenLocalAddress, OwnUdpPort, OwnServerPort, device, ui.编辑框4->text(),
                                            ui.编辑框5->text(), ui.编辑框1->text(), ui.组合框2->currentData().toInt()),
                     sharer.ip, sharer.udpPort);
    ReplyRecorder recorder;
    QCoreApplication::instance()->installEventFilter(&recorder);
    const bool ended = RunEventsUntil(
        [&] {
            recorder.Record();
            return recorder.Last() == kRemoteScanReady || recorder.Last() == kRemoteScanFailed;
        },
        seconds);
    QCoreApplication::instance()->removeEventFilter(&recorder);
    EndAwaitingRemoteScanReplies();
    return ended ? 0 : 4;
}

int FirstSharedEntry()
{
    const MainControls& ui = MainUi();
    for (int i = 0; i < ui.组合框1->count(); ++i)
        if (ui.组合框1->itemData(i).toInt() >= 100) return i;
    return -1;
}

int PressButtons(const QString& positions)
{
    MainControls& ui = MainUi();
    const int entry = FirstSharedEntry();
    if (entry < 0) return 3;
    ui.组合框1->setCurrentIndex(entry);
    Q_EMIT ui.组合框1->activated(entry);
    // As in RequestRemoteScan: the sweep's datagrams to absent hosts must drain first.
    RunEventsUntil([] { return false; }, 4);
    for (const QString& position : positions.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QAction* button = ui.工具条1按钮.value(position.toInt());
        if (!button || button->isSeparator()) return 5;
        PrinterDevice::SetPdfOutputForTests(PathIn(QStringLiteral("print_%1.pdf").arg(position)));
        button->trigger();  // the remote scan runs to its end inside
        if (!MainUi().window) return 6;
        WriteText(QStringLiteral("canvas_%1.bmp").arg(position), MainUi().画板1->Snapshot());
    }
    QByteArray saved;
    for (int i = 0; i < ui.超级列表框1->topLevelItemCount(); ++i)
        saved += (ui.超级列表框1->topLevelItem(i)->text(1) + QLatin1Char('\n')).toUtf8();
    WriteText(QStringLiteral("saved.txt"), saved);
    return 0;
}

int RunSearcher(bool remoteScan, const QString& press, int seconds)
{
    MainControls& ui = MainUi();
    ui.按钮1->click();
    QByteArray listing;
    for (int i = 0; i < ui.组合框1->count(); ++i)
        listing += (ui.组合框1->itemText(i) + QLatin1Char('\t') + ui.组合框1->itemData(i).toString() + QLatin1Char('\n')).toUtf8();
    WriteText(QStringLiteral("devices.txt"), listing);
    if (!press.isEmpty()) return PressButtons(press);
    return remoteScan ? RequestRemoteScan(seconds) : 0;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    auto value = [&](const QString& name, const QString& fallback) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    g_dir = value(QStringLiteral("--dir"), QString());
    const QString role = value(QStringLiteral("--role"), QString());
    const int seconds = value(QStringLiteral("--seconds"), QStringLiteral("120")).toInt();
    if (g_dir.isEmpty() || (role != QLatin1String("sharer") && role != QLatin1String("searcher"))) {
        std::fprintf(stderr, "usage: share_driver --dir DIR --role sharer|searcher [--remote-scan] [--seconds N]\n");
        return 2;
    }
    SetWaitStepScale(value(QStringLiteral("--wait-scale"), QStringLiteral("1")).toDouble());
    SetProgramDirForTests(g_dir);
    SetDialogResponder([](const DialogCall& call) {
        AppendLine(QStringLiteral("dialogs.txt"), call.text);
        return DialogAnswer{};
    });
    InitGlobals();
    int rc = 0;
    {
        std::unique_ptr<QMainWindow> window = CreateMainWindow();
        rc = role == QLatin1String("sharer") ? RunSharer(seconds)
                                             : RunSearcher(args.contains(QStringLiteral("--remote-scan")),
                                                           value(QStringLiteral("--press"), QString()), seconds);
        DestroyMainWindow(std::move(window));
    }
    ReleaseGlobals();
    return rc;
}
