#pragma once
// Colour similarity and the pass that snaps near colours onto a reference colour, so that a
// scan's almost-white (or almost-picker-colour) areas become exactly transparent when drawn.
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>

#include <functional>

class QLabel;
class QWidget;

// 1 when 0 < |dR| + |dG| + |dB| <= ColourTolerance for two 0x00BBGGRR colours, else 0.
int IsSimilarColour(int a, int b);

// The percentage shown after column `column` (1-based) of `width`: 100 * column / width rounded.
int SnapPercent(int column, int width);

// Called after the last column of each band, with that column (1-based) and the width.
using ColumnProgress = std::function<void(int column, int width)>;

// Sets every pixel of an RGB32 image within `tolerance` of referenceBgr to exactly that colour,
// in one pass over the scanlines walked in bands of columns.
void SnapImageColours(QImage& image, int referenceBgr, int tolerance, const ColumnProgress& progress);

// Shows a percentage label in a busy panel while a snapping pass runs; repaints at most every
// 50 ms and always shows the last column, without running other events. Either widget may be
// null.
class SnapProgressDisplay {
public:
    SnapProgressDisplay(QLabel* percent, QWidget* panel);
    ~SnapProgressDisplay();
    SnapProgressDisplay(const SnapProgressDisplay&) = delete;
    SnapProgressDisplay& operator=(const SnapProgressDisplay&) = delete;

    void Report(int column, int width);

private:
    QLabel* percent_;
    QWidget* panel_;
    QElapsedTimer clock_;
    qint64 lastShownMs_ = 0;
};

// The scan with similar colours snapped; the reference is white for mode 0, else colour.
// Shows the busy panel 图片框3 with its percentage 标签11 meanwhile.
QImage SnapSimilarColours(QImage picture, int colour, int mode);
QByteArray SnapSimilarColours(const QByteArray& picture, int colour, int mode);
