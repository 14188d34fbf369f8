// The datagram handler with injected senders and real enciphered datagrams.
#include "held_sane_read.h"
#include "platform/gbk.h"
#include "app/main_toolbar.h"
#include "scan/scan_start.h"
#include "share/lan_search.h"
#include "share/loopback_client.h"
#include "share/picture_responder.h"
#include "share/share_window_fixture.h"

#include <QTcpServer>

namespace {

// Hands the datagram handler messages with a chosen sender address and port, then checks the
// recorded answers and the globals it works on, such as ScannerState, ServingRemoteScan,
// RemoteScanPicture and RemoteReplyCode. Serving tests start sharing and name the shared devices
// before they deliver a request; searching tests tick the search switch and deliver replies from
// inside the running search. A served scan waits in steps, and the wait-step hook is where a test
// acts in the middle of one. The list of sent datagrams keeps growing, so tests with several
// deliveries clear it between checks.
class DatagramHandlerTest : public ShareWindowTest {
protected:
    // Runs a search on 192.168.1.5 and lets deliver() run during the sweep's first pause.
    void DuringSearch(const std::function<void()>& deliver)
    {
        SetMachineAddressesForTests(QStringList{QStringLiteral("192.168.1.5")});
        bool done = false;
        SetWaitStepHookForTests([&] {
            // The hook may fire on many steps, but deliver() has to run once. Setting done before
            // the call also covers a wait step that is entered from inside deliver().
            if (done || !SharedScannerSearchRunning()) return;
            done = true;
            deliver();
        });
        SearchSharedScanners();
        // The hook refers to locals of this function, so it has to be taken out before they go out
        // of scope.
        SetWaitStepHookForTests(nullptr);
        AddSharedScannersToDeviceList();
        // Leaves the caller an empty list, so that what the search itself sent is not taken for an
        // answer to the delivered replies.
        SentDatagrams().clear();
    }
    // Gives the plain text of a reply; Deliver() takes such text, while DeliverBytes() takes bytes
    // that are already enciphered. With no names, stored stays empty and the reply lists no
    // device.
    static QString ReplyFrom(const QString& address, int udp, int server, const QStringList& names,
                             const QString& shareName)
    {
        QString stored;
        for (const QString& n : names) stored += F(n);
        return BuildDiscoveryReply(address, udp, server, stored, shareName);
    }
};

TEST_F(DatagramHandlerTest, DiscoveryIsAnsweredFromTheOwnAddressInThePeersNetwork)
{
    // The address outside the peer's network comes first, so simply answering with the first own
    // address would fail the test.
    SetMachineAddressesForTests(QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("192.168.1.40")});
    StartSharing();
    // Differs from the requester's 2030. The answer must go to 2030 but carry 3050, so a mix-up of
    // the two ports shows.
    OwnUdpPort = 3050;
    OwnShareName = QStringLiteral("前台");
    ASSERT_TRUE(WriteSetting(SettingKey::SharedDevices, F(QStringLiteral("扫描仪甲")) + F(QStringLiteral("扫描仪乙"))));

    Deliver(DiscoveryRequestFrom(QStringLiteral("192.168.1.23"), 2030), QStringLiteral("192.168.1.23"), 2030);

    // The device part holds the two stored names followed by one empty entry, which belongs to the
    // expected text.
    const QString expected = QStringLiteral("@01@") + G(F("192.168.1.40") + F("3050") + F(QString::number(OwnServerPort))) +
                             G(F(QStringLiteral("扫描仪甲")) + F(QStringLiteral("扫描仪乙")) + F(QString())) +
                             G(QStringLiteral("前台"));
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("192.168.1.23:2030 ") + expected});
}

TEST_F(DatagramHandlerTest, WhichOwnAddressAnswersADiscovery)
{
    struct Case {
        const char* name;
        QStringList own;
        QString answeredFrom;  // "" = no answer
    };
    const Case cases[] = {
        {"second address in the peer's network", {"10.0.0.5", "192.168.1.40"}, "192.168.1.40"},
        {"text that holds the peer's network", {"192.168.10.7"}, "192.168.10.7"},
        {"peer's network before an address that only holds its text", {"192.168.10.7", "192.168.1.40"},
         "192.168.1.40"},
        {"peer's network before an address that holds it further on", {"10.192.168.1", "192.168.1.40"},
         "192.168.1.40"},
        {"first of two matching", {"192.168.1.9", "192.168.1.40"}, "192.168.1.9"},
        {"no address in the peer's network", {"10.0.0.5", "172.16.1.2"}, ""},
        {"no address at all", {}, ""},
    };
    StartSharing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The addresses change while sharing is already running, so the choice has to be made anew
        // for each request and not once at the start.
        SetMachineAddressesForTests(c.own);
        SentDatagrams().clear();
        Deliver(DiscoveryRequestFrom(QStringLiteral("192.168.1.23")), QStringLiteral("192.168.1.23"), 2030);
        if (c.answeredFrom.isEmpty()) {
            EXPECT_TRUE(SentDatagrams().empty());
            continue;
        }
        ASSERT_EQ(SentDatagrams().size(), 1u);
        const auto reply = ParseShareMessage(DecryptShareMessage(SentDatagrams()[0].bytes, ShareKey()));
        // Stops the test before the std::get below could throw on another kind of message, or the
        // dereference could meet an empty result.
        ASSERT_TRUE(reply && std::holds_alternative<DiscoveryReply>(*reply));
        EXPECT_EQ(std::get<DiscoveryReply>(*reply).sender.address, c.answeredFrom);
    }
}

