/*
 * Offers the local addresses in a modal dialog: filling it clears ChosenLocalAddress and the OK
 * handler sets it, so an empty value afterwards means no choice was confirmed.
 */
#include "share/segment_chooser.h"

#include "app/globals.h"
#include "platform/dialogs.h"
#include "ui/main_ui.h"
#include "ui/share_dialogs.h"

void OpenSegmentChooser()
{
    RunOwnedModalDialog(CreateNetworkSegmentDialog(MainUi().window), ForgetNetworkSegmentDialog);
}

void OnSegmentChooserCreated()
{
    NetworkSegmentControls& ui = NetworkSegmentUi();
    ui.组合框1->addItems(*LocalAddresses);
    ui.组合框1->setCurrentIndex(0);
    ChosenLocalAddress.clear();
}

void OnSegmentChooserOkClick()
{
    NetworkSegmentControls& ui = NetworkSegmentUi();
    ChosenLocalAddress = ui.组合框1->currentText();
    ui.window->accept();
}
