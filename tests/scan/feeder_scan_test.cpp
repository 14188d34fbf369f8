/*
 * Runs document-feeder scans against a virtual scanner, in mode 1 with its notice window and in
 * mode 2 with its dialog. A test ticks a mode, queues script steps and then presses position 4;
 * the steps poll and operate the run's window while that press is being handled, so the script
 * must be queued first and is checked for completion right after the press. Device signals fill
 * pages_ and ends_, which are compared with the saved files, the list and the queue of unsaved
 * pages. Derived fixtures add stops in mid-run and a machine that shares its scanner.
 */
#include "scan/feeder_scan.h"

#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "held_sane_read.h"
#include "share/datagram_handler.h"
#include "share/protocol.h"
#include "scan_mode_fixture.h"
#include "ui/feeder_windows_ui.h"

#include <QDialog>
#include <QHostAddress>
#include <QTcpServer>

namespace {

constexpr int kFeederSheets = 10;  // what the virtual feeder holds

// Pages and run ends are counted from the device's own signals, not from the windows or the
// folder, so a test can tell a page that was read from a page that was saved.
class FeederScanTest : public ScanModeTest {
protected:
    void SetUp() override
    {
        ScanModeTest::SetUp();
        // The scanner reads in real time: the loop's 120 steps without a page must outlast the
        // gaps between real pages (3 s here), the saves stay 50 ms apart.
        SetWaitStepScale(0.05);
        PickTestScanner();
        // Both connections come after the base set-up and the choice of scanner, so the counters
        // start at zero for the test's own scans.
        QObject::connect(ui().数码设备1, &ScannerDevice::imageAcquired, [this] { ++pages_; });
        QObject::connect(ui().数码设备1, &ScannerDevice::acquisitionEnded,
                         [this](int status, int) { ends_.push_back(status); });
    }
    // Sets both ticks explicitly, so the result is the same whichever mode was ticked before.
    // setChecked does not emit triggered, so this does not count as a user's click on the menu
    // item.
    void ChooseMode(int mode)
    {
        (mode == 1 ? ui().输稿器模式1 : ui().输稿器模式2)->setChecked(true);
        (mode == 1 ? ui().输稿器模式2 : ui().输稿器模式1)->setChecked(false);
    }
    // Both halves are needed: a page leaves the count short until its file exists, and the queue
    // must also have drained. The size is compared for equality, so one file too many keeps a
    // waiting script step from finishing instead of passing unnoticed.
    bool AllSaved(int n) const { return Saved().size() == n && QueuedFeederPages() == 0; }
    // The saves of a run: names one second apart, listed in the same order.
    void ExpectSavedInOrder(int n)
    {
        // The lists are joined into one string each so that a failure prints the whole order at
        // once. With n = 0 both expected strings are empty, which demands an empty folder and an
        // empty list.
        QStringList names, paths;
        for (int i = 0; i < n; ++i) {
            names << NameOfSave(i);
            paths << folder_ + QLatin1Char('/') + NameOfSave(i);
        }
        EXPECT_EQ(Saved().join(' ').toStdString(), names.join(' ').toStdString());
        EXPECT_EQ(ListedPaths().join(' ').toStdString(), paths.join(' ').toStdString());
    }
    // The saves hold the pages in the order they were read (pages numbered by HeldSaneReads).
    void ExpectPagesSavedInReadOrder(int n)
    {
        QStringList read, saved;
        for (int i = 0; i < n; ++i) {
            read << QString::number(i + 1);
            // The red value of the top left pixel carries the page number, so NumberPages must
            // have been called on the reads before the run. An empty result counts as -1, which
            // matches no page. If the second and third saves were swapped, "1 3 2" would be
            // compared with "1 2 3".
            const QByteArray file = ReadFileBytes(folder_ + QLatin1Char('/') + NameOfSave(i));
            saved << QString::number(file.isEmpty() ? -1 : qRed(PixelOf(file, 0, 0)));
        }
        EXPECT_EQ(saved.join(' ').toStdString(), read.join(' ').toStdString());
    }
    // The end of every run: nothing left running or pending.
    void ExpectRunOver()
    {
        // The windows, the device, the queue and the two global flags are checked separately
        // because they end at different moments: a window can be gone while pages still wait in
        // the queue and QuietSave is still 1.
        EXPECT_EQ(FeederNoticeUi(), nullptr);
        EXPECT_EQ(FeederDialogUi(), nullptr);
        EXPECT_FALSE(ui().数码设备1->Busy());
        EXPECT_EQ(QueuedFeederPages(), 0);
        EXPECT_EQ(QuietSave, 0);
        EXPECT_EQ(ScannerState, QStringLiteral("0"));
    }
    // Dereferences without a check, so it may be used only while the dialog exists. That is why
    // the first step of a mode 2 script tests FeederDialogUi() before it calls this.
    static FeederDialogControls& Dialog() { return *FeederDialogUi(); }

