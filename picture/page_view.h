#pragma once

// Draws both rulers with ticks every step pixels.
void DrawRulers(int step);
// Sets both scroll maxima from the page canvas size.
void UpdateScrollRanges();
