#pragma once
// Reading and writing a device's options by name. Every routine here expects the caller to hold
// SaneMutex(); values outside an option's constraint are brought into it before they are set.
#include <QString>
#include <QStringList>

#include <sane/sane.h>

#include <optional>

// Index of the named option, or -1.
int FindSaneOption(SANE_Handle handle, const char* name);
// The option's descriptor when it exists, is active and can be set by software.
const SANE_Option_Descriptor* SettableSaneOption(SANE_Handle handle, int index);

// The nearest value the option's constraint allows (range limits and step, or list entry).
double ConstrainSaneNumber(const SANE_Option_Descriptor* d, double value);

// Integer and fixed-point options alike, as doubles.
bool SetSaneNumber(SANE_Handle handle, const char* name, double value);
bool SetSaneNumberAt(SANE_Handle handle, int index, double value);
std::optional<double> SaneNumber(SANE_Handle handle, const char* name);

// String options; the choices are the option's list constraint.
bool SetSaneString(SANE_Handle handle, const char* name, const QString& value);
bool SetSaneStringAt(SANE_Handle handle, int index, const QString& value);
std::optional<QString> SaneString(SANE_Handle handle, const char* name);
QStringList SaneStringChoices(SANE_Handle handle, const char* name);

// Writes one scalar value (SANE_Word or string bytes) to option index.
bool SetSaneValue(SANE_Handle handle, int index, void* value);
