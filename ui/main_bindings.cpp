/*
 * Lays the main window out again whenever its client area is resized.
 */
#include "app/main_layout.h"
#include "ui/bindings.h"
#include "ui/event_hook.h"
#include "ui/main_ui.h"

void BindMainWindowEvents(MainControls& ui)
{
    OnEvent(ui.central, QEvent::Resize, LayoutMainWindow);
}
