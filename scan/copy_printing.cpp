/*
 * Prints one picture as a job of its own, showing the same error whether the job fails to start or
 * to end.
 */
#include "scan/copy_printing.h"

#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "ui/main_ui.h"

void PrintCopy(const QImage& picture)
{
    PrinterDevice* printer = MainUi().打印机1;
    const Canvas* canvas = MainUi().画板1;
    // Without a canvas the job is started as portrait.
    const bool landscape = canvas && canvas->width() > canvas->height();
    if (!printer || !printer->StartJob(landscape)) {
        ShowMessage(QStringLiteral("打印失败"), MbError);
        return;
    }
    printer->DrawPicture(picture, 0, 0, printer->PageWidth(), printer->PageHeight());
    if (!printer->EndJob()) ShowMessage(QStringLiteral("打印失败"), MbError);
}
