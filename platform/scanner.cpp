#include "platform/scanner.h"

// Placeholder until the SANE adapter lands.
struct ScannerDevice::Impl {
    int current = -1;
};

ScannerDevice::ScannerDevice(QObject* parent) : QObject(parent), d_(new Impl) {}
ScannerDevice::~ScannerDevice() { delete d_; }
void ScannerDevice::RefreshSources() {}
int ScannerDevice::SourceCount() const { return 0; }
QString ScannerDevice::SourceName(int) const { return {}; }
void ScannerDevice::SetCurrentSource(int index) { d_->current = index; }
int ScannerDevice::CurrentSource() const { return d_->current; }
QString ScannerDevice::CurrentSourceName() const { return {}; }
bool ScannerDevice::SelectSource(int, bool) { return false; }
void ScannerDevice::SetResolution(int, int) {}
int ScannerDevice::Resolution() const { return 0; }
void ScannerDevice::SetFrame(double, double, double, double) {}
void ScannerDevice::SetPixelType(int) {}
void ScannerDevice::SetFeeder(bool) {}
bool ScannerDevice::HasFeeder() const { return false; }
bool ScannerDevice::Acquire(bool) { return false; }
void ScannerDevice::Cancel() {}
bool ScannerDevice::Busy() const { return false; }
