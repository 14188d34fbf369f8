#pragma once
// The crop frame as plain data: the boxes of the four frame lines on the crop canvas, and the
// pure rules that lay them from the mouse. The crop window's line and handle widgets only
// display what these functions compute.
#include "app/globals.h"

#include <array>

struct CropRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const CropRect&) const = default;
};

// The frame's left is the left of 左, its top the top of 上, its right the left of 右 and its
// bottom the top of 下. 右 stands 2 pixels inside the right end of the horizontal lines.
struct CropFrame {
    CropRect 上;
    CropRect 下;
    CropRect 左;
    CropRect 右;
    bool operator==(const CropFrame&) const = default;
};

// Handle codes, in the order the handles are shown.
enum CropHandleCode : short {
    kHandleTopLeft = 1,      // 左上
    kHandleTopMiddle = 2,    // 上中
    kHandleTopRight = 3,     // 右上
    kHandleLeftMiddle = 4,   // 左中
    kHandleRightMiddle = 5,  // 右中
    kHandleBottomLeft = 6,   // 左下
    kHandleBottomMiddle = 7, // 下中
    kHandleBottomRight = 8,  // 右下
};
constexpr int kCropHandleSize = 5;

// The lines where a freshly opened window has them (hidden, but what "裁减" reports when no
// frame was drawn).
CropFrame DesignCropFrame();

// A mouse position held inside a canvas of the given size, so the frame never leaves it.
Point ClampIntoCanvas(Point mouse, int canvasWidth, int canvasHeight);

// The frame spanned by the anchor of a new frame and the mouse.
void DrawCropFrameFromAnchor(CropFrame& frame, Point anchor, Point mouse);
// The frame spanned by a dragged corner at the mouse and the fixed opposite corner; a corner
// dragged past the fixed one flips the frame.
void DrawCropFrameFromCorners(CropFrame& frame, Point mouse, Point fixed);
// A move of the handle with the given code to the mouse. An edge dragged past the opposite
// edge stops one pixel short of it.
void DragCropHandle(CropFrame& frame, int code, Point mouse);

// Top-left corners of the eight handles, indexed by code - 1.
std::array<Point, 8> PlaceCropHandles(const CropFrame& frame);

// What "裁减" hands back: (left of 左, top of 上) and (left of 右, top of 下), the bottom-right
// kept at least one pixel right of and below the top-left so that every cut has a size.
void CropFrameCorners(const CropFrame& frame, Point* topLeft, Point* bottomRight);

// Holds handed-back corners inside a crop canvas of the given size (a frame the user never drew
// keeps the window definition's places, which a narrow canvas does not reach), the bottom-right
// still right of and below the top-left wherever the canvas has room.
void LimitCropCornersToCanvas(Point* topLeft, Point* bottomRight, int canvasWidth, int canvasHeight);

// The cut that both crop callers make: a result canvas of width x height onto which the
// source picture is drawn at its own size at (x, y), keeping a 2-pixel margin on every side.
struct CropCut {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool operator==(const CropCut&) const = default;
};
// False (and no cut) for a scale that is not a positive number.
bool ComputeCropCut(float scale, Point topLeft, Point bottomRight, CropCut* cut);
