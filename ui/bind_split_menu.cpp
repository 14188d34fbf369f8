/*
 * Connects six split menu items to their handlers from one table, so a new split mode needs only
 * another pair.
 */
#include "picture/split_window.h"
#include "ui/bindings.h"
#include "ui/main_ui.h"

void BindSplitMenuEvents(MainControls& ui)
{
    const std::pair<QAction*, void (*)()> items[] = {
        {ui.两等份横, OnSplitTwoHorizontalMenuSelected}, {ui.两等分竖, OnSplitTwoVerticalMenuSelected},
        {ui.四等份, OnSplitFourPartsMenuSelected},      {ui.六等份, OnMainSplitSixMenuSelected},
        {ui.九等份, OnSplitNinePartsMenuSelected},      {ui.手动裁减, OnSplitManualCropMenuSelected}};
    // The handler pointer is copied into each lambda, because the table ends with this function.
    for (const auto& [item, handler] : items)
        QObject::connect(item, &QAction::triggered, item, [handler = handler] { handler(); });
}
