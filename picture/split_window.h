#pragma once
// The split window "分割图片": opening it in the mode ticked in 分割菜单, its tabs, scrolling and
// layout, and the split buttons of its first tool bar.
#include "ui/split_window_ui.h"

// Opens the window modally and returns when it has closed. A second opening while one window
// still exists is ignored.
void OpenSplitPictureWindow();
// The controls of the open window; null while no window is open.
SplitControls* SplitUi();

void OnSplitWindowCreated();
void OnSplitWindowResized();
void OnSplitWindowDestroying();
void OnSplitToolbarButtonClick(int index);
void OnSplitToolbar1DropDown(int index);
void OnSplitHorizontalMenuSelected();
void OnSplitVerticalHalvesMenuSelected();
void OnSplitTabChanged();
// Shows only the current tab's canvas, at the canvas area's origin, and sets the scroll ranges.
void ShowCurrentSplitPart();
void OnSplitHScrollChanged();
void OnSplitVScrollChanged();
// Selects a tab and runs the tab change once, whether or not the index changed.
void SelectSplitTab(int index);

// The six items of the main window's 分割菜单: each ticks itself alone and opens the window.
void OnSplitTwoHorizontalMenuSelected();
void OnSplitTwoVerticalMenuSelected();
void OnSplitFourPartsMenuSelected();
void OnMainSplitSixMenuSelected();
void OnSplitNinePartsMenuSelected();
void OnSplitManualCropMenuSelected();
