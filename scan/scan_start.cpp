#include "scan/scan_start.h"

#include "app/globals.h"
#include "app/settings_store.h"
#include "platform/canvas.h"
#include "platform/scanner.h"
#include "scan/acquisition_end.h"
#include "ui/main_ui.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A paper size typed in millimetres: leading blanks, an optional sign, digits and a fraction;
// anything else ends the number, no digits give 0, and huge values are clamped.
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
    const double v = QLocale::c().toDouble(t.left(end), &ok);
    if (!ok || !std::isfinite(v)) return 0;
    return std::clamp(v, -1e9, 1e9);
}

}  // namespace

ScanSetup ReadLocalScanSetup(bool withFrame)
{
    const MainControls& ui = MainUi();
    ScanSetup s;
    s.source = ui.组合框1->currentData().toInt();
    s.resolution = LeadingInt(ui.编辑框1->text());
    s.pixelType = ui.组合框2->currentData().toInt();
    if (!withFrame) return s;
    const int paper = ui.组合框4->currentIndex();
    if ((paper == 0 || paper == 1) && PaperTable && PaperTable->size() > paper) {
        const PaperRecord& r = PaperTable->at(paper);
        s.frameInches = QSizeF(r.width * kInchesPerMillimetre, r.height * kInchesPerMillimetre);
    } else if (paper == 2) {
        s.frameInches = QSizeF(LeadingReal(ui.编辑框4->text()) * kInchesPerMillimetre,
                               LeadingReal(ui.编辑框5->text()) * kInchesPerMillimetre);
    }
    return s;
}

void ApplyScanSetup(ScannerDevice& device, const ScanSetup& setup)
{
    device.SelectSource(setup.source, false);
    device.SetCurrentSource(setup.source);
    device.SetResolution(setup.resolution, setup.resolution);
    if (setup.frameInches)
        device.SetFrame(0, 0, setup.frameInches->width(), setup.frameInches->height());
    device.SetPixelType(setup.pixelType);
}

void StartScan()
{
    const MainControls& ui = MainUi();
    ScanEndedWithoutPage = 0;
    // Overlay mode and a pending ID-card first side draw over what the canvas holds.
    if (!ui.选择框4->isChecked() && IdCopyFirstSide != 1) ui.画板1->Clear();
    if (ui.组合框1->currentData().toInt() >= 100) {
        // Shared scanners: the remote-scan client takes over here.
        return;
    }
    ApplyScanSetup(*ui.数码设备1, ReadLocalScanSetup(true));
    ScannerState = QStringLiteral("3");
    StartAcquisition(*ui.数码设备1, ui.提示界面->isChecked());
}
