#pragma once
// One handler per settings control of the main window; each writes its key through at once.

void OnMainCloseMenuSelected();
void OnMainResolutionEditChanged();
void OnMainColourToleranceMenuSelected();
void OnMainColourModeSelected();
void OnMainPictureFormatSelected();
void OnMainQualitySliderChanged();
void OnMainOverlayCheckBoxClick();
void OnTransparentColourChanged();
void OnMainPromptUiMenuSelected();
void OnMainShareScannerMenuSelected();
void OnMainChooseSaveFolderButtonClick();
void OnMainChooseBackgroundButtonClick();
void OnMainClearBackgroundButtonClick();
