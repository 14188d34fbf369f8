#pragma once
// Automatic straightening of split parts through the image object's deskew: the current part
// ("单张" ticked in 矫正菜单) or every part ("全部").

void StraightenSplitParts();
// The drop-down arrow of 工具条2's button at index: "自动矫正" pops up 矫正菜单.
void OnSplitToolbar2DropDown(int index);
void OnSplitStraightenSingleMenuSelected();
void OnSplitStraightenAllMenuSelected();