TEST_F(DatagramHandlerTest, NoSharedDevicesAnswerWithAnEmptyList)
{
    StartSharing();
    Deliver(DiscoveryRequestFrom(QStringLiteral("198.18.0.9")), QStringLiteral("198.18.0.9"), 2030);
    ASSERT_EQ(SentDatagrams().size(), 1u);
    const QString text = DecryptShareMessage(SentDatagrams()[0].bytes, ShareKey());
    // The empty list is checked in the raw text as well as after parsing, so a reply that lacks
    // the device part altogether would not pass.
    EXPECT_TRUE(text.contains(QStringLiteral("\x02\x01\x02")));
    const auto reply = ParseShareMessage(text);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(std::get<DiscoveryReply>(*reply).deviceNames.isEmpty());
}

// A request is served when sharing is ticked and the picture server listens; the search switch
// makes no difference. With sharing ticked but the server down nothing is sent, since a requester
// could not fetch its picture.
TEST_F(DatagramHandlerTest, RequestsAreServedOnlyWhileSharingIsTickedAndTheServerListens)
{
    struct Case {
        const char* name;
        bool share, search, listening;
        bool answered;
    };
    const Case cases[] = {
        {"sharing and server", true, false, true, true},
        {"sharing and searching", true, true, true, true},
        {"sharing ticked, server down", true, false, false, false},
        {"only searching", false, true, true, false},
        {"neither switch", false, false, true, false},
    };
    ShareLocalDevices({QStringLiteral("test:0")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui().共享扫描仪->setChecked(c.share);
        ui().搜索共享扫描仪->setChecked(c.search);
        // Touches the server only when its state has to change: the third case closes it and the
        // fourth opens it again. Port 0 lets the system pick a free port.
        if (!c.listening)
            ui().服务器1->close();
        else if (!ui().服务器1->isListening())
            ASSERT_TRUE(ui().服务器1->listen(QHostAddress::LocalHost, 0));
        ScannerState = QStringLiteral("3");  // a busy sharer answers at once
        SentDatagrams().clear();
        Deliver(DiscoveryRequestFrom(QStringLiteral("198.18.0.9")), QStringLiteral("198.18.0.9"), 2030);
        Deliver(RemoteScanRequestFrom(QStringLiteral("198.18.0.9"), QStringLiteral("test:0")),
                QStringLiteral("198.18.0.9"), 2030);
        // One discovery and one scan request were delivered, so the count is either two answers or
        // none; a single answer would mean the two kinds follow different rules.
        EXPECT_EQ(SentDatagrams().size(), c.answered ? 2u : 0u);
    }
}

// The current state goes back as the reply code, so state 3 gives @10@3. No scan is started and
// the state is left as it was.
TEST_F(DatagramHandlerTest, BusySharerAnswersWithItsScannerState)
{
    StartSharing();
    ShareLocalDevices({QStringLiteral("test:0")});
    for (const char* state : {"3", "2"}) {
        SCOPED_TRACE(state);
        ScannerState = QString::fromLatin1(state);
        SentDatagrams().clear();
        // The request comes from port 3050 instead of 2030, which shows that the answer goes back
        // to the port of the request.
        Deliver(RemoteScanRequestFrom(QStringLiteral("198.18.0.9"), QStringLiteral("test:0"), 3050),
                QStringLiteral("198.18.0.9"), 3050);
        EXPECT_EQ(Sent(), QStringList{QStringLiteral("198.18.0.9:3050 @10@") + QString::fromLatin1(state)});
        EXPECT_EQ(ScannerState, QString::fromLatin1(state));
        EXPECT_EQ(ServingRemoteScan, 0);
    }
}

TEST_F(DatagramHandlerTest, OnlySharedLocalDevicesAreScannedForARequester)
{
    StartSharing();
    ShareLocalDevices({QStringLiteral("test:0"), QStringLiteral("甲机\x05test:1")});
    // Puts the second shared name into the device box too, so its refusal cannot come from its
    // being absent there.
    ui().组合框1->addItem(QStringLiteral("甲机\x05test:1"), 100);
    // Each name fails in its own way: test:1 is shared only as the tail of a longer name, the
    // longer name is shared and listed but not a local device, the third is empty, and TEST:0
    // differs in case from the shared test:0.
    const char* refused[] = {"test:1", "甲机\x05test:1", "", "TEST:0"};
    for (const char* device : refused) {
        SCOPED_TRACE(device);
        SentDatagrams().clear();
        Deliver(RemoteScanRequestFrom(QStringLiteral("198.18.0.9"), QString::fromUtf8(device)),
                QStringLiteral("198.18.0.9"), 2030);
        // A refusal is a single -1, without the 10 that announces a started scan.
        EXPECT_EQ(Sent(), QStringList{QStringLiteral("198.18.0.9:2030 @10@-1")});
        EXPECT_EQ(ScannerState, QStringLiteral("0"));
        EXPECT_TRUE(RemoteScanPicture.isEmpty());
    }
}

TEST_F(DatagramHandlerTest, EmptyDeviceListRefusesEveryRequest)
{
    StartSharing();
    // Writes the setting directly and leaves out ShareLocalDevices(). The name is therefore shared
    // while the device list has nothing to match it, and the request must be refused.
    ASSERT_TRUE(WriteSetting(SettingKey::SharedDevices, F(QStringLiteral("test:0"))));
    Deliver(RemoteScanRequestFrom(QStringLiteral("198.18.0.9"), QStringLiteral("test:0")), QStringLiteral("198.18.0.9"), 2030);
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("198.18.0.9:2030 @10@-1")});
}

