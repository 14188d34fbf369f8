/*
 * Prints through Qt in jobs: StartJob sets up a QPrinter and opens a painter on it, DrawPicture
 * draws while that painter is active, and EndJob closes the painter and drops the printer. Whether
 * a job goes to the default printer or to a PDF file is decided when it starts.
 */
#include "platform/printer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

QString& PdfOutput()
{
    static QString path;
    return path;
}

}  // namespace

struct PrinterDevice::Impl {
    // Declared before the painter so that it is destroyed after it; a painter must not outlive the
    // device it paints on.
    std::unique_ptr<QPrinter> printer;
    QPainter painter;
};

PrinterDevice::PrinterDevice() : d_(std::make_unique<Impl>()) {}

PrinterDevice::~PrinterDevice()
{
    if (d_->painter.isActive()) d_->painter.end();
}

void PrinterDevice::SetPdfOutputForTests(const QString& path)
{
    PdfOutput() = path;
}

bool PrinterDevice::StartJob(bool landscape)
{
    // A job still open is finished first, since replacing the printer below would destroy it under
    // an active painter.
    if (d_->painter.isActive()) d_->painter.end();
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!PdfOutput().isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(PdfOutput());
        printer->setPageSize(QPageSize(QPageSize::A4));
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) return false;
        printer->setPrinterName(info.printerName());
        if (!printer->isValid()) return false;
        // Qt keeps its own default paper when the printer offers it too; print on the printer's.
        const QPageSize paper = info.defaultPageSize();
        if (paper.isValid()) printer->setPageSize(paper);
    }
    // Paper and orientation are settled before the painter begins, so that they apply to the first
    // page.
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    d_->printer = std::move(printer);
    if (!d_->painter.begin(d_->printer.get())) {
        d_->printer.reset();
        return false;
    }
    return true;
}

int PrinterDevice::PageWidth() const
{
    return d_->printer ? static_cast<int>(d_->printer->pageRect(QPrinter::DevicePixel).width()) : 0;
}

int PrinterDevice::PageHeight() const
{
    return d_->printer ? static_cast<int>(d_->printer->pageRect(QPrinter::DevicePixel).height()) : 0;
}

void PrinterDevice::DrawPicture(const QImage& picture, int x, int y, int w, int h)
{
    if (!d_->painter.isActive() || picture.isNull()) return;
    // The picture takes on the proportions of w and h, so keeping its own is up to the caller.
    d_->painter.drawImage(QRect(x, y, w, h), picture);
}

bool PrinterDevice::EndJob()
{
    if (!d_->painter.isActive()) return false;
    // The painter has to end while the printer still exists; its result is the job's result.
    const bool ok = d_->painter.end();
    d_->printer.reset();
    return ok;
}
