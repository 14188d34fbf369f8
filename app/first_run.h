#pragma once
// What the program says on its first runs: the desktop shortcut offer, the statement and the
// welcome text.

// Offers the desktop launcher once (key "快捷方式"), then shows the statement.
void OfferDesktopShortcut();
// The statement about the maker's own shops (also menu 关于 > 声明).
void ShowStatementMessage();
// Shows the welcome text once (key "提示信息1"), the key being written first.
void ShowWelcomeMessageOnce();
