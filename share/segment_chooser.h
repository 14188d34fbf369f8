#pragma once
// The network segment chooser: which local address a search sends from.

// Opens the chooser modally; ChosenLocalAddress holds the choice afterwards, "" when the user
// closed it without "确定".
void OpenSegmentChooser();
void OnSegmentChooserCreated();
void OnSegmentChooserOkClick();