// A successful serve sends 10 when the scan starts, waits in steps for the picture, and sends 11
// once RemoteScanPicture holds it. Deliver() returns after all of that, so the checks can follow
// directly.
TEST_F(DatagramHandlerTest, ServedScanRunsOnTheMatchingSourceAndKeepsThePicture)
{
    StartSharing();
    // The request names the second device, so a serve that took the first source would be noticed.
    ShareLocalDevices({QStringLiteral("test:0"), QStringLiteral("test:1")});
    const QByteArray shownBefore = canvas().Snapshot();
    QStringList statesDuringWait;
    SetWaitStepHookForTests([&] {
        // Keeps the values of the first wait step only: state 2 and ServingRemoteScan 1. Both have
        // to be back at 0 after the serve.
        if (statesDuringWait.isEmpty()) statesDuringWait << ScannerState << QString::number(ServingRemoteScan);
    });
    Deliver(RemoteScanRequestFrom(QStringLiteral("198.18.0.9"), QStringLiteral("test:1")), QStringLiteral("198.18.0.9"), 2030);

    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("198.18.0.9:2030 @10@10"), QStringLiteral("198.18.0.9:2030 @10@11")}));
    EXPECT_EQ(statesDuringWait, (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(ui().数码设备1->CurrentSourceName(), QStringLiteral("test:1"));
    EXPECT_FALSE(DecodeBmp(RemoteScanPicture).isNull());
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
    EXPECT_EQ(ServingRemoteScan, 0);
    // The requester's picture is not shown here.
    EXPECT_EQ(canvas().Snapshot(), shownBefore);
}

// Cancelling the options dialog ends the acquisition without a page. The serve has to notice this
// and send -1 straight away instead of waiting for a picture that will not come.
TEST_F(DatagramHandlerTest, AcquisitionEndingWithoutAPageFailsTheRequestAtOnce)
{
    StartSharing();
    ShareLocalDevices({QStringLiteral("test:0")});
    ui().提示界面->setChecked(true);
    ScannerDevice::SetOptionsDialogResponderForTests([](QDialog&) { return false; });  // Cancel
    int steps = 0;
    SetWaitStepHookForTests([&] { ++steps; });
    Deliver(RemoteScanRequestFrom(QStringLiteral("198.18.0.9"), QStringLiteral("test:0")), QStringLiteral("198.18.0.9"), 2030);
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("198.18.0.9:2030 @10@10"), QStringLiteral("198.18.0.9:2030 @10@-1")}));
    // No wait step at all was taken, which tells an immediate failure from a wait that ran out;
    // both send the same -1.
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
    EXPECT_EQ(ServingRemoteScan, 0);
}

TEST_F(DatagramHandlerTest, AFailedServeHandsTheRequesterNoPictureOfAnEarlierOne)
{
    StartSharing();
    ShareLocalDevices({QStringLiteral("test:0")});
    // Stands for a picture left from an earlier serve. If the failing serve did not clear it, the
    // next client from the new requester's address could be handed this page.
    RemoteScanPicture = QByteArray("the page scanned for the machine before");
    ui().提示界面->setChecked(true);
    ScannerDevice::SetOptionsDialogResponderForTests([](QDialog&) { return false; });  // Cancel
    // A loopback address, so that the same address that asked for the scan can also connect to the
    // local picture server below.
    const QString requester = QStringLiteral("127.0.0.2");
    Deliver(RemoteScanRequestFrom(requester, QStringLiteral("test:0")), requester, 2030);
    ASSERT_EQ(Sent(), (QStringList{requester + QStringLiteral(":2030 @10@10"), requester + QStringLiteral(":2030 @10@-1")}));

    // A requester that asks for the picture all the same gets an empty one.
    LoopbackClient client(ui().服务器1->serverPort(), QHostAddress(requester));
    ASSERT_TRUE(client.WaitConnected());
    client.Send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.WaitClosed());
    // The whole response is the header for a length of 0, with no byte of a body behind it.
    EXPECT_EQ(client.Received(), PictureResponseHeader(0));
}

