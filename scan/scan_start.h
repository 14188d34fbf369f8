#pragma once
#include <QSizeF>

#include <optional>

class ScannerDevice;

// What a local scan asks of the scanner unit, read from the group "扫描设备".
struct ScanSetup {
    int source = 0;                      // item value of the device entry
    int resolution = 0;                  // dpi; 0 leaves the device's default
    std::optional<QSizeF> frameInches;   // width and height from the origin; none keeps the last
    int pixelType = 0;                   // 2 colour, 1 grey, 0 black-and-white
};

// Millimetres to the scanner's inches.
constexpr double kInchesPerMillimetre = 0.0393701;

// The setup from the controls; withFrame = false leaves the frame out (a second side keeps the
// first side's frame).
ScanSetup ReadLocalScanSetup(bool withFrame);
// Selects the source, turns its feeder off and sets resolution, frame and pixel type on the unit.
void ApplyScanSetup(ScannerDevice& device, const ScanSetup& setup);

// Starts a scan on the selected device of 组合框1.
void StartScan();
