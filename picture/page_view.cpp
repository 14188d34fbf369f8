#include "picture/page_view.h"

void DrawRulers(int) {}
void UpdateScrollRanges() {}
