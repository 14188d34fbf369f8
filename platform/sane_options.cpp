/*
 * Looks options up by name or index, checks them against the descriptor the device reports at that
 * moment, and converts between SANE words and doubles or strings. The name-based setters resolve
 * an index with FindSaneOption and hand over to the index-based ones, which fetch the descriptor,
 * fit the value to it and end in SetSaneValue. The getters need an active option of the right type
 * and answer nullopt otherwise. Descriptors are not kept between calls, so a call sees the option
 * set as the last write left it.
 */
#include "platform/sane_options.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A numeric option may hold an array of words. Only single-word options pass, since the callers
// hand the backend the address of one SANE_Word.
bool IsNumber(const SANE_Option_Descriptor* d)
{
    return (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) &&
           d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
}

double WordToDouble(const SANE_Option_Descriptor* d, SANE_Word w)
{
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
}

// Fixed-point words count 1/65536ths, so 25.4 becomes 1664614. Integer options round to the
// nearest whole number instead of cutting the fraction off.
SANE_Word DoubleToWord(const SANE_Option_Descriptor* d, double v)
{
    return d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
}

const SANE_Option_Descriptor* ActiveOption(SANE_Handle handle, int index)
{
    // Takes the -1 of a failed FindSaneOption, so callers can chain the two without a check.
    if (index < 0) return nullptr;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, index);
    if (!d || !SANE_OPTION_IS_ACTIVE(d->cap)) return nullptr;
    return d;
}

}  // namespace

int FindSaneOption(SANE_Handle handle, const char* name)
{
    SANE_Int count = 0;
    const SANE_Option_Descriptor* first = sane_get_option_descriptor(handle, 0);
    // Option 0 holds the number of options, itself included, hence the loop from 1 to count - 1.
    if (!first || sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (d && d->name && std::strcmp(d->name, name) == 0) return i;
    }
    return -1;
}

const SANE_Option_Descriptor* SettableSaneOption(SANE_Handle handle, int index)
{
    const SANE_Option_Descriptor* d = ActiveOption(handle, index);
    return d && SANE_OPTION_IS_SETTABLE(d->cap) ? d : nullptr;
}

double ConstrainSaneNumber(const SANE_Option_Descriptor* d, double value)
{
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const SANE_Range* r = d->constraint.range;
        const double lo = WordToDouble(d, r->min), hi = WordToDouble(d, r->max);
        const double quant = WordToDouble(d, r->quant);
        double v = std::clamp(value, lo, hi);
        // Steps count from the lower limit, not from 0: in a range of 50 to 600 with step 100, 320
        // gives 50 + round(2.7) * 100 = 350. Rounding up can pass the upper limit, so 600 first
        // becomes 650 and is cut back to 600.
        if (quant > 0) v = std::min(hi, lo + std::round((v - lo) / quant) * quant);
        return v;
    }
    // Entry 0 of a word list is the number of values after it, so list[1] may only be read when it
    // is positive.
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list &&
        d->constraint.word_list[0] > 0) {
        const SANE_Word* list = d->constraint.word_list;
        double best = WordToDouble(d, list[1]);
        for (int i = 2; i <= list[0]; ++i) {
            const double v = WordToDouble(d, list[i]);
            // The strict comparison keeps the earlier entry on a tie: with 100 listed before 200,
            // 150 picks 100.
            if (std::fabs(v - value) < std::fabs(best - value)) best = v;
        }
        return best;
    }
    return value;
}

// Only the status counts; the flags in info, by which a backend reports a rounded value or a
// changed option set, are not passed on.
bool SetSaneValue(SANE_Handle handle, int index, void* value)
{
    SANE_Int info = 0;
    return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, value, &info) == SANE_STATUS_GOOD;
}

bool SetSaneNumberAt(SANE_Handle handle, int index, double value)
{
    const SANE_Option_Descriptor* d = SettableSaneOption(handle, index);
    if (!d || !IsNumber(d)) return false;
    SANE_Word w = DoubleToWord(d, ConstrainSaneNumber(d, value));
    return SetSaneValue(handle, index, &w);
}

bool SetSaneNumber(SANE_Handle handle, const char* name, double value)
{
    return SetSaneNumberAt(handle, FindSaneOption(handle, name), value);
}

std::optional<double> SaneNumber(SANE_Handle handle, const char* name)
{
    const int index = FindSaneOption(handle, name);
    const SANE_Option_Descriptor* d = ActiveOption(handle, index);
    if (!d || !IsNumber(d)) return std::nullopt;
    SANE_Word w = 0;
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    return WordToDouble(d, w);
}

bool SetSaneStringAt(SANE_Handle handle, int index, const QString& value)
{
    const SANE_Option_Descriptor* d = SettableSaneOption(handle, index);
    if (!d || d->type != SANE_TYPE_STRING || d->size <= 0) return false;
    const QByteArray utf8 = value.toUtf8();
    // The option's size is in bytes and includes the terminating null, so at most size - 1 bytes
    // of UTF-8 fit. A longer text is refused, not cut.
    if (utf8.size() >= d->size) return false;
    std::vector<char> buffer(static_cast<size_t>(d->size), '\0');
    std::memcpy(buffer.data(), utf8.constData(), static_cast<size_t>(utf8.size()));
    return SetSaneValue(handle, index, buffer.data());
}

bool SetSaneString(SANE_Handle handle, const char* name, const QString& value)
{
    return SetSaneStringAt(handle, FindSaneOption(handle, name), value);
}

std::optional<QString> SaneString(SANE_Handle handle, const char* name)
{
    const int index = FindSaneOption(handle, name);
    const SANE_Option_Descriptor* d = ActiveOption(handle, index);
    if (!d || d->type != SANE_TYPE_STRING || d->size <= 0) return std::nullopt;
    // One byte more than the option holds keeps the text terminated even when the backend fills
    // all of size.
    std::vector<char> buffer(static_cast<size_t>(d->size) + 1, '\0');
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    return QString::fromUtf8(buffer.data());
}

QStringList SaneStringChoices(SANE_Handle handle, const char* name)
{
    QStringList choices;
    const SANE_Option_Descriptor* d = ActiveOption(handle, FindSaneOption(handle, name));
    if (!d || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return choices;
    for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s)
        choices << QString::fromUtf8(*s);
    return choices;
}
