#pragma once
// Numbers read from text (boot.ini, edit boxes, datagrams): locale-independent, a text that is
// no number gives 0, huge values are clamped.
#include <QString>

// The leading digits after blanks and an optional sign ("300dpi" gives 300, "abc" gives 0),
// clamped to the int range.
int LeadingInt(const QString& text);
// The leading decimal number after blanks: an optional sign, digits and a fraction; clamped to
// +-1e9.
double LeadingReal(const QString& text);
