#pragma once
// Saving the parts of the split window through the shared picture save.

// "保存当前图片": the part of the current tab as its canvas shows it; nothing on tab 0.
void SaveCurrentSplitPart();
// "保存所有图片": every part in tab order, 1000 ms apart. Stops when a part's canvas is gone
// (a new split) or the window has closed; reports only while the window is open.
void SaveAllSplitParts();
