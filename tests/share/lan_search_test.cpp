// The LAN search's sweep, the segment choice, the refresh steps and the shared entries.
#include "share/lan_search.h"
#include "share/share_window_fixture.h"
#include "ui/share_dialogs.h"

namespace {

// Runs the tests on the share window with known own ports. A search runs to its end inside one
// call, so a test that must act in the middle of it does so from the wait-step hook, and the
// others look at SentDatagrams, SharerList and the window afterwards.
class LanSearchTest : public ShareWindowTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, so the ports written after it are the ones in force,
        // whatever it does to them.
        ShareWindowTest::SetUp();
        OwnUdpPort = 2030;
        OwnServerPort = 3550;
    }
    // Both ports equal the fixture's own. The record takes the device names before the share name,
    // the reverse of this helper's parameters.
    static SharerRecord Sharer(const char* ip, const QString& shareName, const QStringList& names)
    {
        return SharerRecord{QString::fromLatin1(ip), 3550, 2030, names, shareName};
    }
    // Flattens the device list to text=data. The data of a shared entry is its sharer's position
    // in SharerList, counted from 1, times 100; local entries stay below 100.
    static QStringList Entries()
    {
        QStringList out;
        const QComboBox& list = *MainUi().组合框1;
        for (int i = 0; i < list.count(); ++i) out << list.itemText(i) + QLatin1Char('=') + list.itemData(i).toString();
        return out;
    }
};

// Host 5 is the machine itself, which leaves 253 of the 254 hosts, and two ports for each make 506
// datagrams. Their order is fixed as well: host 1 on 2030, host 1 on 3050, then host 2.
TEST_F(LanSearchTest, SweepSendsOneRequestToEveryOtherHostOnBothPorts)
{
    SetMachineAddressesForTests(QStringList{QStringLiteral("192.168.1.5")});
    SearchSharedScanners();
    const auto& sent = SentDatagrams();
    ASSERT_EQ(sent.size(), 506u);
    size_t k = 0;
    for (int host = 1; host <= 254; ++host) {
        if (host == 5) continue;
        for (int port : {2030, 3050}) {
            SCOPED_TRACE(k);
            EXPECT_EQ(sent[k].address, QStringLiteral("192.168.1.%1").arg(host));
            EXPECT_EQ(sent[k].port, port);
            // Enciphered once: the same bytes go to every host.
            EXPECT_EQ(sent[k].bytes, sent[0].bytes);
            ++k;
        }
    }
    // Deciphering one datagram is enough, since the loop found the others equal to it.
    EXPECT_EQ(DecryptShareMessage(sent[0].bytes, ShareKey()), BuildDiscoveryRequest(QStringLiteral("192.168.1.5"), 2030, 3550));
    EXPECT_EQ(ChosenLocalAddress, QStringLiteral("192.168.1.5"));
    EXPECT_EQ(*LocalAddresses, QStringList{QStringLiteral("192.168.1.5")});
    EXPECT_EQ(ui().标签18->text(), QStringLiteral("正在搜索"));
    EXPECT_EQ(ui().标签17->text(), QStringLiteral("100%"));
}

TEST_F(LanSearchTest, SweepPausesAfterEverySendAndOnceMoreForLateReplies)
{
    // The own address is the last host, so the final datagram goes to host 253, which by itself
    // stands for 99%. The 100% expected at the end therefore needs the progress to count the
    // skipped host too.
    SetMachineAddressesForTests(QStringList{QStringLiteral("10.1.2.254")});
    std::vector<size_t> sentAtStep;
    SetWaitStepHookForTests([&] { sentAtStep.push_back(SentDatagrams().size()); });
    SearchSharedScanners();
    // One pause after each of the 506 sends, then the pause for late replies.
    ASSERT_EQ(sentAtStep.size(), 507u);
    // Entry i holding i + 1 means exactly one send before each pause; two sends in a row would
    // make the numbers jump.
    for (size_t i = 0; i < 506; ++i) EXPECT_EQ(sentAtStep[i], i + 1);
    EXPECT_EQ(sentAtStep.back(), 506u);
    EXPECT_EQ(ui().标签17->text(), QStringLiteral("100%"));
}

// The percent is host * 100 / 254 cut to a whole number: 3 gives 300 / 254 = 1, 126 gives 49.6 and
// so 49, 127 gives exactly 50, and only host 254 reaches 100.
TEST_F(LanSearchTest, ProgressIsTheWholePercentOfHostsSwept)
{
    const std::pair<int, const char*> cases[] = {{1, "0%"}, {2, "0%"}, {3, "1%"}, {126, "49%"}, {127, "50%"},
                                                 {128, "50%"}, {253, "99%"}, {254, "100%"}};
    for (const auto& [host, text] : cases) EXPECT_EQ(SearchProgressText(host), QString::fromLatin1(text)) << host;
}

