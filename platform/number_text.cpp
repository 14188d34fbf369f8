/*
 * Reads a number from the start of a text and ignores whatever follows it. LeadingInt adds up the
 * digits itself, while LeadingReal finds where the number ends and leaves the conversion to Qt's C
 * locale.
 */
#include "platform/number_text.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
}

int LeadingInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Capping after each digit keeps a long run of digits from overflowing; the extra 1 leaves
        // room for -2147483648, whose magnitude is INT_MAX + 1.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double LeadingReal(const QString& text)
{
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+'))) ++end;
    while (end < t.size() && IsAsciiDigit(t[end])) ++end;
    if (end < t.size() && t[end] == QLatin1Char('.')) {
        ++end;
        while (end < t.size() && IsAsciiDigit(t[end])) ++end;
    }
    bool ok = false;
    // "12.5mm" hands over "12.5", and "1e5" only "1", as exponents are not scanned; a lone "-"
    // fails to convert and gives 0.
    const double v = QLocale::c().toDouble(t.left(end), &ok);
    if (!ok || !std::isfinite(v)) return 0;
    return std::clamp(v, -1e9, 1e9);
}
