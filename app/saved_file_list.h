#pragma once
// The saved-file list 超级列表框1 and its preview panel 图片预览.

void OnMainFileListSelectionChanged();
void OnMainFileListGotFocus();
void OnMainFileListLostFocus();
void OnMainPreviewCloseClick();
void OnMainFileListDoubleClick();
