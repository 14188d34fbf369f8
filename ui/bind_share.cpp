/*
 * Routes incoming datagrams to their handler, attaches the picture responder to the server and
 * connects the two share menu items. Both network objects must already exist in ui, as the first
 * is dereferenced at once.
 */
#include "platform/datagram_socket.h"
#include "share/datagram_handler.h"
#include "share/endpoints.h"
#include "share/picture_responder.h"
#include "share/share_settings_dialog.h"
#include "ui/bindings.h"
#include "ui/main_ui.h"

void BindShareEvents(MainControls& ui)
{
    DispatchDatagrams(*ui.数据报1, OnMainDatagramDataArrived);
    AttachPictureResponder(ui.服务器1);
    QObject::connect(ui.设置共享设备, &QAction::triggered, ui.window, [] { OnMainShareSetupMenuSelected(); });
    QObject::connect(ui.搜索共享扫描仪, &QAction::triggered, ui.window, [] { OnMainSearchSharedScannersMenuSelected(); });
}
