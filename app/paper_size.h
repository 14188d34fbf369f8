#pragma once

// An entry of the paper list 组合框4 chosen (and once at start-up): A4 and A3 show their size
// in the locked width and height edits, "自定义" unlocks them.
void OnMainPaperSizeSelected();
