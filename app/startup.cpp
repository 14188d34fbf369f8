#include "app/startup.h"

void OnMainWindowCreated() {}
