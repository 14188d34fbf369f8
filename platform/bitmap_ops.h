#pragma once
// Bitmap operations on images (RGB32): turns by quarters and by any angle, both clockwise on
// the screen for positive values.
#include <QImage>
#include <QRgb>

#include <functional>

// Turns by quarters x 90 degrees clockwise (negative: counter-clockwise); exact.
QImage RotateQuarterTurns(const QImage& image, int quarters);

// Turns by degrees clockwise about the centre onto a canvas just large enough for the whole
// picture, bilinear, the uncovered area in the fill colour. Multiples of 90 are exact quarter
// turns. A null image when the result would be too large to hold.
QImage RotateImage(const QImage& image, double degrees, QRgb fill);

// Runs body(first, end) over [0, rows) in blocks on all cores, returning when all are done.
void ParallelRows(int rows, const std::function<void(int first, int end)>& body);
