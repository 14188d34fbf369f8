#pragma once
#include <QMainWindow>

#include <memory>

// Builds MainWindow with every control at its design box, binds its events and raises its
// "created" event. MainUi() is valid until DestroyMainWindow.
std::unique_ptr<QMainWindow> CreateMainWindow();
void DestroyMainWindow(std::unique_ptr<QMainWindow> window);

// Enables or disables the whole window: client area (tool bars included) and menu bar. Dialogs
// opened meanwhile are separate windows and stay usable.
void SetMainWindowEnabled(bool enabled);
