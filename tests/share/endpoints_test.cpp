// The share endpoints at start-up and the search switch, each test in a network namespace of its
// own so the fixed ports are free unless the test holds them.
#include "app/started_window.h"
#include "platform/datagram_socket.h"
#include "platform/local_addresses.h"
#include "share/endpoints.h"
#include "share/network_namespace.h"

#include <QTcpServer>
#include <QUdpSocket>

namespace {

// Starts the main window with chosen settings and checks which UDP port and which picture server
// port it ends up with. A test first occupies ports with sockets of its own, then writes the
// settings and starts the window, because the ports are chosen during start-up. The outcome is
// read from OwnUdpPort, OwnServerPort, the sockets themselves and the window title.
class ShareEndpointsTest : public StartedWindowTest {
protected:
    void SetUp() override
    {
        StartedWindowTest::SetUp();
        ns_ = std::make_unique<OwnNetworkNamespace>();
    }
    void TearDown() override
    {
        // The base class cleans up first, then the held ports are released, and the namespace goes
        // last, so the sockets opened inside it are closed before it is given up.
        StartedWindowTest::TearDown();
        holders_.clear();
        servers_.clear();
        ns_.reset();
    }
    // Tests skip themselves when this is false, since on the host's own network the fixed ports
    // might be in use.
    bool InNamespace() const { return ns_->Entered(); }

    void StartWith(const std::vector<std::pair<QString, QString>>& settings)
    {
        std::vector<std::pair<QString, QString>> entries = NotFirstRun();
        entries.insert(entries.end(), settings.begin(), settings.end());
        // Has to come before Start(), which acts on the stored settings.
        WriteSettings(entries);
        Start();
    }
    // Another program holding a port.
    void HoldUdp(quint16 port)
    {
        holders_.push_back(std::make_unique<QUdpSocket>());
        // A failing ASSERT leaves only this helper; the calling test runs on and is reported as
        // failed.
        ASSERT_TRUE(BindDatagramPort(*holders_.back(), port));
    }
    void HoldTcp(quint16 port)
    {
        servers_.push_back(std::make_unique<QTcpServer>());
        ASSERT_TRUE(servers_.back()->listen(QHostAddress::AnyIPv4, port));
    }
    QString Title() const { return window_->windowTitle(); }

