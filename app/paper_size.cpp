/*
 * Shows the chosen paper's millimetres in locked edits, or unlocks the edits for typed sizes and
 * leaves their text alone.
 */
#include "app/paper_size.h"

#include "app/globals.h"
#include "ui/main_ui.h"

void OnMainPaperSizeSelected()
{
    MainControls& ui = MainUi();
    const int index = ui.组合框4->currentIndex();
    if (index == 0 || index == 1) {
        // A table that is absent or too short leaves both edits unchanged.
        if (!PaperTable || PaperTable->size() <= index) return;
        const PaperRecord& paper = PaperTable->at(index);
        ui.编辑框4->setText(QString::number(paper.width));
        ui.编辑框5->setText(QString::number(paper.height));
        ui.编辑框4->setEnabled(false);
        ui.编辑框5->setEnabled(false);
    } else if (index == 2) {
        ui.编辑框4->setEnabled(true);
        ui.编辑框5->setEnabled(true);
    }
}
