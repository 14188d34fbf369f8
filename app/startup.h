#pragma once

// Handler of the main window's "created" event: all real set-up of the program.
void OnMainWindowCreated();
