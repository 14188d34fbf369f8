#pragma once
// Editing the part of the current tab from the split window's second tool bar: crop, quarter
// and typed turns, manual rotation by a dragged line; and cutting new parts by hand.
#include <optional>

class Canvas;

void OnSplitToolbar2Click(int index);
// Turns the current part by angle degrees counter-clockwise on top of its record's angle;
// a total on a multiple of 90 is folded into the record's picture.
void RotateCurrentSplitPart(float angle);
// Cuts the crop window's frame out of its picture into a new part with canvas, record and tab.
void AddCroppedPartTab();
void OnSplitCanvasLeftButtonDown(Canvas* canvas, int x, int y);
void OnSplitCanvasMouseMove(int x, int y);
void OnSplitCanvasLeftButtonUp(int x, int y);

// A drag from the press point by (dx, dy) screen pixels: the angle shown while dragging
// (clockwise from the direction pointing left) and the turn its release applies; no turn for
// a release at the press point.
struct DragAngle {
    float shown = 0.0f;
    std::optional<float> turn;
};
DragAngle DragAngleOf(int dx, int dy);

// The record's total after adding a turn, brought back near the circle by whole turns as the
// page's free rotation does.
float FoldedTotal(float recordAngle, float turn);
// Whether a total counts as a multiple of 90 (0 and 360 included).
bool IsQuarterTotal(float total);
