#include "platform/printer.h"

// Placeholder until the print adapter lands.
struct PrinterDevice::Impl {};

PrinterDevice::PrinterDevice() = default;
PrinterDevice::~PrinterDevice() = default;
bool PrinterDevice::StartJob(bool) { return false; }
int PrinterDevice::PageWidth() const { return 0; }
int PrinterDevice::PageHeight() const { return 0; }
void PrinterDevice::DrawPicture(const QImage&, int, int, int, int) {}
bool PrinterDevice::EndJob() { return false; }
void PrinterDevice::SetPdfOutputForTests(const QString&) {}