// Reads are held back until the wait is over, so the serve gives up with -1. The test then checks
// that the late page does not become a remote picture, and that the failed serve does not block
// the next one.
TEST_F(DatagramHandlerTest, NoPictureWithinTheWaitFailsAndTheNextRequestIsServed)
{
    StartSharing();
    ShareLocalDevices({QStringLiteral("test:0")});
    // The device has nothing ready until the wait is over, however fast it reads.
    HeldSaneReads reads(MainUi().数码设备1, SANE_STATUS_GOOD);
    Deliver(RemoteScanRequestFrom(QStringLiteral("198.18.0.9"), QStringLiteral("test:0")), QStringLiteral("198.18.0.9"), 2030);
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("198.18.0.9:2030 @10@10"), QStringLiteral("198.18.0.9:2030 @10@-1")}));
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
    EXPECT_EQ(ServingRemoteScan, 0);
    EXPECT_TRUE(RemoteScanPicture.isEmpty());

    // The late page arrives as an ordinary local picture.
    reads.Release();
    // Waits until the device is idle and no picture is pending, because a device still busy with
    // the old page could not serve the second request.
    ASSERT_TRUE(RunUntil([] { return !MainUi().数码设备1->Busy() && PicturePending == 0; }, 120000));
    // The condition never holds, so this runs events up to the limit and gives anything queued by
    // the late page time to do its work before the check.
    RunUntil([] { return false; }, 200);
    EXPECT_TRUE(RemoteScanPicture.isEmpty());

    SentDatagrams().clear();
    SetWaitStepScale(1.0);  // room for a 50 dpi page
    // The same request as before, now with unheld reads and full-length wait steps, has to succeed
    // with 10 and 11.
    Deliver(RemoteScanRequestFrom(QStringLiteral("198.18.0.9"), QStringLiteral("test:0")), QStringLiteral("198.18.0.9"), 2030);
    SetWaitStepScale(0.001);
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("198.18.0.9:2030 @10@10"), QStringLiteral("198.18.0.9:2030 @10@11")}));
    EXPECT_FALSE(RemoteScanPicture.isEmpty());
}

// Within the first wait step of one serve, the hook tries a local scan, a second scan request and
// a discovery request. The local scan must not change the state, the second requester gets the
// busy code 2, discovery is answered as usual, and the first serve still ends with 11.
TEST_F(DatagramHandlerTest, WhileServingLocalScansAreRefusedAndOtherRequestsGetTheBusyReply)
{
    StartSharing();
    ShareLocalDevices({QStringLiteral("test:0")});
    bool acted = false;
    QString stateAfterLocalStart;
    SetWaitStepHookForTests([&] {
        if (acted) return;
        // Set before the calls below, because they could reach a wait step themselves and enter
        // this hook again.
        acted = true;
        StartScan();
        stateAfterLocalStart = ScannerState;
        Deliver(RemoteScanRequestFrom(QStringLiteral("198.18.0.77"), QStringLiteral("test:0")), QStringLiteral("198.18.0.77"), 2030);
        Deliver(DiscoveryRequestFrom(QStringLiteral("198.18.0.77")), QStringLiteral("198.18.0.77"), 2030);
    });
    Deliver(RemoteScanRequestFrom(QStringLiteral("198.18.0.9"), QStringLiteral("test:0")), QStringLiteral("198.18.0.9"), 2030);
    EXPECT_EQ(stateAfterLocalStart, QStringLiteral("2"));
    const QStringList sent = Sent();
    // Has to stop the test on a wrong count, since the lines below index the list.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0], QStringLiteral("198.18.0.9:2030 @10@10"));
    EXPECT_EQ(sent[1], QStringLiteral("198.18.0.77:2030 @10@2"));
    // Compares only the marker; which address and devices a discovery answer carries is covered by
    // the tests above.
    EXPECT_TRUE(sent[2].startsWith(QStringLiteral("198.18.0.77:2030 @01@")));
    EXPECT_EQ(sent[3], QStringLiteral("198.18.0.9:2030 @10@11"));
    EXPECT_FALSE(RemoteScanPicture.isEmpty());
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
}

