// Real datagrams over loopback in a network namespace of the test's own: a scripted peer socket
// plays the other machine, the sharer for a search and a remote scan, or the requester.
#include "platform/datagram_socket.h"
#include "share/endpoints.h"
#include "share/network_namespace.h"
#include "share/share_window_fixture.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

const QString kPeer = QStringLiteral("127.0.0.9");

// The other machine: answers what it receives with the replies its script gives.
class ScriptedPeer {
public:
    using Script = std::function<QStringList(const ShareMessage&)>;
    ScriptedPeer(quint16 port, Script script) : script_(std::move(script))
    {
        // A constructor can't return the result, so it is kept for Bound(). Tests assert it before
        // they rely on the peer.
        bound_ = socket_.bind(QHostAddress(kPeer), port);
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this] {
            // One readyRead may stand for several datagrams, so all waiting ones are read.
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket_.receiveDatagram();
                // The peer uses the program's own key and parser. What can't be deciphered or
                // parsed is neither recorded nor answered.
                const auto m = ParseShareMessage(DecryptShareMessage(d.data(), ShareKey()));
                if (!m) continue;
                received_.append(*m);
                // Replies go to the address and port stated inside the message, not to the source
                // of the datagram.
                const MessageSender to = std::visit([](const auto& v) { return SenderOf(v); }, *m);
                for (const QString& reply : script_(*m))
                    socket_.writeDatagram(EncryptLanMessage(reply, ShareKey()), QHostAddress(to.address), to.udpPort);
            }
        });
    }
    bool Bound() const { return bound_; }
    const QList<ShareMessage>& Received() const { return received_; }
    void Send(const QString& text, const QString& address, quint16 port)
    {
        socket_.writeDatagram(EncryptLanMessage(text, ShareKey()), QHostAddress(address), port);
    }

private:
    template <typename M>
    static MessageSender SenderOf(const M& m)
    {
        // Decided at compile time for each message type. One without a sender gives a default
        // MessageSender, which is no usable destination, so a script should return no replies to
        // it.
        if constexpr (requires { m.sender; })
            return m.sender;
        else
            return {};
    }
    QUdpSocket socket_;
    bool bound_ = false;
    Script script_;
    QList<ShareMessage> received_;
};

class ScriptedPeerTest : public ShareWindowTest {
protected:
    void SetUp() override
    {
        ShareWindowTest::SetUp();
        SetDatagramRecorderForTests(nullptr);  // real datagrams, inside the namespace only
        SetMachineAddressesForTests(QStringList{QStringLiteral("127.0.0.1")});
    }
};

TEST_F(ScriptedPeerTest, SearchFindsAScriptedSharerAndItsRemoteScanRepliesArrive)
{
    // A socket belongs to the namespace it was created in, so this comes before any bind. In a
    // namespace of its own the test finds the fixed ports free and can expect exact numbers.
    OwnNetworkNamespace ns;
    SKIP_WITHOUT_NAMESPACE(ns.Entered(), ns.Reason());
    ui().搜索共享扫描仪->setChecked(true);
    ASSERT_TRUE(BindShareDatagramUnit());
    ASSERT_EQ(OwnUdpPort, 2030);
    ScriptedPeer sharer(3050, [](const ShareMessage& m) -> QStringList {
        if (std::holds_alternative<DiscoveryRequest>(m))
            return {BuildDiscoveryReply(kPeer, 3050, 3560, F(QStringLiteral("扫描仪甲")), QStringLiteral("乙机"))};
        if (std::holds_alternative<RemoteScanRequest>(m))
            return {BuildRemoteScanReply(QStringLiteral("10")), BuildRemoteScanReply(QStringLiteral("11"))};
        return {};
    });
    ASSERT_TRUE(sharer.Bound());

    // The search runs its wait inside the click, so the list of sharers is complete when it
    // returns.
    ui().按钮1->click();
    ASSERT_EQ(SharerList->size(), 1);
    EXPECT_EQ(SharerList->at(0).ip, kPeer);
    EXPECT_EQ(SharerList->at(0).udpPort, 3050);
    EXPECT_EQ(SharerList->at(0).serverPort, 3560);
    // The list may hold other entries before the one found, so the last is looked at. The
    // assertion below keeps an empty list from giving the index -1.
    const int last = ui().组合框1->count() - 1;
    ASSERT_GE(last, 0);
    EXPECT_EQ(ui().组合框1->itemText(last), QStringLiteral("乙机\x05扫描仪甲"));
    EXPECT_EQ(ui().组合框1->itemData(last).toInt(), 100);
    ASSERT_FALSE(sharer.Received().isEmpty());
    EXPECT_EQ(std::get<DiscoveryRequest>(sharer.Received()[0]).sender,
              (MessageSender{QStringLiteral("127.0.0.1"), 2030, OwnServerPort}));

    // A value that is neither of the scripted codes, so the 11 awaited below can only come from a
    // reply.
    RemoteReplyCode = -2;
    // Set before the request goes out, so the replies find their sender already expected.
    AwaitRemoteScanReplies(kPeer, 3050);
    SendShareMessage(RemoteScanRequestFrom(QStringLiteral("127.0.0.1"), QStringLiteral("扫描仪甲")), kPeer, 3050);
    // "10" arrives first and does not end the wait; only the later "11" does.
    EXPECT_TRUE(RunUntil([] { return RemoteReplyCode == 11; }, 10000));
    EXPECT_EQ(std::get<RemoteScanRequest>(sharer.Received().last()).device, QStringLiteral("扫描仪甲"));
}

