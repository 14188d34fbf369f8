/*
 * Gives the sharing feature its two local endpoints, a UDP socket for messages and a TCP server
 * for pictures, and notes the ports obtained in OwnUdpPort and OwnServerPort, which discovery
 * messages then announce. The window title reports the result: the UDP step sets it first, and the
 * server step changes it only on failure.
 */
#include "share/endpoints.h"

#include "app/globals.h"
#include "app/settings_keys.h"
#include "app/settings_store.h"
#include "platform/datagram_socket.h"
#include "platform/dialogs.h"
#include "platform/local_addresses.h"
#include "ui/main_ui.h"

namespace {
const QString kTitleStarted = QStringLiteral("Pelora V4.0 共享已启动");
const QString kTitleNotStarted = QStringLiteral("Pelora V4.0 共享未启动");
}  // namespace

bool BindShareDatagramUnit()
{
    QUdpSocket& unit = *MainUi().数据报1;
    // A bound unit keeps its port: rebinding would drop what is queued on it.
    if (const quint16 bound = BoundDatagramPort(unit)) {
        OwnUdpPort = bound;
        return true;
    }
    // The search sends to both ports, so a sharer on the fallback is still found.
    for (const int port : {kShareUdpPort, kShareUdpFallbackPort}) {
        if (BindDatagramPort(unit, static_cast<quint16>(port))) {
            OwnUdpPort = port;
            return true;
        }
    }
    return false;
}

void StartShareDatagramEndpoint()
{
    MainUi().window->setWindowTitle(BindShareDatagramUnit() ? kTitleStarted : kTitleNotStarted);
}

void StartShareHttpServer()
{
    MainControls& ui = MainUi();
    if (MachineIpv4Addresses().isEmpty()) {
        ShowMessage(QStringLiteral("软件未联网无法开启共享功能"), MbError);
        ui.window->setWindowTitle(kTitleNotStarted);
        return;
    }
    // Tries ten ports, 3550 to 3640 in steps of 10, and keeps the first that listens.
    for (int port = kFirstPictureServerPort; port <= kLastPictureServerPort; port += 10) {
        if (ui.服务器1->listen(QHostAddress::AnyIPv4, static_cast<quint16>(port))) {
            OwnServerPort = port;
            return;
        }
    }
    ui.window->setWindowTitle(kTitleNotStarted);
}

bool SharingActive()
{
    const MainControls& ui = MainUi();
    // Both are needed: unticking the item stops the answers even while the server still listens.
    return ui.共享扫描仪 && ui.共享扫描仪->isChecked() && ui.服务器1 && ui.服务器1->isListening();
}

void OnMainSearchSharedScannersMenuSelected()
{
    QAction* item = MainUi().搜索共享扫描仪;
    item->setChecked(!item->isChecked());
    WriteSetting(SettingKey::SearchShare, item->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // A searching machine must be able to receive the replies.
    if (item->isChecked()) BindShareDatagramUnit();
}
