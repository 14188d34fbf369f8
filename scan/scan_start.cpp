#include "scan/scan_start.h"

#include "app/globals.h"
#include "app/settings_store.h"
#include "platform/canvas.h"
#include "platform/scanner.h"
#include "scan/acquisition_end.h"
#include "share/remote_scan.h"
#include "ui/main_ui.h"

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
    // One page from the flatbed; a feeder run turns the feeder on after this.
    device.SetFeeder(false);
    device.SetResolution(setup.resolution, setup.resolution);
    if (setup.frameInches)
        device.SetFrame(0, 0, setup.frameInches->width(), setup.frameInches->height());
    device.SetPixelType(setup.pixelType);
}

void StartScan()
{
    const MainControls& ui = MainUi();
    // The scanner is serving a remote scan: a local picture must never reach the requester.
    if (ServingRemoteScan == 1) return;
    const bool shared = ui.组合框1->currentData().toInt() >= 100;
    // Serving a remote scan: the scanner is the requester's, and the page stays as it is.
    if (!shared && ScannerState == QLatin1String("2")) return;
    ScanEndedWithoutPage = 0;
    // Overlay mode and a pending ID-card first side draw over what the canvas holds.
    if (!ui.选择框4->isChecked() && IdCopyFirstSide != 1) ui.画板1->Clear();
    if (shared) {
        StartRemoteScan();
        return;
    }
    ApplyScanSetup(*ui.数码设备1, ReadLocalScanSetup(true));
    ScannerState = QStringLiteral("3");
    StartAcquisition(*ui.数码设备1, ui.提示界面->isChecked());
}
