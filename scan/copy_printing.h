#pragma once
#include <QImage>

// Prints picture stretched over the page of 打印机1, landscape when the page canvas is wider
// than tall. A job that cannot start or finish shows "打印失败".
void PrintCopy(const QImage& picture);
