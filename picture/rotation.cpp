#include "picture/rotation.h"

void RotateRightAngle(bool) {}
void RotateByAngle(int) {}
QByteArray RotateBmp24Bytes(const QByteArray& picture, float) { return picture; }
