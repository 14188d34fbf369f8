/*
 * Builds a dialog from the options an open SANE device offers, runs it and writes back what the
 * user changed. RunSaneOptionsDialog works in three phases. Under SaneMutex() it turns options
 * into controls with MakeControl and remembers their starting values; it then runs the dialog, or
 * the responder in its place, with the mutex free; after OK it locks again and hands each
 * differing value to Apply.
 */
#include "platform/sane_options_dialog.h"

#include "platform/sane_options.h"
#include "platform/sane_session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>
#include <mutex>
#include <vector>

namespace {

std::function<bool(QDialog&)>& Responder()
{
    static std::function<bool(QDialog&)> responder;
    return responder;
}

// One option shown in the dialog, with the value it had when the dialog opened.
struct OptionControl {
    int index = 0;
    // Copied from the descriptor, so CurrentValue can read the control without a SANE call.
    SANE_Value_Type type = SANE_TYPE_INT;
    QWidget* widget = nullptr;
    // Read back from the control, not taken from the device, so both sides of the later comparison
    // have gone through the same rounding and clamping.
    QVariant initial;
};

double ToDouble(const SANE_Option_Descriptor* d, SANE_Word w)
{
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
}

QString NumberText(const SANE_Option_Descriptor* d, SANE_Word w)
{
    return d->type == SANE_TYPE_FIXED ? QString::number(SANE_UNFIX(w)) : QString::number(w);
}

// The control for an option with its current value, or nullptr for options the dialog leaves out.
QWidget* MakeControl(SANE_Handle handle, int index, const SANE_Option_Descriptor* d, QVariant* initial)
{
    const bool scalar = d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
    if (d->type == SANE_TYPE_STRING) {
        // Free-text strings are left out; only those with a list of choices get a control.
        if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST || d->size <= 0) return nullptr;
        std::vector<char> value(static_cast<size_t>(d->size) + 1, '\0');
        if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
            return nullptr;
        auto* box = new QComboBox;
        for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) box->addItem(QString::fromUtf8(*s));
        // This selects the matching entry of the box. A device value missing from the list leaves
        // the first entry showing, which then counts as the initial value.
        box->setCurrentText(QString::fromUtf8(value.data()));
        *initial = box->currentText();
        return box;
    }
    if (!scalar || (d->type != SANE_TYPE_BOOL && d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED))
        return nullptr;
    SANE_Word w = 0;
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD) return nullptr;
    if (d->type == SANE_TYPE_BOOL) {
        auto* box = new QCheckBox;
        box->setChecked(w != SANE_FALSE);
        *initial = box->isChecked();
        return box;
    }
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
        auto* box = new QComboBox;
        // Entry 0 is the count. Each item carries its number as data beside the label, so
        // CurrentValue never has to parse the label.
        for (int i = 1; i <= d->constraint.word_list[0]; ++i)
            box->addItem(NumberText(d, d->constraint.word_list[i]), ToDouble(d, d->constraint.word_list[i]));
        // findData answers -1 for a value that is not in the list; the first entry is shown then.
        box->setCurrentIndex(std::max(0, box->findData(ToDouble(d, w))));
        *initial = box->currentData();
        return box;
    }
    const SANE_Range* range = d->constraint_type == SANE_CONSTRAINT_RANGE ? d->constraint.range : nullptr;
    if (d->type == SANE_TYPE_INT) {
        auto* box = new QSpinBox;
        // Without a range the box needs the full int span, as its default of 0 to 99 would clamp
        // the device's value.
        box->setRange(range ? range->min : INT_MIN, range ? range->max : INT_MAX);
        // The step only guides the arrows. A typed value off the grid is brought onto it by
        // ConstrainSaneNumber when it is written.
        if (range && range->quant > 0) box->setSingleStep(range->quant);
        box->setValue(w);
        *initial = box->value();
        return box;
    }
    auto* box = new QDoubleSpinBox;
    // Must come before the range and value, which the box rounds to its decimals. A device value
    // of 215.872 shows as 215.87, and since initial takes the rounded figure, an untouched box is
    // not written back.
    box->setDecimals(2);
    box->setRange(range ? SANE_UNFIX(range->min) : -32768.0, range ? SANE_UNFIX(range->max) : 32767.99);
    if (range && range->quant > 0) box->setSingleStep(SANE_UNFIX(range->quant));
    box->setValue(SANE_UNFIX(w));
    *initial = box->value();
    return box;
}

