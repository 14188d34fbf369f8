#pragma once
// The main tool bar 工具条1: one handler for every button, and the two copy modes it starts.

// Button-clicked event of 工具条1; position counts from 0 with the separators.
void OnMainToolbarButtonClick(int position);

// Scans and prints the arriving picture.
void StartCopy();
// Scans the first side of an ID card; the arrival asks for the second.
void StartIdCardCopy();