TEST_F(LanSearchTest, WithoutAnAddressNothingIsSent)
{
    SetMachineAddressesForTests(QStringList{});
    SearchSharedScanners();
    EXPECT_TRUE(SentDatagrams().empty());
    EXPECT_FALSE(SharedScannerSearchRunning());

    // An earlier choice stays in force.
    ChosenLocalAddress = QStringLiteral("10.9.8.7");
    // The machine still reports no address here, so the sweep of 10.9.8 can only come from the
    // choice set just before.
    SearchSharedScanners();
    ASSERT_FALSE(SentDatagrams().empty());
    EXPECT_EQ(SentDatagrams()[0].address, QStringLiteral("10.9.8.1"));
}

TEST_F(LanSearchTest, SeveralAddressesAreChosenFromInTheSegmentChooser)
{
    SetMachineAddressesForTests(QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("172.16.4.9")});
    QStringList offered;
    QString captionSeen;
    // The responder runs while the chooser is open, so it sees the state in between: the first
    // address preselected and the earlier choice already emptied. Picking index 1 and clicking 按钮1
    // confirms the second address.
    SetModalDialogResponderForTests([&](QDialog& dialog) {
        NetworkSegmentControls& c = NetworkSegmentUi();
        ASSERT_EQ(&dialog, c.window);
        captionSeen = dialog.windowTitle();
        for (int i = 0; i < c.组合框1->count(); ++i) offered << c.组合框1->itemText(i);
        EXPECT_EQ(c.组合框1->currentIndex(), 0);
        EXPECT_TRUE(ChosenLocalAddress.isEmpty());
        c.组合框1->setCurrentIndex(1);
        c.按钮1->click();
    });
    ChosenLocalAddress = QStringLiteral("10.0.0.5");
    SearchSharedScanners();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("172.16.4.9")}));
    EXPECT_EQ(captionSeen, QStringLiteral("IP网段选择"));
    EXPECT_EQ(ChosenLocalAddress, QStringLiteral("172.16.4.9"));
    ASSERT_EQ(SentDatagrams().size(), 506u);
    EXPECT_EQ(SentDatagrams()[0].address, QStringLiteral("172.16.4.1"));
}

// With several addresses an earlier choice does not survive a closed chooser: it is emptied before
// the dialog opens and nothing fills it again, so there is no network to sweep.
TEST_F(LanSearchTest, ClosingTheSegmentChooserSendsNothing)
{
    SetMachineAddressesForTests(QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("172.16.4.9")});
    SetModalDialogResponderForTests([](QDialog& dialog) { dialog.reject(); });
    ChosenLocalAddress = QStringLiteral("10.0.0.5");
    SearchSharedScanners();
    EXPECT_TRUE(ChosenLocalAddress.isEmpty());
    EXPECT_TRUE(SentDatagrams().empty());
}

TEST_F(LanSearchTest, SharedEntriesFollowTheLocalOnesWithTheSharersPosition)
{
    ui().组合框1->addItem(QStringLiteral("test:0"), 0);
    SharerList->append(Sharer("10.0.0.7", QStringLiteral("甲"), {QStringLiteral("一号"), QStringLiteral("二号")}));
    // 乙 shares no device and so adds no entry, but it keeps its position: 丙 stays third and its
    // entry carries 300, not 200.
    SharerList->append(Sharer("10.0.0.8", QStringLiteral("乙"), {}));
    SharerList->append(Sharer("10.0.0.9", QStringLiteral("丙"), {QStringLiteral("三号")}));
    AddSharedScannersToDeviceList();
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("test:0=0"), QStringLiteral("甲\x05一号=100"),
                                      QStringLiteral("甲\x05二号=100"), QStringLiteral("丙\x05三号=300")}));
}

// Line breaks, tab, DEL, ESC and \x05 are dropped from both names. The single \x05 left in the
// entry is the one that parts share name from device name.
TEST_F(LanSearchTest, PeerControlCharactersNeverReachTheEntries)
{
    SharerList->append(Sharer("10.0.0.7", QStringLiteral("甲\r\n机\x05"), {QStringLiteral("扫\x05描\t仪\x7f\x1b")}));
    AddSharedScannersToDeviceList();
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("甲机\x05扫描仪=100")});
}

