#pragma once
// The page view: the page canvas 画板1 with its rulers and scroll bars, and the image tool bar
// 工具条2 (crop, right-angle and free rotation, 1:1, fit to view).
#include <QSize>
#include <QString>

#include <vector>

// The image tool bar's button at index (separators counted) was clicked.
void OnImageToolbarButtonClick(int index);
// Draws both rulers with ticks every step pixels.
void DrawRulers(int step);
// Sets both scroll maxima from the page canvas size.
void UpdateScrollRanges();
// The scroll bars move the page canvas under the rulers.
void OnMainHScrollChanged();
void OnMainVScrollChanged();
// A left press on the page canvas gives it the input focus.
void OnMainCanvasMouseDown();
// The drop-down arrow of the main tool bar's button at index; "分割保存" pops up 分割菜单.
void OnMainToolbarDropDown(int index);

struct RulerTick {
    int position = 0;  // pixels from the ruler's start
    bool isLong = false;
    int label = 0;     // written beside a long tick
    bool operator==(const RulerTick&) const = default;
};
// The ticks of a ruler of the given length: every step pixels from step on, the last one
// possibly just past the end; every fifth tick number long and labelled.
std::vector<RulerTick> RulerTicks(int length, int step);

// The whole degrees of a typed free-rotation angle, truncated toward zero; text that is no
// number gives 0.
int ParseRotationAngle(const QString& text);

// The canvas size that shows a picture undistorted and as large as the view allows; empty
// for an empty picture or view.
QSize FitToViewSize(int pictureWidth, int pictureHeight, int viewWidth, int viewHeight);