// Has to return the same kind of value MakeControl stored in initial (bool, text, list entry as
// double, int or double), or an untouched control could compare as changed.
QVariant CurrentValue(const OptionControl& c)
{
    if (auto* box = qobject_cast<QCheckBox*>(c.widget)) return box->isChecked();
    if (auto* box = qobject_cast<QComboBox*>(c.widget))
        return c.type == SANE_TYPE_STRING ? QVariant(box->currentText()) : box->currentData();
    if (auto* box = qobject_cast<QSpinBox*>(c.widget)) return box->value();
    if (auto* box = qobject_cast<QDoubleSpinBox*>(c.widget)) return box->value();
    return {};
}

// Writes one changed value. Earlier writes may have reshaped the option set, so the setters
// look at the descriptor again.
void Apply(SANE_Handle handle, const OptionControl& c, const QVariant& value)
{
    if (c.type == SANE_TYPE_STRING) {
        SetSaneStringAt(handle, c.index, value.toString());
    } else if (c.type == SANE_TYPE_BOOL) {
        // The sane_options setters cover numbers and strings only, so the checks that the option
        // is still settable and still a switch are made here.
        const SANE_Option_Descriptor* d = SettableSaneOption(handle, c.index);
        SANE_Word w = value.toBool() ? SANE_TRUE : SANE_FALSE;
        if (d && d->type == SANE_TYPE_BOOL) SetSaneValue(handle, c.index, &w);
    } else {
        SetSaneNumberAt(handle, c.index, value.toDouble());
    }
}

}  // namespace

void SetSaneOptionsDialogResponder(std::function<bool(QDialog&)> responder)
{
    Responder() = std::move(responder);
}

bool RunSaneOptionsDialog(SANE_Handle handle, const QString& title, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* form = new QWidget;
    auto* layout = new QFormLayout(form);
    std::vector<OptionControl> controls;
    {
        std::lock_guard lock(SaneMutex());
        SANE_Int count = 0;
        // When the count cannot be read, the dialog comes up without controls.
        if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) count = 0;
        for (int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = SettableSaneOption(handle, i);
            // Groups are only headings and buttons trigger an action when set; neither has a value
            // to show or compare.
            if (!d || !d->name || d->type == SANE_TYPE_GROUP || d->type == SANE_TYPE_BUTTON) continue;
            OptionControl c{i, d->type, nullptr, {}};
            c.widget = MakeControl(handle, i, d, &c.initial);
            if (!c.widget) continue;
            c.widget->setObjectName(QString::fromUtf8(d->name));
            if (d->desc) c.widget->setToolTip(QString::fromUtf8(d->desc));
            layout->addRow(QString::fromUtf8(d->title ? d->title : d->name), c.widget);
            controls.push_back(c);
        }
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    // Ownership runs from the dialog through the scroll area and the form to the controls, so the
    // pointers in controls hold only until this function returns.
    scroll->setWidget(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* outer = new QVBoxLayout(&dialog);
    outer->addWidget(scroll);
    outer->addWidget(buttons);

    // Accepting or rejecting only hides the dialog, which lives on this stack, so the controls can
    // still be read below.
    const bool ok = Responder() ? Responder()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok) return false;
    // Apply and the setters it calls expect the lock to be held; the mutex is not recursive, so
    // they must not take it themselves.
    std::lock_guard lock(SaneMutex());
    for (const OptionControl& c : controls) {
        const QVariant value = CurrentValue(c);
        // Unchanged values are skipped because setting one option may alter others, and writing an
        // old value back could undo that.
        if (value != c.initial) Apply(handle, c, value);
    }
    // True means that OK was chosen; the results of the single writes are not looked at.
    return true;
}