// Covers the moment between the arrival of the page and the final reply. The serve still counts as
// running there, so neither a second requester nor a local button press may start a scan or
// replace the picture.
TEST_F(DatagramHandlerTest, ARequestAsThePictureArrivesIsAnsweredBusyAndTheFirstRequesterKeepsItsPicture)
{
    StartSharing();
    ShareLocalDevices({QStringLiteral("test:0")});
    // With automatic saving on, a local press that was wrongly accepted would leave a save
    // pending, which the checks on PicturePending and Busy() would show.
    ui().普通扫描自动保存->setChecked(true);
    const QString first = QStringLiteral("127.0.0.2");
    const QString second = QStringLiteral("127.0.0.3");
    // Runs right behind the picture-arrival handler, in the same round of events.
    bool arrived = false;
    QString stateAtArrival;
    // Qt calls slots in the order of their connection, so this one, connected after the window was
    // built, comes after the window's own.
    QObject::connect(ui().数码设备1, &ScannerDevice::imageAcquired, ui().window, [&] {
        if (arrived) return;
        arrived = true;
        Deliver(RemoteScanRequestFrom(second, QStringLiteral("test:0")), second, 2030);
        OnMainToolbarButtonClick(0);  // "普通扫描" on the local device
        stateAtArrival = ScannerState;
    });
    Deliver(RemoteScanRequestFrom(first, QStringLiteral("test:0")), first, 2030);

    // The busy reply to the second requester lies between the 10 and the 11 of the first, which
    // proves that the request came in before the serve had ended.
    EXPECT_EQ(Sent(), (QStringList{first + QStringLiteral(":2030 @10@10"), second + QStringLiteral(":2030 @10@2"),
                                   first + QStringLiteral(":2030 @10@11")}));
    EXPECT_EQ(stateAtArrival, QStringLiteral("2"));
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
    // The local press was refused quietly: no scan, no save waiting for a page.
    EXPECT_FALSE(ui().数码设备1->Busy());
    EXPECT_EQ(PicturePending, 0);
    EXPECT_TRUE(Messages().isEmpty());

    ASSERT_FALSE(DecodeBmp(RemoteScanPicture).isNull());
    LoopbackClient client(ui().服务器1->serverPort(), QHostAddress(first));
    ASSERT_TRUE(client.WaitConnected());
    client.Send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(client.WaitClosed());
    // The header has to give the exact picture size, and the body has to be the kept picture byte
    // for byte.
    EXPECT_EQ(client.Received(), PictureResponseHeader(RemoteScanPicture.size()) + RemoteScanPicture);
}

TEST_F(DatagramHandlerTest, AReplayedRequestIsNotServedAndAFreshOneFromTheSamePeerIs)
{
    StartSharing();
    ShareLocalDevices({QStringLiteral("test:0")});
    const QString peer = QStringLiteral("198.18.0.9");
    const QStringList served{peer + QStringLiteral(":2030 @10@10"), peer + QStringLiteral(":2030 @10@11")};
    // Enciphered once and kept, because a replay means the very same bytes. The last request of
    // the test has the same text but is enciphered anew by Deliver(), and so counts as fresh.
    const QByteArray captured = EncryptLanMessage(RemoteScanRequestFrom(peer, QStringLiteral("test:0")), ShareKey());
    DeliverBytes(captured, peer, 2030);
    ASSERT_EQ(Sent(), served);
    SentDatagrams().clear();
    // A recognisable text in place of the picture. A serve started by the replay would clear or
    // replace it, so its survival shows that the replay was dropped before any work began.
    RemoteScanPicture = QByteArray("the picture the peer has not fetched yet");

    DeliverBytes(captured, peer, 2030);
    // Lets work that the replay might have queued run first, so the checks do not pass merely
    // because it had not started yet.
    QApplication::processEvents();
    EXPECT_TRUE(SentDatagrams().empty());
    EXPECT_EQ(RemoteScanPicture, QByteArray("the picture the peer has not fetched yet"));
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
    EXPECT_EQ(ServingRemoteScan, 0);
    EXPECT_FALSE(ui().数码设备1->Busy());

    Deliver(RemoteScanRequestFrom(peer, QStringLiteral("test:0")), peer, 2030);
    EXPECT_EQ(Sent(), served);
    EXPECT_FALSE(DecodeBmp(RemoteScanPicture).isNull());
}

// The first delivery sets the code to 11. After the reset to -2, a code that none of the replies
// here carries, the same bytes from the same address and port must leave it alone.
TEST_F(DatagramHandlerTest, AReplayedReplyDoesNotReachTheWaitingRequester)
{
    ui().搜索共享扫描仪->setChecked(true);
    AwaitRemoteScanReplies(QStringLiteral("192.168.1.7"), 3050);
    const QByteArray ready = EncryptLanMessage(QStringLiteral("@10@11"), ShareKey());
    RemoteReplyCode = -2;
    DeliverBytes(ready, QStringLiteral("192.168.1.7"), 3050);
    EXPECT_EQ(RemoteReplyCode, 11);
    RemoteReplyCode = -2;
    DeliverBytes(ready, QStringLiteral("192.168.1.7"), 3050);
    EXPECT_EQ(RemoteReplyCode, -2);
}

TEST_F(DatagramHandlerTest, WindowClosingWhileServingEndsTheServeQuietly)
{
    StartSharing();
    ShareLocalDevices({QStringLiteral("test:0")});
    SetWaitStepHookForTests([this] {
        // Runs on the first wait step; the check keeps a later step from destroying the window a
        // second time.
        if (window_) DestroyMainWindow(std::move(window_));
    });
    Deliver(RemoteScanRequestFrom(QStringLiteral("198.18.0.9"), QStringLiteral("test:0"), 2030, QStringLiteral("600")),
            QStringLiteral("198.18.0.9"), 2030);
    // The requester gets only the 10, with neither 11 nor -1 behind it. From here on only globals
    // are checked, because the controls went with the window.
    EXPECT_EQ(Sent(), QStringList{QStringLiteral("198.18.0.9:2030 @10@10")});
    EXPECT_EQ(ServingRemoteScan, 0);
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
}

