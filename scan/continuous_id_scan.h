#pragma once
// Continuous ID-card scanning: each pass puts both sides of one card onto the page canvas, the
// second side drawn over the first with its near-white made transparent; the loop around the
// passes saves each card.

// How a pass ended.
enum class IdCardPass {
    Composed,           // both sides on the canvas, which became the current picture
    FirstSideMissing,   // nothing arrived: the canvas is untouched
    SecondSideMissing,  // the canvas shows side 1 alone
};

// One pass through the capture slot. The two sides share one budget of 100 steps of 1000 ms; a
// side whose acquisition ends without a page, or cannot start, abandons the pass at once.
IdCardPass ScanIdCardBothSides();

// The tool bar's "连续扫描证件": asks "是否继续扫描" before every pass and saves each card
// quietly; a pass whose first side never came saves nothing and says "扫描超时".
void RunContinuousIdCardScan();
