#pragma once
// The two crop windows over one definition: MainCropWindow for the page picture and
// PartCropWindow for a part of the split window. A caller puts the picture into
// CropSourcePicture and 0 into CropConfirmed, opens the window and, once it has closed with
// CropConfirmed = 1, cuts with DrawCropCut.
#include "picture/crop_frame.h"
#include "ui/crop_window_ui.h"

#include <functional>

class Canvas;

// Open the instance modally on CropSourcePicture; return when the window has closed. A picture
// that does not load opens no window.
void OpenMainCropWindow();
void OpenPartCropWindow();

// Window created: load and show the picture, set CropScale, size canvas, window and button.
// False when the picture does not load.
bool OnMainCropWindowCreated();
bool OnPartCropWindowCreated();
void OnCropHandleMouseDown(CropWindowKind kind, int code);
void OnCropCanvasLeftButtonDown(CropWindowKind kind, int x, int y);
void OnCropCanvasMouseMove(CropWindowKind kind, int x, int y);
void OnCropCanvasLeftButtonUp(CropWindowKind kind);
void OnMainCropButtonClick();
void OnPartCropButtonClick();

// The controls and the frame of the instance's open window; null while it is closed.
CropControls* CropUi(CropWindowKind kind);
const CropFrame* CropFrameOf(CropWindowKind kind);

// In the manual-split mode each "裁减" of PartCropWindow hands its frame to this routine (the
// split window's part maker) and the window stays open for the next cut.
void SetCroppedPartHandler(std::function<void()> handler);

// The cut both callers make from the crop results: sizes the canvas and draws
// CropSourcePicture at its own size so that the frame keeps a 2-pixel margin. False, with the
// canvas untouched, when the results or the picture are unusable.
bool DrawCropCut(Canvas& target);
