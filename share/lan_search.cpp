#include "share/lan_search.h"

#include "app/globals.h"
#include "app/settings_store.h"
#include "platform/local_addresses.h"
#include "platform/wait.h"
#include "share/datagram_handler.h"
#include "share/endpoints.h"
#include "share/protocol.h"
#include "share/segment_chooser.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"

#include <QPointer>

#include <optional>

namespace {
// What the running search sweeps: its network up to and with the last dot, and the own address
// it skips. Kept until the shared entries have been added.
struct Sweep {
    QString network;
    QString own;
};
std::optional<Sweep> g_sweep;

constexpr int kLastHost = 254;
constexpr int kSendPauseMs = 50;
constexpr int kLateReplyPauseMs = 2000;
constexpr int kBeforeListingPauseMs = 1000;

// Peer text reaches the device list and, once picked, boot.ini: no control characters, and
// no joiner of its own.
QString EntryPart(const QString& peerText)
{
    QString out;
    out.reserve(peerText.size());
    for (QChar c : peerText)
        if (c.category() != QChar::Other_Control) out.append(c);
    return out;
}

bool ChooseLocalAddress()
{
    if (LocalAddresses->size() > 1)
        OpenSegmentChooser();
    else if (LocalAddresses->size() == 1)
        ChosenLocalAddress = LocalAddresses->first();
    return !ChosenLocalAddress.isEmpty();
}

// Sends one datagram, then lets events run for the pause; false once the window is gone.
bool SendAndPause(const QByteArray& request, const QString& host, int port)
{
    QUdpSocket* unit = MainUi().数据报1;
    if (!unit) return false;
    SendRawShareDatagram(request, host, port);
    WaitOneStep(kSendPauseMs, WaitInput::ExcludeUser);
    // The pause runs events, so the window can go meanwhile; after a false the caller must not
    // touch the controls.
    return MainUi().window != nullptr;
}
}  // namespace

bool SharedScannerSearchRunning()
{
    return g_sweep.has_value();
}

bool SearchSweepsAddress(const QString& address)
{
    if (!g_sweep || address == g_sweep->own || !address.startsWith(g_sweep->network)) return false;
    bool ok = false;
    const int host = QStringView(address).sliced(g_sweep->network.size()).toInt(&ok);
    return ok && host >= 1 && host <= kLastHost;
}

void EndSharedScannerSearch()
{
    g_sweep.reset();
}

QString SearchProgressText(int host)
{
    // i / 2.54 in whole percent, exact for every host.
    return QString::number(host * 100 / kLastHost) + QLatin1Char('%');
}

void SearchSharedScanners()
{
    *LocalAddresses = MachineIpv4Addresses();
    if (!ChooseLocalAddress()) return;
    const QString own = ChosenLocalAddress;
    const QString network = own.left(own.lastIndexOf(QLatin1Char('.')) + 1);
    const QByteArray request = EncryptLanMessage(BuildDiscoveryRequest(own, OwnUdpPort, OwnServerPort), ShareKey());
    MainUi().标签18->setText(QStringLiteral("正在搜索"));
    g_sweep = Sweep{network, own};
    for (int i = 1; i <= kLastHost; ++i) {
        const QString host = network + QString::number(i);
        if (host != own) {
            if (!SendAndPause(request, host, kShareUdpPort)) return;
            if (!SendAndPause(request, host, kShareUdpFallbackPort)) return;
        }
        MainUi().标签17->setText(SearchProgressText(i));
    }
    WaitOneStep(kLateReplyPauseMs, WaitInput::ExcludeUser);
}

void AddSharedScannersToDeviceList()
{
    QComboBox* list = MainUi().组合框1;
    for (qsizetype p = 0; list && p < SharerList->size(); ++p) {
        const SharerRecord& r = SharerList->at(p);
        // The sharer's position is carried in the hundreds: the first gets 100, the second 200.
        // Local entries stay below 100, which is how SharedLocalSource tells them apart.
        for (const QString& name : r.deviceNames)
            list->addItem(EntryPart(r.shareName) + QChar(kEntryJoin) + EntryPart(name), static_cast<int>((p + 1) * 100));
    }
    EndSharedScannerSearch();
}

void SearchAndListSharedScanners()
{
    MainControls& ui = MainUi();
    ui.图片框2->show();
    SetMainWindowEnabled(false);
    SearchSharedScanners();
    if (MainUi().window) WaitOneStep(kBeforeListingPauseMs, WaitInput::ExcludeUser);
    // Called even when the window is gone, because it also clears the running flag.
    AddSharedScannersToDeviceList();
    if (!MainUi().window) return;
    MainUi().图片框2->hide();
    SetMainWindowEnabled(true);
}
