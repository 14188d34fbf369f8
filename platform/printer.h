#pragma once
// The printer unit: the default printer, no dialog, one picture per job. Tests send jobs to a
// PDF file instead.
#include <QImage>
#include <QString>

#include <memory>

class PrinterDevice {
public:
    PrinterDevice();
    ~PrinterDevice();

    // Starts a job on the default printer; false when there is no printer or it cannot start.
    bool StartJob(bool landscape);
    // Printable page size in device pixels of the running job.
    int PageWidth() const;
    int PageHeight() const;
    // Draws a picture stretched into the rectangle of the page.
    void DrawPicture(const QImage& picture, int x, int y, int w, int h);
    // Ends the job, which sends it to the printer; false when it failed.
    bool EndJob();

    // Test seam: every job goes to this PDF file (empty restores the real printer).
    static void SetPdfOutputForTests(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
