#include "ui/main_window.h"

#include "ui/main_ui.h"

namespace {
MainControls g_controls;
}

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
    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(QStringLiteral("MainWindow"));
    window->setWindowTitle(QStringLiteral("Pelora V4.0"));
    g_controls = MainControls{};
    g_controls.window = window.get();
    return window;
}

void DestroyMainWindow(std::unique_ptr<QMainWindow> window)
{
    window.reset();
    g_controls = MainControls{};
}
