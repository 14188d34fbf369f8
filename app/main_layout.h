#pragma once

// Re-places the page view, the scroll bars and the busy panels after a size change.
void LayoutMainWindow();
