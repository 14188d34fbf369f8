/*
 * Connects the two save buttons, the auto-save menu item and the main tool bar to their handlers.
 * The tool bar passes its button position on unchanged, separators counted.
 */
#include "app/main_toolbar.h"
#include "picture/saving.h"
#include "ui/bindings.h"
#include "ui/main_ui.h"

void BindSavingEvents(MainControls& ui)
{
    QObject::connect(ui.按钮6, &QPushButton::clicked, ui.按钮6, [] { SaveCurrentImage(); });
    QObject::connect(ui.按钮7, &QPushButton::clicked, ui.按钮7, [] { OnMainSaveAndOpenFolderButtonClick(); });
    QObject::connect(ui.普通扫描自动保存, &QAction::triggered, ui.普通扫描自动保存,
                     [] { OnMainAutoSaveMenuSelected(); });
    QObject::connect(ui.工具条1事件, &ToolBarIndexEmitter::buttonClicked, ui.工具条1事件,
                     [](int position) { OnMainToolbarButtonClick(position); });
}
