#pragma once
// The device's own dialog: one control per active, settable option of an open SANE device
// (numbers as spin boxes within their range, lists as combo boxes, switches as check boxes).
// Each control's objectName is the option's name.
#include <QString>

#include <sane/sane.h>

#include <functional>

class QDialog;
class QWidget;

// Shows the dialog; OK writes the changed options to the device and returns true, Cancel
// changes nothing and returns false. Takes the SANE lock itself, never while the dialog is open.
bool RunSaneOptionsDialog(SANE_Handle handle, const QString& title, QWidget* parent = nullptr);

// Test seam: instead of showing the dialog, the responder gets it (filled in), may change its
// controls and returns true for OK or false for Cancel. nullptr shows the real dialog again.
void SetSaneOptionsDialogResponder(std::function<bool(QDialog&)> responder);