TEST_F(DatagramHandlerTest, RepliesDuringASearchAreRecordedOnePerAddress)
{
    ui().搜索共享扫描仪->setChecked(true);
    DuringSearch([] {
        Deliver(ReplyFrom("192.168.1.7", 2030, 3550, {QStringLiteral("旧名")}, QStringLiteral("甲")), "192.168.1.7", 2030);
        Deliver(ReplyFrom("192.168.1.8", 3050, 3560, {}, QStringLiteral("乙")), "192.168.1.8", 3050);
        Deliver(ReplyFrom("192.168.1.7", 3050, 3640, {QStringLiteral("扫描仪一"), QStringLiteral("扫描仪二")},
                          QStringLiteral("甲二")),
                "192.168.1.7", 3050);
    });
    ASSERT_EQ(SharerList->size(), 2);
    const SharerRecord& first = SharerList->at(0);
    EXPECT_EQ(first.ip, QStringLiteral("192.168.1.7"));
    EXPECT_EQ(first.udpPort, 3050);
    EXPECT_EQ(first.serverPort, 3640);
    EXPECT_EQ(first.deviceNames, (QStringList{QStringLiteral("扫描仪一"), QStringLiteral("扫描仪二")}));
    EXPECT_EQ(first.shareName, QStringLiteral("甲二"));
    EXPECT_EQ(SharerList->at(1).ip, QStringLiteral("192.168.1.8"));
    EXPECT_TRUE(SharerList->at(1).deviceNames.isEmpty());
    // Follows the last reply that came in, not the last record of the list.
    EXPECT_EQ(ReceivedShareName, QStringLiteral("甲二"));
    EXPECT_EQ(FindSharerByAddress(QStringLiteral("192.168.1.8")), 2);
    EXPECT_EQ(FindSharerByAddress(QStringLiteral("192.168.1.80")), 0);
}

TEST_F(DatagramHandlerTest, ReplyListsAreCutToTheirLimits)
{
    ui().搜索共享扫描仪->setChecked(true);
    QStringList many;
    for (int i = 0; i < 70; ++i) many << QStringLiteral("设备%1").arg(i);
    // A name that is too long is shortened and keeps its place in the list; it is not dropped.
    many[0] = QString(200, QLatin1Char('x'));
    DuringSearch([&] { Deliver(ReplyFrom("192.168.1.7", 2030, 3550, many, QStringLiteral("甲")), "192.168.1.7", 2030); });
    ASSERT_EQ(SharerList->size(), 1);
    const QStringList& names = SharerList->at(0).deviceNames;
    ASSERT_EQ(names.size(), kMaxReplyDevices);
    EXPECT_EQ(names[0], QString(kMaxDeviceNameLength, QLatin1Char('x')));
    // The 70 names are numbered from 0, so number 63 as the last one means that the first 64 were
    // kept and the other 6 cut off.
    EXPECT_EQ(names.last(), QStringLiteral("设备63"));
}

TEST_F(DatagramHandlerTest, RemoteScanRepliesReachTheRequesterOnlyFromTheAwaitedSharer)
{
    ui().搜索共享扫描仪->setChecked(true);
    struct Case {
        const char* name;
        const char* text;
        const char* from;
        int port;
        short code;  // RemoteReplyCode afterwards, starting from -2
    };
    const Case cases[] = {
        {"started", "@10@10", "192.168.1.7", 3050, 10},
        {"ready", "@10@11", "192.168.1.7", 3050, 11},
        {"failed", "@10@-1", "192.168.1.7", 3050, -1},
        {"busy with a local scan", "@10@3", "192.168.1.7", 3050, 3},
        {"another machine", "@10@11", "192.168.1.70", 3050, -2},
        {"another port of the sharer", "@10@11", "192.168.1.7", 2030, -2},
        {"not a number", "@10@ok", "192.168.1.7", 3050, -2},
        {"nothing behind the marker", "@10@", "192.168.1.7", 3050, -2},
        {"huge code is clamped", "@10@99999999999", "192.168.1.7", 3050, 32767},
    };
    AwaitRemoteScanReplies(QStringLiteral("192.168.1.7"), 3050);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteReplyCode = -2;
        Deliver(QString::fromUtf8(c.text), QString::fromUtf8(c.from), c.port);
        EXPECT_EQ(RemoteReplyCode, c.code);
    }
    // After this call even a reply from the sharer just awaited is ignored.
    EndAwaitingRemoteScanReplies();
    RemoteReplyCode = -2;
    Deliver(QStringLiteral("@10@11"), QStringLiteral("192.168.1.7"), 3050);
    EXPECT_EQ(RemoteReplyCode, -2);
    // The list was not cleared on the way, so this covers all replies delivered above: none of
    // them drew an answer.
    EXPECT_TRUE(SentDatagrams().empty());
}

