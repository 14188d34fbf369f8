#pragma once
// The main window's controls, reached by the handlers through MainUi(). Each control carries
// its design name as C++ identifier and as objectName.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUdpSocket>

#include "platform/canvas.h"
#include "platform/colour_picker.h"
#include "ui/tool_bar_index_emitter.h"

class ScannerDevice;
class PrinterDevice;
class QMovie;

struct MainControls {
    QMainWindow* window = nullptr;
    QWidget* central = nullptr;  // the client area

    // Tool bars: actions in button order, separators included, so an index is a position.
    QToolBar* 工具条1 = nullptr;
    QToolBar* 工具条2 = nullptr;
    QList<QAction*> 工具条1按钮;
    QList<QAction*> 工具条2按钮;
    // Their "button clicked" and "drop-down arrow clicked" events, with the button index.
    ToolBarIndexEmitter* 工具条1事件 = nullptr;
    ToolBarIndexEmitter* 工具条2事件 = nullptr;

    QGroupBox* 分组框1 = nullptr;
    QGroupBox* 分组框2 = nullptr;
    QTreeWidget* 超级列表框1 = nullptr;
    QLabel* 广告图片 = nullptr;
    QLabel* 标签16 = nullptr;
    QLabel* 图片框1 = nullptr;
    QScrollBar* 纵向滚动条1 = nullptr;
    QScrollBar* 横向滚动条1 = nullptr;
    QLabel* 遮挡1 = nullptr;
    QLabel* 图片预览 = nullptr;
    QLabel* 图片框2 = nullptr;
    QLabel* 图片框3 = nullptr;

    // Inside the page frame 图片框1.
    QLabel* 遮挡 = nullptr;
    Canvas* 画板x = nullptr;
    QLabel* 图片框x = nullptr;
    QLabel* 标尺x = nullptr;
    Canvas* 画板y = nullptr;
    QLabel* 图片框y = nullptr;
    QLabel* 标尺y = nullptr;
    Canvas* 画板1 = nullptr;

    // 分组框1 "扫描设备".
    QLabel* 标签1 = nullptr;
    QComboBox* 组合框1 = nullptr;
    QPushButton* 按钮1 = nullptr;
    QLabel* 标签2 = nullptr;
    QComboBox* 组合框2 = nullptr;
    QLabel* 标签3 = nullptr;
    QLineEdit* 编辑框1 = nullptr;
    QLabel* 标签4 = nullptr;
    QCheckBox* 选择框4 = nullptr;
    QLabel* 标签12 = nullptr;
    ColourPicker* 颜色选择器1 = nullptr;
    QLabel* 标签7 = nullptr;
    QLineEdit* 编辑框3 = nullptr;
    QPushButton* 按钮2 = nullptr;
    QPushButton* 按钮3 = nullptr;
    QLabel* 标签13 = nullptr;
    QComboBox* 组合框4 = nullptr;
    QLabel* 标签14 = nullptr;
    QLineEdit* 编辑框4 = nullptr;
    QLabel* 标签15 = nullptr;
    QLineEdit* 编辑框5 = nullptr;

    // 分组框2 "保存设置".
    QLabel* 标签5 = nullptr;
    QLineEdit* 编辑框2 = nullptr;
    QPushButton* 按钮5 = nullptr;
    QLabel* 标签6 = nullptr;
    QComboBox* 组合框3 = nullptr;
    QLabel* 标签8 = nullptr;
    QSlider* 滑块条1 = nullptr;
    QLabel* 标签9 = nullptr;
    QPushButton* 按钮6 = nullptr;
    QPushButton* 按钮7 = nullptr;

    // Panels.
    QPushButton* 按钮8 = nullptr;
    QLabel* 标签18 = nullptr;
    QLabel* 标签17 = nullptr;
    QLabel* 图片框5 = nullptr;
    QLabel* 标签10 = nullptr;
    QLabel* 标签11 = nullptr;
    QLabel* 图片框4 = nullptr;
    QMovie* 忙碌动画 = nullptr;

    // Menus and their items. Selecting a switch (a checkable item outside 分割菜单) leaves its
    // tick as it was, so its handler sets the tick; the 分割菜单 items tick themselves, one at a
    // time.
    QMenu* 菜单 = nullptr;
    QMenu* 选项 = nullptr;
    QMenu* 关于 = nullptr;
    QMenu* 分割菜单 = nullptr;  // never in the menu bar; pops up from 工具条1 button 6
    QAction* 检测 = nullptr;
    QAction* 调试 = nullptr;
    QAction* 关闭 = nullptr;
    QAction* 色差值 = nullptr;
    QAction* 普通扫描自动保存 = nullptr;
    QAction* 提示界面 = nullptr;
    QAction* 输稿器模式1 = nullptr;
    QAction* 输稿器模式2 = nullptr;
    QAction* 共享扫描仪 = nullptr;
    QAction* 设置共享设备 = nullptr;
    QAction* 搜索共享扫描仪 = nullptr;
    QAction* 两等份横 = nullptr;   // "两等份(横)"
    QAction* 两等分竖 = nullptr;   // "两等分(竖)"
    QAction* 四等份 = nullptr;
    QAction* 六等份 = nullptr;
    QAction* 九等份 = nullptr;
    QAction* 手动裁减 = nullptr;
    QAction* 声明 = nullptr;
    QAction* 更新 = nullptr;

    // Units.
    ScannerDevice* 数码设备1 = nullptr;
    PrinterDevice* 打印机1 = nullptr;
    QUdpSocket* 数据报1 = nullptr;
    QTcpServer* 服务器1 = nullptr;
    QTcpSocket* 客户1 = nullptr;
    QTimer* 广告时钟 = nullptr;
};

// The controls of the one main window; valid while the window exists.
MainControls& MainUi();

// The filter of the file dialog 通用对话框1.
QString PictureFileFilter();
