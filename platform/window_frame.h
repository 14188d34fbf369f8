#pragma once
// Window sizes in the program are outer sizes (frame included); Qt sizes a window without its
// frame. Every outer size goes through here.
#include <QSize>

class QWidget;

// The size Qt gives the window for an outer size; the frame is known once the window manager
// has framed the window, before that it counts as empty.
QSize ClientSizeForOuter(const QWidget* window, QSize outer);
// Resizes a top-level window to an outer size.
void SetOuterSize(QWidget* window, int width, int height);
