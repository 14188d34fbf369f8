#include "ui/bindings.h"
#include "ui/main_ui.h"

void BindSavingEvents(MainControls&) {}