// Datagrams that must change nothing and draw no answer, each enciphered with the share key
// unless the cipher is the point.
struct DropCase {
    const char* name;
    // A function instead of finished bytes, so the enciphering with ShareKey() happens inside the
    // running test and not while the list of cases is built.
    std::function<QByteArray()> bytes;
    const char* from;
    int port;
    bool answeredBefore = false;  // the same bytes were delivered, and answered, just before
};
// Printed by name in test listings.
void PrintTo(const DropCase& c, std::ostream* os)
{
    *os << c.name;
}


QByteArray Sealed(const QString& text) { return EncryptLanMessage(text, ShareKey()); }

// Takes the ports as text, so a case can hold values such as 20x0 that the numeric parameters of
// BuildDiscoveryRequest() could not express.
QString Request(const char* address, const char* udp, const char* server)
{
    return QStringLiteral("#01#") + G(F(QString::fromUtf8(address)) + F(QString::fromUtf8(udp)) + F(QString::fromUtf8(server)));
}

// Apart from the point each case is about, address and port agree with the sender, so another
// check does not hide the one meant. The request with port 0 is therefore sent from port 0. The
// port 67566 is 65536 + 2030: cut to 16 bits it would become the sender's real port and slip
// through.
std::vector<DropCase> DropCases()
{
    const QString okRequest = BuildDiscoveryRequest(QStringLiteral("198.18.0.9"), 2030, 3550);
    const QString okScan = BuildRemoteScanRequest(QStringLiteral("198.18.0.9"), 2030, 3550, QStringLiteral("test:0"),
                                                  QStringLiteral("210"), QStringLiteral("297"), QStringLiteral("50"), 2);
    const QString okReply = BuildDiscoveryReply(QStringLiteral("198.18.0.9"), 2030, 3550, F(QStringLiteral("x")), QStringLiteral("y"));
    // The lambdas run long after this function has returned, so they capture the texts by value.
    return {
        {"plain text", [=] { return ToGbk(okRequest); }, "198.18.0.9", 2030},
        {"another key", [=] { return EncryptLanMessage(okRequest, DeriveShareCipherKey(QStringLiteral("zz9zz9"))); }, "198.18.0.9", 2030},
        {"truncated cipher text", [=] { return Sealed(okRequest).left(45); }, "198.18.0.9", 2030},
        {"shorter than nonce and tag", [=] { return Sealed(okRequest).left(30); }, "198.18.0.9", 2030},
        {"one byte flipped", [=] { QByteArray b = Sealed(okRequest); b[50] = char(b[50] ^ 1); return b; }, "198.18.0.9", 2030},
        {"empty datagram", [] { return QByteArray(); }, "198.18.0.9", 2030},
        {"unknown marker", [] { return Sealed(Request("198.18.0.9", "2030", "3550").replace(1, 2, QStringLiteral("99"))); }, "198.18.0.9", 2030},
        {"marker in lower case", [=] { return Sealed(okRequest.toLower().replace(0, 4, QStringLiteral("#o1#"))); }, "198.18.0.9", 2030},
        {"request without group end", [=] { return Sealed(okRequest.chopped(1)); }, "198.18.0.9", 2030},
        {"request with a field missing", [] { return Sealed(QStringLiteral("#01#") + G(F("198.18.0.9") + F("2030"))); }, "198.18.0.9", 2030},
        {"request with text behind the group", [=] { return Sealed(okRequest + QStringLiteral("x")); }, "198.18.0.9", 2030},
        {"port 0", [] { return Sealed(Request("198.18.0.9", "0", "3550")); }, "198.18.0.9", 0},
        {"port beyond 65535", [] { return Sealed(Request("198.18.0.9", "67566", "3550")); }, "198.18.0.9", 2030},
        {"port not a number", [] { return Sealed(Request("198.18.0.9", "20x0", "3550")); }, "198.18.0.9", 2030},
        {"server port 0", [] { return Sealed(Request("198.18.0.9", "2030", "0")); }, "198.18.0.9", 2030},
        {"address with three parts", [] { return Sealed(Request("198.18.0", "2030", "3550")); }, "198.18.0.9", 2030},
        {"address as a name", [] { return Sealed(Request("scanner.lan", "2030", "3550")); }, "198.18.0.9", 2030},
        {"address with leading zero", [] { return Sealed(Request("198.018.0.9", "2030", "3550")); }, "198.18.0.9", 2030},
        {"spoofed sender address", [=] { return Sealed(okRequest); }, "198.18.0.66", 2030},
        {"spoofed sender port", [=] { return Sealed(okRequest); }, "198.18.0.9", 2031},
        {"spoofed sender next to the claimed one", [=] { return Sealed(okRequest); }, "198.18.0.10", 2030},
        {"replay of an answered request", [=] { return Sealed(okRequest); }, "198.18.0.9", 2030, true},
        {"remote scan from a spoofed sender", [=] { return Sealed(okScan); }, "198.18.0.66", 2030},
        {"remote scan with four fields", [] {
             // The second group stops after four values, where the valid okScan is built with
             // five.
             return Sealed(QStringLiteral("#10#") + G(F("198.18.0.9") + F("2030") + F("3550")) +
                           G(F("test:0") + F("210") + F("297") + F("50")));
         }, "198.18.0.9", 2030},
        {"remote scan without its second group", [] { return Sealed(QStringLiteral("#10#") + G(F("198.18.0.9") + F("2030") + F("3550"))); }, "198.18.0.9", 2030},
        {"discovery reply outside a search", [=] { return Sealed(okReply); }, "198.18.0.9", 2030},
        {"remote-scan reply nobody waits for", [] { return Sealed(QStringLiteral("@10@11")); }, "198.18.0.9", 2030},
    };
}

