#pragma once
#include <QByteArray>

// Turns the current picture by a quarter onto the page canvas: ninety = true turns 90 degrees
// clockwise, false 270.
void RotateRightAngle(bool ninety);
// Free rotation (positive = clockwise) of the rotation base by its accumulated angle plus this
// one, drawn on the page canvas; a total on a multiple of 90 becomes the new base. False, with
// nothing drawn, when there is no base or its turned picture would be too large to hold.
bool RotateByAngle(int angle);
// Nearest-pixel rotation of 24-bit picture bytes; a positive angle turns counter-clockwise.
// Bytes that are not such a picture come back unchanged.
QByteArray RotateBmp24Bytes(const QByteArray& picture, float angle);
