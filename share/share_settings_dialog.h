#pragma once
// The share set-up dialog: share name and the local devices to share.

// Menu item "设置共享设备": opens the dialog modally.
void OnMainShareSetupMenuSelected();
void OnShareSetupDialogCreated();
void OnShareSetupOkClick();
