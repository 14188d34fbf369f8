#pragma once

// Handler of the main window's "created" event: all real set-up of the program.
void OnMainWindowCreated();

// Test seam: the screen height the window size is chosen by (0 restores the real screen).
void SetScreenHeightForTests(int pixels);
