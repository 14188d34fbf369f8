#include "ui/bindings.h"
#include "ui/main_ui.h"

void BindSettingsEvents(MainControls&) {}
