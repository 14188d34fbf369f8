#pragma once
// The parts of the split window: the boxes each split mode cuts from the page canvas, and the
// part canvases, records and tabs, which are only ever added together or all removed together.
#include "app/globals.h"

#include <QRect>

#include <optional>
#include <vector>

class Canvas;

enum class SplitMode { TopAndBottom, LeftAndRight, Four, Six, Nine };

// The boxes of the parts of a page of width x height, in tab order (row by row from the top
// left). Every part has the mode's part size; rows and columns left over by the truncation
// belong to no part. A page too small for parts of at least one pixel gives none.
std::vector<QRect> SplitPartBoxes(SplitMode mode, int width, int height);

// Removes every part tab and destroys the whole-picture canvas and every part canvas.
void ClearSplitParts();
// Cut the page canvas into the whole-picture canvas and the parts of one mode.
void SplitIntoTopAndBottomHalves();
void SplitIntoLeftAndRightHalves();
void SplitIntoFourParts();
void SplitIntoSixParts();
void SplitIntoNineParts();
void SplitPage(SplitMode mode);
// The manual mode: the whole-picture canvas only.
void PrepareManualSplit();
// Rebuilds PartRecords from the part canvases: each part's fresh picture with angle 0.
void CollectPartPictures();
// A split from the split window's tool bar: clear, split, collect, show tab 0.
void ResplitPage(SplitMode mode);

// Appends a part's tab "图片" + its number and makes it the current tab.
void AddPartTab();

// The part of the current tab with its canvas and record; none on tab 0, or when the lists do
// not hold the part.
struct SplitPart {
    int index = 0;  // 1-based
    Canvas* canvas = nullptr;
    PartRecord* record = nullptr;
};
std::optional<SplitPart> CurrentSplitPart();
