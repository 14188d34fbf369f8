#pragma once
// The split window "分割图片": one definition, built afresh for every opening. Each control
// carries its design name as C++ identifier and as objectName.
#include <QDialog>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include <array>
#include <memory>

class Canvas;
class LineControl;
class ToolBarIndexEmitter;

struct SplitControls {
    QDialog* window = nullptr;
    QToolBar* 工具条1 = nullptr;
    QToolBar* 工具条2 = nullptr;
    QList<QAction*> 工具条1按钮;  // button order, separators included
    QList<QAction*> 工具条2按钮;
    ToolBarIndexEmitter* 工具条1事件 = nullptr;
    ToolBarIndexEmitter* 工具条2事件 = nullptr;
    QTabBar* 高级选择夹1 = nullptr;
    Canvas* 画板1 = nullptr;  // the hidden template of every canvas the window shows
    QScrollBar* 纵向滚动条1 = nullptr;
    QScrollBar* 横向滚动条1 = nullptr;
    QLabel* 遮挡 = nullptr;
    QStatusBar* 状态条1 = nullptr;
    std::array<QLabel*, 2> 状态条1面板{};  // panel 0 "状态", panel 1 the drag angle
    LineControl* 线1 = nullptr;  // "/"
    LineControl* 线2 = nullptr;  // "\"
    QMenu* 二等份菜单 = nullptr;
    QAction* 横向分割 = nullptr;
    QAction* 竖向分割 = nullptr;
    QMenu* 矫正菜单 = nullptr;
    QAction* 单张 = nullptr;
    QAction* 全部 = nullptr;
    QPushButton* 按钮1 = nullptr;
    QTimer* 时钟1 = nullptr;
};

// Builds the window with every control at its design box; template canvas and lines hidden.
std::unique_ptr<QDialog> CreateSplitWindow(SplitControls* controls, QWidget* parent);
// Connects the window's events to the split, part-editing and straightening handlers.
void BindSplitWindowEvents(SplitControls& controls);
// A new canvas as a copy of the template: its position, white, hidden, beneath the window's
// other controls, with the three mouse handlers of the manual rotation bound to it.
Canvas* CopyTemplateCanvas(SplitControls& controls);
