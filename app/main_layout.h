#pragma once
#include <QSize>

// Re-places the page view, the scroll bars and the busy panels after a size change.
void LayoutMainWindow();

// The smallest client area the window allows: every size the layout computes stays positive.
QSize MainWindowMinimumClientSize();