    // Adds up over all feeder runs of a test; a test that scans more than once resets it together
    // with ends_.
    int pages_ = 0;
    // One status per finished feeder run, in order, so its size is also the number of runs that
    // have ended.
    std::vector<int> ends_;
};

}  // namespace

// Clicking the ticked item unticks it and ticks its partner, so one of the two is ticked after
// each click. From mode 1 the clicks go: item 2 gives 2, item 2 again gives 1, item 1 gives 2,
// item 1 again gives 1.
TEST_F(FeederScanTest, ModeMenuPairSwapsTheTicksAndStoresTheTickedMode)
{
    ChooseMode(1);
    struct Step {
        QAction* item;
        int ticked;
    } steps[] = {{ui().输稿器模式2, 2}, {ui().输稿器模式2, 1}, {ui().输稿器模式1, 2}, {ui().输稿器模式1, 1}};
    for (const Step& s : steps) {
        s.item->trigger();
        EXPECT_EQ(ui().输稿器模式1->isChecked(), s.ticked == 1);
        EXPECT_EQ(ui().输稿器模式2->isChecked(), s.ticked == 2);
        // Read from the file after each click, so a mode that changed on screen but was not stored
        // fails at the step where it happened.
        EXPECT_EQ(ReadIniValue(File("boot.ini"), "设置", "输稿器模式"), QString::number(s.ticked));
    }
}

TEST_F(FeederScanTest, ModeOneSavesEveryPageTheFeederDelivers)
{
    ChooseMode(1);
    bool noticeShown = false;
    // A step that returns false is tried again later, and the next one starts after it has
    // returned true. The notice does not exist yet when the script is queued, so the first step
    // has to wait for it.
    RunScript({[&] {
                   if (!FeederNoticeUi()) return false;
                   noticeShown = FeederNoticeUi()->window->windowTitle() == QStringLiteral("提示");
                   return true;
               },
               [&] { return AllSaved(kFeederSheets) && !ui().数码设备1->Busy(); },
               [&] {
                   FeederNoticeUi()->window->close();  // its close box ends the run
                   return true;
               }});
    Press(4);
    EXPECT_TRUE(ScriptDone());
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(pages_, kFeederSheets);
    // Comparing the whole vector proves two things: the feeder ran once, and it ended because the
    // paper ran out.
    EXPECT_EQ(ends_, std::vector<int>{ScannerDevice::NoDocuments});
    ExpectSavedInOrder(kFeederSheets);
    ExpectRunOver();
    EXPECT_EQ(Messages(), QStringList{}) << "saved quietly";
    // Feeder pages pass through the canvas like other pictures, so the current picture must still
    // match what the canvas shows at the end.
    EXPECT_EQ(CurrentPicture, canvas().Snapshot());
}

