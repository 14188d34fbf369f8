#include "share/datagram_handler.h"

#include "app/globals.h"
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "platform/datagram_socket.h"
#include "platform/local_addresses.h"
#include "platform/scanner.h"
#include "platform/wait.h"
#include "scan/acquisition_end.h"
#include "scan/feeder_scan.h"
#include "scan/scan_start.h"
#include "share/endpoints.h"
#include "share/lan_search.h"
#include "share/nonce_memory.h"
#include "share/picture_responder.h"
#include "share/protocol.h"
#include "ui/main_ui.h"

namespace {
struct AwaitedSharer {
    QString address;
    int udpPort = 0;
};
std::optional<AwaitedSharer> g_awaited;

// The nonces of the authenticated datagrams of this run: a datagram sent again is dropped.
constexpr std::size_t kRememberedNonces = 65536;
NonceMemory& SeenNonces()
{
    static NonceMemory memory(kRememberedNonces);
    return memory;
}

constexpr int kServeWaitSteps = 60;
constexpr int kServeWaitStepMs = 1000;

bool SameIpv4(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// The claimed address and UDP port of group 1 must be where the datagram came from.
bool ComesFromClaimedSender(const MessageSender& claimed, const QHostAddress& sender, quint16 senderPort)
{
    return claimed.udpPort == senderPort && SameIpv4(QHostAddress(claimed.address), sender);
}

void SendRemoteScanReply(const MessageSender& to, const QString& code)
{
    SendShareMessage(BuildRemoteScanReply(code), to.address, to.udpPort);
}

void AnswerDiscovery(const DiscoveryRequest& request)
{
    const QString local = FindLocalAddressInPeerSubnet(request.sender.address);
    if (local.isEmpty()) return;
    const QString reply = BuildDiscoveryReply(local, OwnUdpPort, OwnServerPort, ReadSetting(SettingKey::SharedDevices),
                                              OwnShareName);
    SendShareMessage(reply, request.sender.address, request.sender.udpPort);
}

void RecordSharer(const DiscoveryReply& reply)
{
    ReceivedShareName = reply.shareName;
    const int k = FindSharerByAddress(reply.sender.address);
    if (k == 0) {
        SharerList->append(SharerRecord{reply.sender.address, reply.sender.serverPort, reply.sender.udpPort,
                                        reply.deviceNames, ReceivedShareName});
        return;
    }
    SharerRecord& r = (*SharerList)[k - 1];
    r.deviceNames = reply.deviceNames;
    r.serverPort = reply.sender.serverPort;
    r.udpPort = reply.sender.udpPort;
    r.shareName = ReceivedShareName;
}

// Item value of the first local entry of 组合框1 named device, when the device is shared.
std::optional<int> SharedLocalSource(const QString& device)
{
    if (!SplitDeviceNames(ReadSetting(SettingKey::SharedDevices)).contains(device)) return std::nullopt;
    const QComboBox& list = *MainUi().组合框1;
    for (int i = 0; i < list.count(); ++i) {
        const int value = list.itemData(i).toInt();
        if (value < 100 && list.itemText(i) == device) return value;
    }
    return std::nullopt;
}

ScanSetup RemoteScanSetup(const RemoteScanRequest& request, int source)
{
    ScanSetup s;
    s.source = source;
    s.resolution = LeadingInt(request.resolution);
    s.frameInches = QSizeF(LeadingReal(request.width) * kInchesPerMillimetre,
                           LeadingReal(request.height) * kInchesPerMillimetre);
    s.pixelType = request.colourMode;
    return s;
}

// Scans on the local source for the requester and waits for the picture. True when the
// picture arrived in RemoteScanPicture in time; the wait ends the moment it arrives, and an
// acquisition that ends without a page, or does not start, ends it at once.
bool ScanForRequester(ScannerDevice& device, const ScanSetup& setup)
{
    ApplyScanSetup(device, setup);
    ServingRemoteScan = 1;
    const QAction* prompt = MainUi().提示界面;
    if (!StartAcquisition(device, prompt && prompt->isChecked())) return false;
    return WaitStepsEndingEarly(kServeWaitSteps, kServeWaitStepMs,
                                [] { return ServingRemoteScan != 1 || ScanEndedWithoutPage != 0; }) &&
           ServingRemoteScan != 1 && ScanEndedWithoutPage == 0;
}

// The state a remote request is answered with. A feeder run keeps the scanner the local user's
// from its start until its last page is saved, also where the state its last page left reads idle.
QString SharerScannerState()
{
    if (ScannerState != QLatin1String("0")) return ScannerState;
    const ScannerDevice* device = MainUi().数码设备1;
    if ((device && device->Busy()) || FeederRunInProgress()) return QStringLiteral("3");
    return ScannerState;
}

void ServeRemoteScan(const RemoteScanRequest& request)
{
    const QString state = SharerScannerState();
    if (state != QLatin1String("0")) {
        SendRemoteScanReply(request.sender, state);
        return;
    }
    const std::optional<int> source = SharedLocalSource(request.device);
    if (!source) {
        SendRemoteScanReply(request.sender, QString::number(kRemoteScanFailed));
        return;
    }
    // "2" from here until the last reply has gone, whatever arrives meanwhile: a request in
    // between is answered busy and never served inside this one.
    ScannerState = QStringLiteral("2");
    // The picture of an earlier requester is never this one's, even when this scan fails.
    RemoteScanPicture.clear();
    SetAwaitedPictureRequester(request.sender.address);
    SendRemoteScanReply(request.sender, QString::number(kRemoteScanStarted));
    const bool arrived = ScanForRequester(*MainUi().数码设备1, RemoteScanSetup(request, *source));
    ServingRemoteScan = 0;
    SendRemoteScanReply(request.sender, QString::number(arrived ? kRemoteScanReady : kRemoteScanFailed));
    ScannerState = QStringLiteral("0");
}

bool EitherShareSwitchTicked()
{
    const MainControls& ui = MainUi();
    return ui.window && ((ui.共享扫描仪 && ui.共享扫描仪->isChecked()) ||
                         (ui.搜索共享扫描仪 && ui.搜索共享扫描仪->isChecked()));
}
}  // namespace

void OnMainDatagramDataArrived(const QByteArray& bytes, const QHostAddress& sender, quint16 senderPort)
{
    if (!EitherShareSwitchTicked()) return;
    // A datagram that fails authentication deciphers to nothing; one that passes and was seen
    // before is a replay. Both are dropped alike, without a trace.
    const QString text = DecryptShareMessage(bytes, ShareKey());
    if (text.isEmpty() || !SeenNonces().Remember(bytes)) return;
    const std::optional<ShareMessage> message = ParseShareMessage(text);
    if (!message) return;
    if (const auto* m = std::get_if<DiscoveryRequest>(&*message)) {
        if (SharingActive() && ComesFromClaimedSender(m->sender, sender, senderPort)) AnswerDiscovery(*m);
    } else if (const auto* m = std::get_if<DiscoveryReply>(&*message)) {
        if (SearchSweepsAddress(m->sender.address) && ComesFromClaimedSender(m->sender, sender, senderPort))
            RecordSharer(*m);
    } else if (const auto* m = std::get_if<RemoteScanRequest>(&*message)) {
        if (SharingActive() && ComesFromClaimedSender(m->sender, sender, senderPort)) ServeRemoteScan(*m);
    } else if (const auto* m = std::get_if<RemoteScanReply>(&*message)) {
        if (g_awaited && g_awaited->udpPort == senderPort && SameIpv4(QHostAddress(g_awaited->address), sender))
            RemoteReplyCode = m->code;
    }
}

QString FindLocalAddressInPeerSubnet(const QString& peer)
{
    const QStringList own = MachineIpv4Addresses();
    const QString network = peer.left(peer.lastIndexOf(QLatin1Char('.')));
    // An address of the peer's own network comes first: the reply leaves from it, and the
    // requester takes only a reply that comes from the address it names.
    for (const QString& address : own)
        if (address.left(address.lastIndexOf(QLatin1Char('.'))) == network) return address;
    for (const QString& address : own)
        if (address.contains(network)) return address;
    return {};
}

int FindSharerByAddress(const QString& address)
{
    for (qsizetype i = 0; i < SharerList->size(); ++i)
        if (SharerList->at(i).ip == address) return static_cast<int>(i + 1);
    return 0;
}

void AwaitRemoteScanReplies(const QString& sharerAddress, int sharerUdpPort)
{
    g_awaited = AwaitedSharer{sharerAddress, sharerUdpPort};
}

void EndAwaitingRemoteScanReplies()
{
    g_awaited.reset();
}

void SendShareMessage(const QString& text, const QString& address, int port)
{
    SendRawShareDatagram(EncryptLanMessage(text, ShareKey()), address, port);
}

void SendRawShareDatagram(const QByteArray& bytes, const QString& address, int port)
{
    // Sent from the share endpoint itself, so the source port is the one the message claims.
    if (QUdpSocket* unit = MainUi().数据报1) SendDatagram(*unit, bytes, address, port);
}