// Forged replies from every host number of the swept network and of two others, each with a
// 64 KB share name and more device names, and longer ones, than are read: the search keeps one
// sharer per swept host, with its list and names cut.
TEST_F(LanSearchTest, AFloodOfRepliesIsBoundedByTheSweptHostsAndTheNameLimits)
{
    ui().搜索共享扫描仪->setChecked(true);
    SetMachineAddressesForTests(QStringList{QStringLiteral("127.0.0.5")});
    const QString hugeName(64 * 1024, QLatin1Char('m'));
    QString devices;
    for (int i = 0; i < kMaxReplyDevices + 6; ++i) devices += F(QString(1024, QLatin1Char('d')));
    bool flooded = false;
    SetWaitStepHookForTests([&] {
        // The hook runs at each wait step, so the flag limits the flood to one round. It has to
        // arrive while the search is running, because afterwards no address counts as swept.
        if (flooded || !SharedScannerSearchRunning()) return;
        flooded = true;
        // The bounds are inclusive: 256 + 9 + 9 = 274 replies go in. Hosts 0, 255 and the own 5,
        // as well as the 18 from the other two networks, must be turned away, which leaves 253.
        for (const auto& [network, hosts] : {std::pair{"127.0.0.", 255}, {"127.0.1.", 8}, {"127.1.0.", 8}})
            for (int host = 0; host <= hosts; ++host) {
                const QString address = QString::fromLatin1(network) + QString::number(host);
                Deliver(BuildDiscoveryReply(address, 2030, 3550, devices, hugeName), address, 2030);
            }
    });
    SearchSharedScanners();
    SetWaitStepHookForTests(nullptr);
    ASSERT_TRUE(flooded);
    // Hosts 1 to 254 of 127.0.0., all but the own address.
    ASSERT_EQ(SharerList->size(), 253);
    for (const SharerRecord& r : *SharerList) {
        SCOPED_TRACE(r.ip.toStdString());
        EXPECT_TRUE(SearchSweepsAddress(r.ip));
        EXPECT_EQ(r.shareName.size(), kMaxShareNameLength);
        ASSERT_EQ(r.deviceNames.size(), kMaxReplyDevices);
        for (const QString& name : r.deviceNames) EXPECT_EQ(name.size(), kMaxDeviceNameLength);
    }
    // 0 means not found, as positions count from 1.
    EXPECT_EQ(FindSharerByAddress(QStringLiteral("127.0.0.5")), 0);
    EXPECT_EQ(ReceivedShareName.size(), kMaxShareNameLength);

    AddSharedScannersToDeviceList();
    const QComboBox& list = *ui().组合框1;
    ASSERT_EQ(list.count(), 253 * kMaxReplyDevices);
    for (int i = 0; i < list.count(); ++i)
        ASSERT_EQ(list.itemText(i).size(), kMaxShareNameLength + 1 + kMaxDeviceNameLength) << i;
    EXPECT_FALSE(SharedScannerSearchRunning());
    EXPECT_FALSE(SearchSweepsAddress(QStringLiteral("127.0.0.7")));
}

TEST_F(LanSearchTest, RefreshSearchesBehindTheBusyPanelAndListsWhatWasFound)
{
    ui().搜索共享扫描仪->setChecked(true);
    SetMachineAddressesForTests(QStringList{QStringLiteral("192.168.1.5")});
    // A sharer that answered an earlier search stays listed.
    SharerList->append(Sharer("192.168.1.9", QStringLiteral("旧"), {QStringLiteral("老设备")}));
    bool panelShown = false, windowDisabled = false, answered = false;
    // Acts at the first wait step only, in the middle of the refresh, when the panel must be up
    // and the window disabled. The reply delivered there makes 甲机 the second sharer, hence its 200
    // behind the 100 of 旧.
    SetWaitStepHookForTests([&] {
        if (answered) return;
        answered = true;
        panelShown = ui().图片框2->isVisible();
        windowDisabled = !ui().central->isEnabled();
        Deliver(BuildDiscoveryReply(QStringLiteral("192.168.1.7"), 2030, 3550, F(QStringLiteral("test:0")), QStringLiteral("甲机")),
                QStringLiteral("192.168.1.7"), 2030);
    });
    ui().按钮1->click();
    EXPECT_TRUE(panelShown);
    EXPECT_TRUE(windowDisabled);
    EXPECT_FALSE(ui().图片框2->isVisible());
    EXPECT_TRUE(ui().central->isEnabled());
    const QStringList entries = Entries();
    // Two shared entries at the end and at least two local ones before them, whose data must stay
    // below 100.
    ASSERT_GE(entries.size(), 4);
    EXPECT_EQ(entries.mid(entries.size() - 2),
              (QStringList{QStringLiteral("旧\x05老设备=100"), QStringLiteral("甲机\x05test:0=200")}));
    for (const QString& e : entries.first(entries.size() - 2)) EXPECT_LT(e.section(QLatin1Char('='), 1).toInt(), 100) << e.toStdString();
    EXPECT_FALSE(SharedScannerSearchRunning());
}

TEST_F(LanSearchTest, WindowClosingDuringTheSweepEndsIt)
{
    ui().搜索共享扫描仪->setChecked(true);
    SetMachineAddressesForTests(QStringList{QStringLiteral("192.168.1.5")});
    int steps = 0;
    SetWaitStepHookForTests([&] {
        // The window goes from inside the tenth pause, with ten datagrams sent. The sweep must
        // notice this on return from the pause: an eleventh send would show in the count.
        if (++steps == 10) DestroyMainWindow(std::move(window_));
    });
    // Called directly, not through 按钮1, as the button would be destroyed in the middle of its own
    // click.
    SearchAndListSharedScanners();
    EXPECT_EQ(SentDatagrams().size(), 10u);
    EXPECT_FALSE(SharedScannerSearchRunning());
}

TEST_F(LanSearchTest, RefreshWithoutTheSearchSwitchSendsNothing)
{
    ui().按钮1->click();
    EXPECT_TRUE(SentDatagrams().empty());
    EXPECT_FALSE(ui().图片框2->isVisible());
}

}  // namespace