TEST_F(FeederScanTest, ModeTwoRunsTheFeederAsOftenAsAskedAndSavesEveryPage)
{
    ChooseMode(2);
    // An empty count and "0" both mean one run, "2" gives 2 x 10 = 20 pages, and "-1" starts
    // nothing at all.
    const struct {
        const char* count;
        int pages;  // the virtual feeder is full again at each run
    } cases[] = {{"0", kFeederSheets}, {"", kFeederSheets}, {"2", 2 * kFeederSheets}, {"-1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // Each case starts with an empty folder, an empty list and the name counter back at zero;
        // otherwise the files of the case before would be counted and the expected names would not
        // begin at NameOfSave(0).
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        ui().超级列表框1->clear();
        names_ = pages_ = 0;
        ends_.clear();
        QStringList captions;
        RunScript({[&] {
                       if (!FeederDialogUi()) return false;
                       Dialog().编辑框1->setText(QString::fromUtf8(c.count));
                       Dialog().按钮1->click();
                       // Read in the same step as the click, before the loop can end: the caption
                       // has already changed to "暂停" if a run started, and is still "开始" for "-1".
                       captions << Dialog().按钮1->text();
                       return true;
                   },
                   [&] { return Dialog().按钮1->text() == QStringLiteral("开始") && AllSaved(c.pages); },
                   [&] {
                       Dialog().window->close();
                       return true;
                   }});
        Press(4);
        EXPECT_TRUE(ScriptDone());
        // For "-1" the later wait is met at once, since no page is expected and the caption did
        // not change; this line is what shows that the click started nothing.
        EXPECT_EQ(captions, QStringList{c.pages ? QStringLiteral("暂停") : QStringLiteral("开始")});
        EXPECT_EQ(pages_, c.pages);
        ExpectSavedInOrder(c.pages);
        ExpectRunOver();
    }
}

TEST_F(FeederScanTest, ASecondClickPausesAfterTheFeederRunUnderWay)
{
    ChooseMode(2);
    // The reads are held from the start, so the first feeder run cannot finish before the second
    // click, however fast the machine is.
    HeldSaneReads reads(ui().数码设备1, SANE_STATUS_GOOD);
    bool disabledWhileFinishing = false;
    RunScript({[&] {
                   if (!FeederDialogUi()) return false;
                   // Three runs would bring 30 pages. The 10 expected below therefore show that
                   // the pause took effect after the first run.
                   Dialog().编辑框1->setText(QStringLiteral("3"));
                   Dialog().按钮1->click();
                   return true;
               },
               [&] { return ui().数码设备1->Busy(); },
               [&] {
                   Dialog().按钮1->click();  // "暂停" while the first feeder run is under way
                   // The button is disabled while the run under way finishes, so a third click
                   // cannot start or pause anything meanwhile.
                   disabledWhileFinishing = !Dialog().按钮1->isEnabled();
                   // Comes after the click on purpose: releasing the reads first would let pages
                   // through before the pause was asked for.
                   reads.Release();
                   return true;
               },
               [&] { return Dialog().按钮1->text() == QStringLiteral("开始") && AllSaved(kFeederSheets); },
               [&] {
                   EXPECT_TRUE(Dialog().按钮1->isEnabled());
                   Dialog().window->close();
                   return true;
               }});
    Press(4);
    EXPECT_TRUE(ScriptDone());
    EXPECT_TRUE(disabledWhileFinishing);
    EXPECT_EQ(pages_, kFeederSheets) << "the run under way finishes, no further run starts";
    ExpectSavedInOrder(kFeederSheets);
    ExpectRunOver();
}

// A run stopped in the middle, by its window's button or close box. Each case gets a fresh
// scanner, whose feeder holds all its sheets.
struct MidRunStop {
    const char* name;
    int mode;
    // A plain function pointer, which lambdas without captures convert to. It looks the window up
    // when it is called, because no window exists yet when the parameters are built.
    void (*stop)();
    // May be true only for a mode 2 case, since the extra steps it adds work on the dialog.
    bool windowStaysOpen;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes, so it has to stay in the same namespace as the struct.
void PrintTo(const MidRunStop& stop, std::ostream* os) { *os << stop.name; }

class FeederStopTest : public FeederScanTest, public testing::WithParamInterface<MidRunStop> {};

TEST_P(FeederStopTest, CancelsTheScanAndKeepsThePagesThatCame)
{
    const MidRunStop& c = GetParam();
    ChooseMode(c.mode);
    HeldSaneReads reads(ui().数码设备1, SANE_STATUS_GOOD, /*held=*/false);
    // After two pages the scanner waits for paper that does not come.
    reads.HoldAfterPages(2);
    // Mode 1 and mode 2 have different windows; this asks for the one that belongs to the case.
    auto open = [&] { return c.mode == 1 ? FeederNoticeUi() != nullptr : FeederDialogUi() != nullptr; };
    std::vector<std::function<bool()>> script = {[&] {
                                                     if (!open()) return false;
                                                     // Mode 1 starts scanning with its notice, while the
                                                     // dialog of mode 2 waits for its start button.
                                                     if (c.mode == 2) FeederDialogUi()->按钮1->click();
                                                     return true;
                                                 },
                                                 [&] { return pages_ == 2; },
                                                 [&] {
                                                     c.stop();
                                                     return true;
                                                 }};
    // A stop that closes the window ends the script by itself. The dialog's stop button leaves the
    // dialog open, so two more steps wait for the run to settle and then close it.
    if (c.windowStaysOpen) {
        script.push_back([&] { return !ui().数码设备1->Busy() && QueuedFeederPages() == 0; });
        script.push_back([&] {
            EXPECT_TRUE(open());
            EXPECT_EQ(FeederDialogUi()->按钮1->text(), QStringLiteral("开始"));
            FeederDialogUi()->window->close();
            return true;
        });
    }
    RunScript(std::move(script));
    Press(4);
    EXPECT_TRUE(ScriptDone());
    // A single Cancelled entry shows that the stop reached the device and that mode 2 did not go
    // on to another run.
    EXPECT_EQ(ends_, std::vector<int>{ScannerDevice::Cancelled});
    EXPECT_EQ(pages_, 2);
    ExpectSavedInOrder(2);
    ExpectRunOver();
}

// The last argument turns each case's name into the suffix of the test name, which is why the
// names are unique and consist of letters only.
INSTANTIATE_TEST_SUITE_P(
    Stops, FeederStopTest,
    testing::Values(MidRunStop{"NoticeStopButton", 1, [] { FeederNoticeUi()->按钮1->click(); }, false},
                    MidRunStop{"NoticeClosed", 1, [] { FeederNoticeUi()->window->close(); }, false},
                    MidRunStop{"DialogStopButton", 2, [] { FeederDialogUi()->按钮2->click(); }, true},
                    MidRunStop{"DialogClosed", 2, [] { FeederDialogUi()->window->close(); }, false}),
    [](const testing::TestParamInfo<MidRunStop>& info) { return std::string(info.param.name); });

// At the device's full speed the pages come far faster than they are saved: the stop must not
// wait for the queue, and no feeder run may start after it.
TEST_P(FeederStopTest, AtFullSpeedEndsTheRunAtOnceAndSavesThePagesThatCameInOrder)
{
    const MidRunStop& c = GetParam();
    ChooseMode(c.mode);
    SetWaitStepScale(0.2);  // saves 200 ms apart
    HeldSaneReads reads(ui().数码设备1, SANE_STATUS_GOOD, /*held=*/false);
    reads.NumberPages();
    auto open = [&] { return c.mode == 1 ? FeederNoticeUi() != nullptr : FeederDialogUi() != nullptr; };
    // The starting values are chosen so that a script that breaks off early cannot pass:
    // queuedAfterStop and quietAfterStop stay 0 while the checks below ask for more than 0 and for
    // 1.
    size_t runsAtStop = 0;
    bool openAfterStop = true;
    int queuedAfterStop = 0, quietAfterStop = 0;
    std::vector<std::function<bool()>> script = {
        [&] {
            if (!open()) return false;
            if (c.mode == 2) {
                FeederDialogUi()->编辑框1->setText(QStringLiteral("3"));
                FeederDialogUi()->按钮1->click();
            }
            return true;
        },
        [&] { return !Saved().isEmpty() && QueuedFeederPages() > 1; },
        [&] {
            // Counts the runs started so far: those that have ended plus the one still reading. A
            // stop in the middle of the second run gives 1 + 1 = 2, and the final size of ends_
            // must be that same 2.
            runsAtStop = ends_.size() + (ui().数码设备1->Busy() ? 1 : 0);
            c.stop();
            return true;
        },
        [&] {
            // Sampled in the step after the stop, while pages are still queued. A stop that waited
            // for the queue would leave 0 here.
            openAfterStop = open();
            queuedAfterStop = QueuedFeederPages();
            quietAfterStop = QuietSave;
            return true;
        }};
    if (c.windowStaysOpen) {
        // All three conditions matter: the device may be idle while saves are pending, and the
        // caption returns to "开始" when the loop itself is over.
        script.push_back([&] {
            return !ui().数码设备1->Busy() && QueuedFeederPages() == 0 &&
                   FeederDialogUi()->按钮1->text() == QStringLiteral("开始");
        });
        script.push_back([&] {
            FeederDialogUi()->window->close();
            return true;
        });
    }
    RunScript(std::move(script));
    Press(4);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(ends_.size(), runsAtStop) << "no feeder run starts after the stop";
    EXPECT_EQ(openAfterStop, c.windowStaysOpen) << "the window closes at once, before the pages are saved";
    EXPECT_GT(queuedAfterStop, 0);
    EXPECT_EQ(quietAfterStop, 1);
    EXPECT_GT(pages_, 1);
    // Three runs of 10 sheets would give 30 pages, so fewer than that means the stop cut the loop
    // short. In mode 1 a single run cannot reach 30 anyway.
    EXPECT_LT(pages_, 3 * kFeederSheets);
    // How many pages came before the stop depends on timing, so the expected number is the one
    // that was counted, and each of those pages must have been saved.
    ExpectSavedInOrder(pages_);
    ExpectPagesSavedInReadOrder(pages_);
    ExpectRunOver();
}

TEST_F(FeederScanTest, AFeederRunThatBringsNoPageEndsTheLoop)
{
    ChooseMode(2);
    // With status GOOD and held reads, the device neither delivers nor fails, so the loop's own
    // step limit is the one thing that can end the run.
    const struct {
        const char* name;
        SANE_Status status;
        bool held;
    } cases[] = {
        {"no paper", SANE_STATUS_NO_DOCS, false},
        {"device error", SANE_STATUS_IO_ERROR, false},
        {"no page within the step limit", SANE_STATUS_GOOD, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so each case sets its own status and hold before the
        // press.
        HeldSaneReads reads(ui().数码设备1, c.status, c.held);
        ends_.clear();
        RunScript({[&] {
                       if (!FeederDialogUi()) return false;
                       // Asking for five runs makes the check on ends_ meaningful: a loop that
                       // carried on after an empty run would record more than one end.
                       Dialog().编辑框1->setText(QStringLiteral("5"));
                       Dialog().按钮1->click();
                       return true;
                   },
                   [&] { return Dialog().按钮1->text() == QStringLiteral("开始"); },
                   [&] {
                       Dialog().window->close();
                       return true;
                   }});
        Press(4);
        EXPECT_TRUE(ScriptDone());
        EXPECT_EQ(ends_.size(), 1u) << "one feeder run, then the loop ended";
        EXPECT_EQ(pages_, 0);
        EXPECT_TRUE(Saved().isEmpty());
        ExpectRunOver();
    }
}

// Guards against feeder settings that stay on the device: after a feeder run, position 0 must
// bring one page and end with Finished, not empty the feeder again.
TEST_F(FeederScanTest, ANormalScanAfterAFeederRunReadsOnePageFromTheFlatbed)
{
    ChooseMode(1);
    RunScript({[&] { return FeederNoticeUi() != nullptr && AllSaved(kFeederSheets) && !ui().数码设备1->Busy(); },
               [&] {
                   FeederNoticeUi()->window->close();
                   return true;
               }});
    Press(4);
    ASSERT_TRUE(ScriptDone());
    // Cleared between the two scans so that the checks below see the normal scan alone.
    pages_ = 0;
    ends_.clear();
    Press(0);
    // The wait is on the end signal and not on the page, so a second page delivered before the end
    // would still be counted.
    ASSERT_TRUE(RunUntil([&] { return !ends_.empty(); }));
    EXPECT_EQ(pages_, 1);
    EXPECT_EQ(ends_, std::vector<int>{ScannerDevice::Finished});
    EXPECT_EQ(Saved().size(), kFeederSheets) << "a normal scan saves nothing by itself";
}

// A machine that shares its scanner gets a remote-scan request while a feeder run is under way:
// the scanner is the local user's until the run's window closes.
struct RequestDuringRun {
    const char* name;
    int mode;
};

void PrintTo(const RequestDuringRun& c, std::ostream* os) { *os << c.name; }

// Adds a shared scanner to the feeder fixture. Requests are handed straight to the datagram
// handler and the answers are read from the recorded datagrams, so no second machine takes part.
class FeederSharedTest : public FeederScanTest {
protected:
    void SetUp() override
    {
        FeederScanTest::SetUp();
        ui().共享扫描仪->setChecked(true);
        // Port 0 lets the system choose a free port, so the test does not depend on a fixed one; a
        // server that is already listening is left as it is.
        ASSERT_TRUE(ui().服务器1->isListening() || ui().服务器1->listen(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(WriteSetting(SettingKey::SharedDevices, QStringLiteral("test:0") + QChar(kFieldEnd)));
        // Starts from the idle state, so that a busy reply can come only from the run that the
        // test starts.
        ScannerState = QStringLiteral("0");
    }
    void TearDown() override
    {
        // Goes before the base tear-down, so that no wait for a reply outlives the window it
        // belongs to.
        EndAwaitingRemoteScanReplies();
        FeederScanTest::TearDown();
    }
    static void DeliverRemoteScanRequest()
    {
        // Forgets earlier datagrams, so that Replies() returns just the answers to this request.
        SentDatagrams().clear();
        const QString request = BuildRemoteScanRequest(kPeer, 2030, 3550, QStringLiteral("test:0"), QStringLiteral("40"),
                                                       QStringLiteral("30"), QStringLiteral("25"), 1);
        OnMainDatagramDataArrived(EncryptLanMessage(request, ShareKey()), QHostAddress(kPeer), 2030);
    }
    static QStringList Replies()
    {
        QStringList out;
        for (const SentDatagram& d : SentDatagrams()) out << DecryptShareMessage(d.bytes, ShareKey());
        return out;
    }
    // Used both inside the request and as the sender's address, so the two agree.
    static inline const QString kPeer = QStringLiteral("198.18.0.9");
};

class FeederRunSharedTest : public FeederSharedTest, public testing::WithParamInterface<RequestDuringRun> {};

TEST_P(FeederRunSharedTest, ARemoteScanRequestGetsTheBusyReply)
{
    const RequestDuringRun& c = GetParam();
    ChooseMode(c.mode);
    HeldSaneReads reads(ui().数码设备1, SANE_STATUS_GOOD, /*held=*/false);
    // With the reads held after one page, the run of mode 1 stays between two sheets for as long
    // as the script needs.
    reads.HoldAfterPages(1);
    QStringList replies;
    std::vector<std::function<bool()>> script;
    if (c.mode == 1) {
        script = {[&] { return FeederNoticeUi() && AllSaved(1); },
                  [&] {
                      // The first page is in; the scanner waits for the next sheet.
                      DeliverRemoteScanRequest();
                      // Collected before the window closes, because the reply has to be given
                      // while the run still owns the scanner.
                      replies = Replies();
                      FeederNoticeUi()->window->close();
                      return true;
                  }};
    } else {
        script = {[&] {
                      if (!FeederDialogUi()) return false;
                      Dialog().编辑框1->setText(QStringLiteral("1"));
                      Dialog().按钮1->click();
                      return true;
                  },
                  [&] {
                      // Waits for the save before cancelling, so the page is on disk and the queue
                      // is empty when the request arrives.
                      if (!AllSaved(1)) return false;
                      ui().数码设备1->Cancel();  // the feeder run ends after its first page
                      return true;
                  },
                  [&] { return !ui().数码设备1->Busy() && Dialog().按钮1->text() == QStringLiteral("开始"); },
                  [&] {
                      // Here the device is idle and the loop is over; the open dialog is all that
                      // still keeps the scanner for the local user.
                      DeliverRemoteScanRequest();
                      replies = Replies();
                      Dialog().window->close();
                      return true;
                  }};
    }
    RunScript(std::move(script));
    Press(4);
    EXPECT_TRUE(ScriptDone());
    // The replies are joined with a separator, so a second reply after the busy one would show up
    // and fail the comparison.
    EXPECT_EQ(replies.join(QStringLiteral(" | ")).toStdString(), "@10@3");
    EXPECT_EQ(RemoteScanPicture, QByteArray()) << "nothing was scanned for the requester";
    ExpectRunOver();
}

INSTANTIATE_TEST_SUITE_P(Moments, FeederRunSharedTest,
                         testing::Values(RequestDuringRun{"ModeOneBetweenSheets", 1},
                                         RequestDuringRun{"ModeTwoDialogAfterALoop", 2}),
                         [](const testing::TestParamInfo<RequestDuringRun>& info) {
                             return std::string(info.param.name);
                         });

// Once the notice has closed, the run's last pages are still being saved: until the last save
// the scanner is the run's, for the tool bar's scan positions and for a remote request alike.
TEST_F(FeederSharedTest, TheEndOfARunIsBusyUntilItsLastSave)
{
    ChooseMode(1);
    SetWaitStepScale(0.2);  // saves 200 ms apart: the feeder is read long before they are done
    // Auto-save of normal scans is tried both ways, because it must neither change the number of
    // feeder saves nor let a press through.
    for (const bool autoSave : {false, true}) {
        SCOPED_TRACE(autoSave ? "auto-save on" : "auto-save off");
        QDir(folder_).removeRecursively();
        QDir().mkpath(folder_);
        ui().超级列表框1->clear();
        ui().普通扫描自动保存->setChecked(autoSave);
        names_ = pages_ = 0;
        ends_.clear();
        QStringList replies;
        bool closedAtPresses = false;
        int queuedAtPresses = 0;
        size_t dialogsAtPresses = 0, dialogsAfterPresses = 0;
        // Waits until the feeder has been read to its end while at least two pages are still
        // unsaved, which leaves time for the presses after the window has closed.
        RunScript({[&] { return FeederNoticeUi() && !Saved().isEmpty() && QueuedFeederPages() > 1 && !ui().数码设备1->Busy(); },
                   [&] {
                       FeederNoticeUi()->window->close();
                       return true;
                   },
                   [&] {
                       closedAtPresses = FeederNoticeUi() == nullptr;
                       queuedAtPresses = QueuedFeederPages();
                       dialogsAtPresses = RecordedDialogs().size();
                       // Position 4 is among them, so a second feeder run must be refused as well
                       // as the other scans.
                       for (int position : {0, 1, 2, 4, 5}) Press(position);
                       dialogsAfterPresses = RecordedDialogs().size();
                       DeliverRemoteScanRequest();
                       replies = Replies();
                       return true;
                   }});
        Press(4);
        EXPECT_TRUE(ScriptDone());
        EXPECT_TRUE(closedAtPresses);
        // Confirms that the presses really fell into the saving phase; with an empty queue the
        // checks below would prove nothing.
        EXPECT_GT(queuedAtPresses, 0) << "pressed while the last pages were still being saved";
        EXPECT_EQ(dialogsAfterPresses, dialogsAtPresses) << "ignored quietly: no beep, no message";
        EXPECT_EQ(replies.join(QStringLiteral(" | ")).toStdString(), "@10@3");
        EXPECT_EQ(ends_, std::vector<int>{ScannerDevice::NoDocuments}) << "no other scan started";
        EXPECT_EQ(pages_, kFeederSheets);
        ExpectSavedInOrder(kFeederSheets);
        ExpectRunOver();
    }
    // Unticks the option again so that it does not stay on after the last pass.
    ui().普通扫描自动保存->setChecked(false);
}

// The user's default: tiny feeder pages with the small-picture hint on, answered after a while
// as a user reads it. It must not open between the pages (each box let the next page overtake
// the one before), only once after the run.
TEST_F(FeederScanTest, TheSmallPictureHintComesOnceAfterTheRunAndThePagesKeepTheirOrder)
{
    ChooseMode(1);
    // The setting says that the hint is off, so "0" switches the hint on.
    WriteSetting(SettingKey::SmallHintOff, QStringLiteral("0"));
    const QString hint = QStringLiteral("系统检测到图片分辨率偏小，如果图片过小无法正常浏览请设置扫描分辨率，建议设置 300 。"
                                        "点击【取消】后续将不再提示");
    HeldSaneReads reads(ui().数码设备1, SANE_STATUS_GOOD, /*held=*/false);
    reads.NumberPages();
    int hints = 0;
    bool runOverAtHint = false;
    SetDialogResponder([&](const DialogCall& call) {
        if (call.text == hint) {
            ++hints;
            runOverAtHint = AllSaved(kFeederSheets) && FeederNoticeUi() == nullptr;
            // Keeps events running while the box is open, which gives a further page the chance to
            // arrive and be saved out of turn.
            PumpFor(300);
        }
        return DialogAnswer{};
    });
    RunScript({[&] { return FeederNoticeUi() && AllSaved(kFeederSheets) && !ui().数码设备1->Busy(); },
               [&] {
                   FeederNoticeUi()->window->close();
                   return true;
               }});
    Press(4);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(pages_, kFeederSheets);
    ExpectSavedInOrder(kFeederSheets);
    ExpectRunOver();
    ExpectPagesSavedInReadOrder(kFeederSheets);
    EXPECT_EQ(hints, 1);
    EXPECT_TRUE(runOverAtHint);
    // Only a cancelled hint stores "1"; the default answer of the responder is OK and must leave
    // the hint on.
    EXPECT_NE(ReadSetting(SettingKey::SmallHintOff), QStringLiteral("1")) << "answered OK";
}
