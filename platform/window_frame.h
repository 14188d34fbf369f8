#pragma once
// Window sizes in the program are outer sizes (frame included); Qt sizes a window without its
// frame. Every outer size goes through here.
#include <QSize>

class QWidget;

// The size Qt gives the window for an outer size, with the frame known now (none before the
// window manager has framed the window).
QSize ClientSizeForOuter(const QWidget* window, QSize outer);
// Resizes a top-level window to an outer size. Before the window is first on screen its frame
// is unknown, so the size is applied again once it is.
void SetOuterSize(QWidget* window, int width, int height);
