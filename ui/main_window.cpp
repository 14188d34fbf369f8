/*
 * Creates and destroys the one main window and holds the control pointers that handlers reach
 * through MainUi(). Creation runs in fixed stages: window and client area, controls, units, event
 * bindings, the created handler, then a first layout. The caller owns the window, and the window
 * owns the controls through Qt's parent links.
 */
#include "ui/main_window.h"

#include "app/main_layout.h"
#include "app/startup.h"
#include "platform/window_frame.h"
#include "ui/bindings.h"
#include "ui/main_ui.h"
#include "ui/main_window_parts.h"

#include <QLayout>
#include <QMenuBar>

namespace {
// Plain pointers that own nothing; all are null before creation and after destruction.
MainControls g_controls;

// The window is the parent of the units and deletes them. Nothing is started or opened here.
void BuildUnits(MainControls& ui)
{
    ui.数据报1 = new QUdpSocket(ui.window);
    ui.数据报1->setObjectName(QStringLiteral("数据报1"));
    ui.服务器1 = new QTcpServer(ui.window);
    ui.服务器1->setObjectName(QStringLiteral("服务器1"));
    ui.客户1 = new QTcpSocket(ui.window);
    ui.客户1->setObjectName(QStringLiteral("客户1"));
    ui.广告时钟 = new QTimer(ui.window);
    ui.广告时钟->setObjectName(QStringLiteral("广告时钟"));
}
}  // namespace

MainControls& MainUi()
{
    return g_controls;
}

QString PictureFileFilter()
{
    return QStringLiteral("图片文件 (*.bmp *.jpg *.jpeg *.png *.gif)");
}

std::unique_ptr<QMainWindow> CreateMainWindow()
{
    // Registers the compiled-in resources before the tool bars ask for their icons.
    Q_INIT_RESOURCE(resources);
    auto window = std::make_unique<QMainWindow>();
    g_controls = MainControls{};
    MainControls& ui = g_controls;
    ui.window = window.get();
    window->setObjectName(QStringLiteral("MainWindow"));
    window->setWindowTitle(QStringLiteral("Pelora V4.0"));
    ui.central = new QWidget(window.get());
    ui.central->setObjectName(QStringLiteral("client"));
    ui.central->setMinimumSize(MainWindowMinimumClientSize());
    window->setCentralWidget(ui.central);
    window->move(50, 50);
    SetOuterSize(window.get(), 1080, 905);

    // Creation order is stacking order: the page view's scroll bars and the panels lie on top.
    BuildToolBars(ui);
    BuildScanGroup(ui);
    BuildSaveGroup(ui);
    BuildLeftColumn(ui);
    BuildPageFrame(ui);
    BuildPanels(ui);
    BuildMenus(ui);
    BuildUnits(ui);

    // Binding waits until the controls exist, so values set while building reach no handler, while
    // changes made by OnMainWindowCreated can.
    BindMainWindowEvents(ui);
    BindSettingsEvents(ui);
    BindScanEvents(ui);
    BindSavingEvents(ui);
    BindPageViewEvents(ui);
    BindSplitMenuEvents(ui);
    BindServicesEvents(ui);
    BindShareEvents(ui);
    OnMainWindowCreated();

    // A hidden window gets its client size only when shown; settle it now so the first layout
    // sees the real one.
    window->layout()->activate();
    LayoutMainWindow();
    return window;
}

void DestroyMainWindow(std::unique_ptr<QMainWindow> window)
{
    // The window goes first, then the pointers to its controls, so none is left dangling
    // afterwards.
    window.reset();
    g_controls = MainControls{};
}

void SetMainWindowEnabled(bool enabled)
{
    MainControls& ui = g_controls;
    // Without a window there is nothing to switch, so a call before creation or after destruction
    // does nothing.
    if (!ui.window) return;
    ui.central->setEnabled(enabled);
    ui.window->menuBar()->setEnabled(enabled);
}
