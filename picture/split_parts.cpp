/*
 * Cuts the main window's page canvas into a grid of part canvases and keeps canvases, records and
 * tabs in step: tab k belongs to list entry k - 1, and tab 0 to the whole picture. A full split
 * runs in the order clear, cut, collect, select tab 0. SplitPage neither clears old parts nor
 * fills PartRecords, so its callers must do both. Cutting does nothing while the split window is
 * closed or the page canvas is gone.
 */
#include "picture/split_parts.h"

#include "picture/split_window.h"
#include "platform/canvas.h"
#include "platform/line_control.h"
#include "ui/main_ui.h"

#include <QCoreApplication>
#include <QSignalBlocker>

#include <algorithm>

namespace {

struct Grid {
    int columns;
    int rows;
};

Grid GridOf(SplitMode mode)
{
    switch (mode) {
    case SplitMode::TopAndBottom: return {1, 2};
    case SplitMode::LeftAndRight: return {2, 1};
    case SplitMode::Four: return {2, 2};
    case SplitMode::Six: return {2, 3};
    case SplitMode::Nine: return {3, 3};
    }
    return {1, 1};
}

// Edge i of n equal parts of length: the share computed in double, times i, then truncated,
// so the third edge of a third is t((H/3) x 2), not 2 x t(H/3).
int Edge(int length, int n, int i)
{
    // With length 101 and three parts the share is 33.67, so the edges are 0, 33 and 67. Parts are
    // 33 long, which leaves pixels 66 and 100 in no part.
    return static_cast<int>(double(length) / n * i);
}

// The pixels of box inside the page, without a copy: the image reads the page's memory, holds
// a reference to it, and copies itself before any change.
QImage ViewOf(const QImage& page, const QRect& box)
{
    if (box == page.rect()) return page;
    // This heap copy shares the page's pixels and keeps them alive. The cleanup function deletes
    // it when the last image using the view is gone.
    auto* keep = new QImage(page);
    // The offset counts four bytes per pixel, so the page must have a 32-bit format. Passing the
    // page's own bytesPerLine below makes each row of the view start one full page row further on.
    const uchar* first = keep->constScanLine(box.y()) + 4 * box.x();
    return QImage(first, box.width(), box.height(), keep->bytesPerLine(), keep->format(),
                  [](void* held) { delete static_cast<QImage*>(held); }, keep);
}

// A canvas showing the page canvas's box.
Canvas* MakeCanvasFromPage(SplitControls& ui, const Canvas& page, const QRect& box)
{
    Canvas* canvas = CopyTemplateCanvas(ui);
    // The boxes are computed from the canvas size, so the intersection keeps ViewOf within the
    // image's memory if the two sizes differ.
    canvas->SetPicture(ViewOf(page.Image(), box & page.Image().rect()));
    return canvas;
}

// Moves the drag lines back to the window before canvases are deleted, because a Qt parent
// destroys its children and would take the lines with it.
void GiveDragLinesBack(SplitControls& ui)
{
    for (LineControl* line : {ui.线1, ui.线2}) {
        if (!line) continue;
        line->hide();
        if (line->parentWidget() != ui.window) line->setParent(ui.window);
    }
}

}  // namespace

std::vector<QRect> SplitPartBoxes(SplitMode mode, int width, int height)
{
    const Grid g = GridOf(mode);
    const int partWidth = Edge(width, g.columns, 1), partHeight = Edge(height, g.rows, 1);
    std::vector<QRect> boxes;
    if (partWidth <= 0 || partHeight <= 0) return boxes;
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.columns; ++c)
            boxes.emplace_back(Edge(width, g.columns, c), Edge(height, g.rows, r), partWidth, partHeight);
    return boxes;
}

