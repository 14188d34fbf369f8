/*
 * Connects the settings controls, the saved-file list and several menu items to plain handler
 * functions. The handlers are free functions without a receiver object, so a connection lasts
 * until its sender is destroyed. Focus changes have no signal on the list and go through OnEvent
 * instead.
 */
#include "ui/bindings.h"

#include "app/debug_log.h"
#include "app/first_run.h"
#include "app/paper_size.h"
#include "app/saved_file_list.h"
#include "app/settings_handlers.h"
#include "platform/colour_picker.h"
#include "ui/event_hook.h"
#include "ui/main_ui.h"

void BindSettingsEvents(MainControls& ui)
{
    QObject::connect(ui.按钮8, &QPushButton::clicked, OnMainPreviewCloseClick);
    // activated is raised only by the user's choice, so code that sets the current item does not
    // run the handler. The other combo boxes here use it for the same reason.
    QObject::connect(ui.组合框4, &QComboBox::activated, OnMainPaperSizeSelected);

    QTreeWidget* list = ui.超级列表框1;
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, OnMainFileListDoubleClick);
    QObject::connect(list, &QTreeWidget::currentItemChanged, OnMainFileListSelectionChanged);
    OnEvent(list, QEvent::FocusIn, OnMainFileListGotFocus);
    OnEvent(list, QEvent::FocusOut, OnMainFileListLostFocus);

    // Unlike activated, valueChanged also fires when code moves the slider, so the handler runs
    // then too. The same holds for textChanged on 编辑框1.
    QObject::connect(ui.滑块条1, &QSlider::valueChanged, OnMainQualitySliderChanged);
    QObject::connect(ui.颜色选择器1, &ColourPicker::colourChanged, OnTransparentColourChanged);
    QObject::connect(ui.按钮3, &QPushButton::clicked, OnMainClearBackgroundButtonClick);
    QObject::connect(ui.按钮2, &QPushButton::clicked, OnMainChooseBackgroundButtonClick);
    // clicked does not fire on setChecked(), so restoring the box from code leaves the handler
    // alone.
    QObject::connect(ui.选择框4, &QCheckBox::clicked, OnMainOverlayCheckBoxClick);

    QObject::connect(ui.调试, &QAction::triggered, OnMainDebugMenuSelected);
    QObject::connect(ui.关闭, &QAction::triggered, OnMainCloseMenuSelected);
    QObject::connect(ui.色差值, &QAction::triggered, OnMainColourToleranceMenuSelected);
    QObject::connect(ui.提示界面, &QAction::triggered, OnMainPromptUiMenuSelected);
    QObject::connect(ui.共享扫描仪, &QAction::triggered, OnMainShareScannerMenuSelected);
    QObject::connect(ui.声明, &QAction::triggered, ShowStatementMessage);

    QObject::connect(ui.组合框3, &QComboBox::activated, OnMainPictureFormatSelected);
    QObject::connect(ui.按钮5, &QPushButton::clicked, OnMainChooseSaveFolderButtonClick);
    QObject::connect(ui.编辑框1, &QLineEdit::textChanged, OnMainResolutionEditChanged);
    QObject::connect(ui.组合框2, &QComboBox::activated, OnMainColourModeSelected);
}