class MalformedDatagramTest : public ShareWindowTest, public ::testing::WithParamInterface<DropCase> {};

// Sharing and searching are both switched on, so a datagram is not dropped just because its kind
// is switched off. The globals get known values first, and each must still have its value at the
// end.
TEST_P(MalformedDatagramTest, GetsNoReplyAndChangesNothing)
{
    StartSharing();
    ShareLocalDevices({QStringLiteral("test:0")});
    ui().搜索共享扫描仪->setChecked(true);
    RemoteReplyCode = -2;
    ReceivedShareName = QStringLiteral("before");
    const QByteArray bootBefore = ReadFileBytes(File(QStringLiteral("boot.ini")));
    // Taken once: the replay case has to deliver the same bytes twice, and a second call would
    // encipher the text again.
    const QByteArray bytes = GetParam().bytes();
    if (GetParam().answeredBefore) {
        DeliverBytes(bytes, QString::fromUtf8(GetParam().from), GetParam().port);
        ASSERT_EQ(SentDatagrams().size(), 1u);
        // Removes the answer to the first delivery, so an empty list at the end speaks for the
        // replay alone.
        SentDatagrams().clear();
    }
    DeliverBytes(bytes, QString::fromUtf8(GetParam().from), GetParam().port);
    QApplication::processEvents();
    EXPECT_TRUE(SentDatagrams().empty());
    EXPECT_TRUE(SharerList->isEmpty());
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
    EXPECT_EQ(ServingRemoteScan, 0);
    EXPECT_EQ(RemoteReplyCode, -2);
    EXPECT_EQ(ReceivedShareName, QStringLiteral("before"));
    EXPECT_TRUE(RemoteScanPicture.isEmpty());
    EXPECT_FALSE(ui().数码设备1->Busy());
    // Compares the settings file byte for byte, so a setting written by a dropped datagram would
    // show.
    EXPECT_EQ(ReadFileBytes(File(QStringLiteral("boot.ini"))), bootBefore);
}

INSTANTIATE_TEST_SUITE_P(Datagrams, MalformedDatagramTest, ::testing::ValuesIn(DropCases()),
                         [](const ::testing::TestParamInfo<DropCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in the name
                             // of a case. Other characters are left out and the next letter
                             // becomes a capital, so "port beyond 65535" turns into
                             // PortBeyond65535. Two case names must not become equal this way,
                             // because the names have to be unique.
                             QString name = QString::fromUtf8(info.param.name);
                             QString out;
                             bool upper = true;
                             for (QChar c : name) {
                                 if (!c.isLetterOrNumber()) {
                                     upper = true;
                                     continue;
                                 }
                                 out += upper ? c.toUpper() : c;
                                 upper = false;
                             }
                             return out.toStdString();
                         });

TEST_F(DatagramHandlerTest, MalformedRepliesDuringASearchAreNotRecorded)
{
    ui().搜索共享扫描仪->setChecked(true);
    DuringSearch([] {
        // The two valid groups that normally follow the sender. The first five replies fail on
        // their sender part alone: port 0, server port 65536, an address that is no number, a
        // different sending address and a different sending port. The sixth has a good sender but
        // lacks the share name.
        const QString names = G(F("扫描仪")) + G(QStringLiteral("甲"));
        Deliver(QStringLiteral("@01@") + G(F("192.168.1.7") + F("0") + F("3550")) + names, "192.168.1.7", 2030);
        Deliver(QStringLiteral("@01@") + G(F("192.168.1.7") + F("2030") + F("65536")) + names, "192.168.1.7", 2030);
        Deliver(QStringLiteral("@01@") + G(F("192.168.1.x") + F("2030") + F("3550")) + names, "192.168.1.7", 2030);
        Deliver(QStringLiteral("@01@") + G(F("192.168.1.7") + F("2030") + F("3550")) + names, "192.168.1.66", 2030);
        Deliver(QStringLiteral("@01@") + G(F("192.168.1.7") + F("2030") + F("3550")) + names, "192.168.1.7", 3050);
        Deliver(QStringLiteral("@01@") + G(F("192.168.1.7") + F("2030") + F("3550")) + G(F("扫描仪")), "192.168.1.7", 2030);
    });
    EXPECT_TRUE(SharerList->isEmpty());
    // DuringSearch() also moves the found sharers into the device list, so nothing may have
    // arrived there either.
    EXPECT_EQ(ui().组合框1->count(), 0);
}

}  // namespace