TEST_F(ScriptedPeerTest, SharerAnswersAScriptedRequesterAndScansForIt)
{
    OwnNetworkNamespace ns;
    SKIP_WITHOUT_NAMESPACE(ns.Entered(), ns.Reason());
    ShareLocalDevices({QStringLiteral("test:0")});
    ui().共享扫描仪->setChecked(true);
    StartShareDatagramEndpoint();
    StartShareHttpServer();
    ASSERT_EQ(OwnUdpPort, 2030);
    ASSERT_EQ(OwnServerPort, 3550);
    OwnShareName = QStringLiteral("甲机");
    QStringList codes;
    ScriptedPeer requester(2031, [&](const ShareMessage& m) -> QStringList {
        // Collects the codes in the order of their arrival. Discovery replies are not counted here
        // but are kept in Received().
        if (const auto* r = std::get_if<RemoteScanReply>(&m)) codes << QString::number(r->code);
        return {};
    });
    ASSERT_TRUE(requester.Bound());

    // A request that claims another sender is not answered, the real one is.
    requester.Send(DiscoveryRequestFrom(QStringLiteral("127.0.0.8"), 2031), QStringLiteral("127.0.0.1"), 2030);
    // The address in this text is the one the datagram really comes from; in the request before it
    // they differ.
    requester.Send(DiscoveryRequestFrom(kPeer, 2031), QStringLiteral("127.0.0.1"), 2030);
    ASSERT_TRUE(RunUntil([&] { return !requester.Received().isEmpty(); }, 10000));
    // The condition is never met, so this just runs the event loop for 100 ms. A further datagram
    // would have time to arrive before the count is checked.
    RunUntil([] { return false; }, 100);
    ASSERT_EQ(requester.Received().size(), 1);
    const DiscoveryReply& reply = std::get<DiscoveryReply>(requester.Received()[0]);
    EXPECT_EQ(reply.sender, (MessageSender{QStringLiteral("127.0.0.1"), 2030, 3550}));
    EXPECT_EQ(reply.deviceNames, QStringList{QStringLiteral("test:0")});
    EXPECT_EQ(reply.shareName, QStringLiteral("甲机"));

    SetWaitStepScale(1.0);  // the served scan waits in real time for the virtual scanner
    requester.Send(RemoteScanRequestFrom(kPeer, QStringLiteral("test:0"), 2031), QStringLiteral("127.0.0.1"), 2030);
    // The result is kept and asserted only after the scale is set back. A failed assertion returns
    // at once and would leave real-time waits to later tests.
    const bool done = RunUntil([&] { return codes.size() >= 2; }, 60000);
    SetWaitStepScale(0.001);
    ASSERT_TRUE(done);
    EXPECT_EQ(codes, (QStringList{QStringLiteral("10"), QStringLiteral("11")}));
    EXPECT_FALSE(DecodeBmp(RemoteScanPicture).isNull());
    // The state must be back at "0" once the scan is served; while it is "2", scans started on
    // this machine are ignored.
    EXPECT_EQ(ScannerState, QStringLiteral("0"));
}

}  // namespace
