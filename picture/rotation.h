#pragma once
#include <QByteArray>

// Turns the page canvas by a quarter: ninety = true turns 90 degrees, false 270.
void RotateRightAngle(bool ninety);
// Free rotation from the rotation base by the accumulated angle.
void RotateByAngle(int angle);
// Software rotation of 24-bit picture bytes; a positive angle turns counter-clockwise.
QByteArray RotateBmp24Bytes(const QByteArray& picture, float angle);