    std::unique_ptr<OwnNetworkNamespace> ns_;
    std::vector<std::unique_ptr<QUdpSocket>> holders_;
    std::vector<std::unique_ptr<QTcpServer>> servers_;
};

const QString kShare = QStringLiteral("共享");
const QString kSearch = QStringLiteral("搜索共享");
const QString kOn = QStringLiteral("1");

// UDP tries 2030, then 3050; the server tries 3550 to 3640 in steps of 10. The title reports
// sharing as started only if both succeed. On failure the port variables still hold a number:
// OwnUdpPort is 2030 with nothing bound, and OwnServerPort is 3050 with nothing listening.
TEST_F(ShareEndpointsTest, SharingStartsOnTheFirstPortsThatWork)
{
    SKIP_WITHOUT_NAMESPACE(InNamespace(), ns_->Reason());
    struct Case {
        const char* name;
        std::vector<quint16> udpHeld, tcpHeld;
        int udpPort, serverPort;
        const char* title;
    };
    const Case cases[] = {
        {"all free", {}, {}, 2030, 3550, "Pelora V4.0 共享已启动"},
        {"2030 held", {2030}, {}, 3050, 3550, "Pelora V4.0 共享已启动"},
        {"both UDP ports held", {2030, 3050}, {}, 2030, 3550, "Pelora V4.0 共享未启动"},
        {"3550 held", {}, {3550}, 2030, 3560, "Pelora V4.0 共享已启动"},
        {"3550 to 3630 held", {}, {3550, 3560, 3570, 3580, 3590, 3600, 3610, 3620, 3630}, 2030, 3640,
         "Pelora V4.0 共享已启动"},
        {"every server port held", {}, {3550, 3560, 3570, 3580, 3590, 3600, 3610, 3620, 3630, 3640}, 2030, 3050,
         "Pelora V4.0 共享未启动"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window of the previous case holds ports itself, so it has to go before the ports of
        // this case are taken.
        if (window_) DestroyMainWindow(std::move(window_));
        holders_.clear();
        servers_.clear();
        for (quint16 p : c.udpHeld) HoldUdp(p);
        for (quint16 p : c.tcpHeld) HoldTcp(p);
        StartWith({{kShare, kOn}});
        EXPECT_EQ(OwnUdpPort, c.udpPort);
        EXPECT_EQ(OwnServerPort, c.serverPort);
        EXPECT_EQ(Title(), QString::fromUtf8(c.title));
        // 3050 is not among the server ports tried, so here it marks a server that found none.
        EXPECT_EQ(MainUi().服务器1->isListening(), c.serverPort != 3050);
        if (c.serverPort != 3050) EXPECT_EQ(MainUi().服务器1->serverPort(), c.serverPort);
        // With both UDP ports held the socket stays unbound and reports 0, although OwnUdpPort
        // says 2030.
        EXPECT_EQ(BoundDatagramPort(*MainUi().数据报1), c.udpHeld.size() == 2 ? 0 : c.udpPort);
        EXPECT_TRUE(RecordedDialogs().empty());
    }
}

TEST_F(ShareEndpointsTest, MachineWithoutAnAddressCannotShare)
{
    SKIP_WITHOUT_NAMESPACE(InNamespace(), ns_->Reason());
    // Set before the window starts, because sharing is refused during start-up. Unlike a lack of
    // free ports, which only shows in the title, this brings up a message.
    SetMachineAddressesForTests(QStringList{});
    StartWith({{kShare, kOn}});
    ASSERT_EQ(RecordedDialogs().size(), 1u);
    EXPECT_EQ(RecordedDialogs()[0].text, QStringLiteral("软件未联网无法开启共享功能"));
    EXPECT_EQ(RecordedDialogs()[0].flags, 0x10);
    EXPECT_FALSE(MainUi().服务器1->isListening());
    EXPECT_EQ(OwnServerPort, 3050);
    EXPECT_EQ(Title(), QStringLiteral("Pelora V4.0 共享未启动"));
}

TEST_F(ShareEndpointsTest, SearchingMachineBindsTheShareEndpointAtStartUp)
{
    SKIP_WITHOUT_NAMESPACE(InNamespace(), ns_->Reason());
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> settings;
        std::vector<quint16> udpHeld;
        int bound;
        bool listening;
    };
    // Searching alone binds the UDP port, with the same fallback to 3050, but opens no server.
    // With both switches on the socket stays on 2030, and with neither it is not bound.
    const Case cases[] = {
        {"search only", {{kSearch, kOn}}, {}, 2030, false},
        {"search only, 2030 held", {{kSearch, kOn}}, {2030}, 3050, false},
        {"share and search bind once", {{kShare, kOn}, {kSearch, kOn}}, {}, 2030, true},
        {"neither", {}, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (window_) DestroyMainWindow(std::move(window_));
        holders_.clear();
        for (quint16 p : c.udpHeld) HoldUdp(p);
        StartWith(c.settings);
        EXPECT_EQ(BoundDatagramPort(*MainUi().数据报1), c.bound);
        if (c.bound) EXPECT_EQ(OwnUdpPort, c.bound);
        EXPECT_EQ(MainUi().服务器1->isListening(), c.listening);
    }
}

TEST_F(ShareEndpointsTest, TickingTheSearchSwitchBindsAnUnboundEndpoint)
{
    SKIP_WITHOUT_NAMESPACE(InNamespace(), ns_->Reason());
    StartWith({});
    MainControls& ui = MainUi();
    ASSERT_EQ(BoundDatagramPort(*ui.数据报1), 0);
    // trigger() takes the way of a user's click, so the handler behind the switch runs, stores the
    // setting and binds the port.
    ui.搜索共享扫描仪->trigger();
    EXPECT_TRUE(ui.搜索共享扫描仪->isChecked());
    EXPECT_EQ(ReadSetting(kSearch), kOn);
    EXPECT_EQ(BoundDatagramPort(*ui.数据报1), 2030);
    ui.搜索共享扫描仪->trigger();
    EXPECT_FALSE(ui.搜索共享扫描仪->isChecked());
    EXPECT_EQ(ReadSetting(kSearch), QStringLiteral("0"));
    // Unticking closes nothing; ticking again keeps the bound port.
    EXPECT_EQ(BoundDatagramPort(*ui.数据报1), 2030);
    // With 3050 held as well, another attempt to bind would find neither port free while this
    // window keeps 2030.
    HoldUdp(3050);
    ui.搜索共享扫描仪->trigger();
    EXPECT_EQ(BoundDatagramPort(*ui.数据报1), 2030);
    EXPECT_EQ(OwnUdpPort, 2030);
}

TEST_F(ShareEndpointsTest, SecondInstanceFallsBackToTheOtherPorts)
{
    SKIP_WITHOUT_NAMESPACE(InNamespace(), ns_->Reason());
    StartWith({{kShare, kOn}});
    ASSERT_EQ(OwnUdpPort, 2030);
    // A second program in the same network: no port sharing, so it really takes the others.
    auto secondUdp = std::make_unique<QUdpSocket>();
    // Uses the same binding function as the program. It must fail on a port in use instead of
    // sharing it, as otherwise both programs would sit on 2030 and the fallback to 3050 would not
    // happen.
    EXPECT_FALSE(BindDatagramPort(*secondUdp, 2030));
    EXPECT_TRUE(BindDatagramPort(*secondUdp, 3050));
    QTcpServer secondServer;
    EXPECT_FALSE(secondServer.listen(QHostAddress::AnyIPv4, 3550));
}

}  // namespace
