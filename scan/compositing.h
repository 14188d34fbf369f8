#pragma once
// Drawing scans onto the page canvas by copy mode: 0 (or any positive mode) draws opaque, a
// negative mode -c leaves the canvas where the picture has colour c (0x00BBGGRR).
#include <QImage>

class Canvas;

// Copies src over dst where src's colour (alpha ignored) differs from keyRgb; both RGB32 and
// the same size.
void ComposeTransparent(QImage& dst, const QImage& src, QRgb keyRgb);

// Draws picture at (0, 0) stretched to the canvas with the copy mode.
void DrawWithCopyMode(Canvas& canvas, const QImage& picture, int copyMode);

// Draws the background picture named by 编辑框3 stretched over 画板1, its transparent parts
// leaving the canvas as it was; an unreadable file draws nothing.
void DrawBackgroundPicture();