void ClearSplitParts()
{
    SplitControls* ui = SplitUi();
    if (ui) {
        SelectSplitTab(0);
        {
            // Removing tabs can change the current one; blocked signals keep the tab handler from
            // running while tabs and canvases do not match.
            const QSignalBlocker blocker(ui->高级选择夹1);
            const int count = ui->高级选择夹1->count();
            // Later tabs move down after each removal, so index 1 is the next part every time. The
            // count is read beforehand because it shrinks in the loop.
            for (int i = 1; i < count; ++i) ui->高级选择夹1->removeTab(1);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ui = SplitUi();  // the window may have closed meanwhile
        if (ui) GiveDragLinesBack(*ui);
    }
    delete WholePictureCanvas.data();
    for (const UnitReference& canvas : *PartCanvases) delete canvas.data();
    PartCanvases->clear();
}

void SplitPage(SplitMode mode)
{
    SplitControls* ui = SplitUi();
    const Canvas* page = MainUi().画板1;
    if (!ui || !page) return;
    WholePictureCanvas = MakeCanvasFromPage(*ui, *page, page->Image().rect());
    for (const QRect& box : SplitPartBoxes(mode, page->width(), page->height())) {
        Canvas* part = MakeCanvasFromPage(*ui, *page, box);
        part->show();
        // The canvas must be in the list before its tab is added: AddPartTab selects the new tab,
        // and showing it looks up this entry.
        PartCanvases->append(part);
        AddPartTab();
    }
}

void SplitIntoTopAndBottomHalves()
{
    SplitPage(SplitMode::TopAndBottom);
}

void SplitIntoLeftAndRightHalves()
{
    SplitPage(SplitMode::LeftAndRight);
}

void SplitIntoFourParts()
{
    SplitPage(SplitMode::Four);
}

void SplitIntoSixParts()
{
    SplitPage(SplitMode::Six);
}

void SplitIntoNineParts()
{
    SplitPage(SplitMode::Nine);
}

void PrepareManualSplit()
{
    SplitControls* ui = SplitUi();
    const Canvas* page = MainUi().画板1;
    if (!ui || !page) return;
    WholePictureCanvas = MakeCanvasFromPage(*ui, *page, page->Image().rect());
}

// Only live canvases are photographed, and next steps through those pictures alone. With the
// second of three canvases gone, two pictures become three records, the middle one empty, so
// record and canvas indexes stay aligned.
void CollectPartPictures()
{
    PartRecords->clear();
    QList<const Canvas*> canvases;
    for (const UnitReference& canvas : *PartCanvases)
        if (canvas) canvases.append(canvas);
    const QList<QByteArray> pictures = Canvas::Snapshots(canvases);
    qsizetype next = 0;
    for (const UnitReference& canvas : *PartCanvases)
        PartRecords->append(PartRecord{canvas ? pictures[next++] : QByteArray(), 0.0f});
}

void ResplitPage(SplitMode mode)
{
    ClearSplitParts();
    SplitPage(mode);
    CollectPartPictures();
    // Each added tab became the current one, so the view has to be brought back to the whole
    // picture.
    SelectSplitTab(0);
}

void AddPartTab()
{
    SplitControls* ui = SplitUi();
    if (!ui) return;
    QTabBar* tabs = ui->高级选择夹1;
    // The count is taken before the tab is added; with tab 0 present, the first part is numbered
    // 1.
    const int index = tabs->addTab(QStringLiteral("图片") + QString::number(tabs->count()));
    SelectSplitTab(index);
}

std::optional<SplitPart> CurrentSplitPart()
{
    SplitControls* ui = SplitUi();
    if (!ui) return std::nullopt;
    const int k = ui->高级选择夹1->currentIndex();
    if (k < 1 || k > PartCanvases->size() || k > PartRecords->size()) return std::nullopt;
    Canvas* canvas = (*PartCanvases)[k - 1];
    if (!canvas) return std::nullopt;
    // The record pointer leads into PartRecords itself, so it must not be kept across a change to
    // that list.
    return SplitPart{k, canvas, &(*PartRecords)[k - 1]};
}
