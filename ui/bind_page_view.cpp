/*
 * Connects the image tool bar, both scroll bars, the page canvas and the main bar's drop-down
 * arrow to their handlers. The lambdas drop signal arguments the handlers do not take, and the
 * canvas passes on left presses only.
 */
#include "picture/page_view.h"
#include "platform/canvas.h"
#include "ui/bindings.h"
#include "ui/main_ui.h"
#include "ui/tool_bar_index_emitter.h"

void BindPageViewEvents(MainControls& ui)
{
    QObject::connect(ui.工具条2事件, &ToolBarIndexEmitter::buttonClicked, ui.工具条2事件, OnImageToolbarButtonClick);
    QObject::connect(ui.横向滚动条1, &QScrollBar::valueChanged, ui.横向滚动条1, [] { OnMainHScrollChanged(); });
    QObject::connect(ui.纵向滚动条1, &QScrollBar::valueChanged, ui.纵向滚动条1, [] { OnMainVScrollChanged(); });
    QObject::connect(ui.画板1, &Canvas::mousePressed, ui.画板1, [](Qt::MouseButton button, int, int) {
        if (button == Qt::LeftButton) OnMainCanvasMouseDown();
    });
    QObject::connect(ui.工具条1事件, &ToolBarIndexEmitter::dropDownClicked, ui.工具条1事件, OnMainToolbarDropDown);
}
