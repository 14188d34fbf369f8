#pragma once
// The binding tables: each connects the events of one group of handlers to the main window's
// controls. BindMainWindowEvents runs them all once, before the "created" event.
struct MainControls;

void BindMainWindowEvents(MainControls& ui);  // window, layout, preview panel
void BindSettingsEvents(MainControls& ui);    // settings, saved-file list, debug log
void BindScanEvents(MainControls& ui);        // device list, scanner unit
void BindSavingEvents(MainControls& ui);      // save buttons, main tool bar, auto-save
void BindPageViewEvents(MainControls& ui);    // image tool bar, scroll bars, page canvas
void BindSplitMenuEvents(MainControls& ui);   // the split modes of 分割菜单
void BindServicesEvents(MainControls& ui);    // device report, update check, adverts
void BindShareEvents(MainControls& ui);       // share endpoint, share menu items
