#pragma once
#include <QByteArray>

// Turns the current picture by a quarter onto the page canvas: ninety = true turns 90 degrees
// clockwise, false 270.
void RotateRightAngle(bool ninety);
// An accumulated free-rotation total brought back near the circle: a total above 360 lands in
// (0, 360] and one below -360 in [-360, 0), both by whole turns, so that a huge typed angle
// leaves later small ones their full precision; totals within [-360, 360] stay as they are.
float ReduceAngleModulo360(double total);
// Free rotation (positive = clockwise) of the rotation base by its accumulated angle plus this
// one, drawn on the page canvas; a total on a multiple of 90 becomes the new base. False, with
// nothing drawn, when there is no base or its turned picture would be too large to hold.
bool RotateByAngle(int angle);
// Nearest-pixel rotation of 24-bit picture bytes; a positive angle turns counter-clockwise.
// Bytes that are not such a picture come back unchanged.
QByteArray RotateBmp24Bytes(const QByteArray& picture, float angle);
