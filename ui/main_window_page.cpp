/*
 * Builds the page view: a bordered frame holding the page canvas, two rulers with their markers
 * and the corner square, plus the scroll bars beside the frame. Children of the frame are clipped
 * to it, and their creation order decides what covers what.
 */
#include "platform/canvas.h"
#include "ui/main_ui.h"
#include "ui/main_window_parts.h"

namespace {
const QColor kSilver(0xC0, 0xC0, 0xC0);

Canvas* PlaceCanvas(QWidget* parent, const char* name, QRect box, QColor ground)
{
    auto* canvas = new Canvas(parent, ground);
    canvas->setObjectName(QString::fromUtf8(name));
    canvas->setGeometry(box);
    canvas->Clear();
    return canvas;
}

// A blank square covering what lies under it.
QLabel* PlaceBlank(QWidget* parent, const char* name, QRect box)
{
    auto* blank = Place<QLabel>(parent, name, box);
    // A label is normally see-through; filling it with its own window colour makes it opaque
    // without a visible change of colour.
    SetGround(blank, blank->palette().color(QPalette::Window));
    return blank;
}
}  // namespace

void BuildPageFrame(MainControls& ui)
{
    QLabel* frame = ui.图片框1 = Place<QLabel>(ui.central, "图片框1", {304, 104, 600, 776});
    SetThinBorder(frame);

    // The page canvas scrolls underneath the rulers and their corner.
    ui.画板1 = PlaceCanvas(frame, "画板1", {-16, 24, 575, 751}, Qt::white);
    ui.画板x = PlaceCanvas(frame, "画板x", {24, 0, 128, 24}, kSilver);
    ui.画板y = PlaceCanvas(frame, "画板y", {0, 24, 24, 80}, kSilver);
    ui.图片框x = Place<QLabel>(frame, "图片框x", {24, 0, 80, 24});
    ui.图片框x->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // One pixel wide at x -1, so the marker lies just outside its parent and stays invisible until
    // moved.
    ui.标尺x = Place<QLabel>(ui.图片框x, "标尺x", {-1, 14, 1, 10});
    ui.图片框y = Place<QLabel>(frame, "图片框y", {0, 24, 24, 32});
    ui.图片框y->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui.标尺y = Place<QLabel>(ui.图片框y, "标尺y", {14, -1, 10, 1});
    // Created last in the frame, so it covers the 24 x 24 corner where the rulers meet.
    ui.遮挡 = PlaceBlank(frame, "遮挡", {0, 0, 24, 24});

    // Starts on the frame's right border, 304 + 600 - 1 = 903, and ends at 129 + 711 = 840, where
    // the corner square begins.
    ui.纵向滚动条1 = Place<QScrollBar>(ui.central, "纵向滚动条1", {903, 129, 18, 711}, Qt::Vertical);
    ui.横向滚动条1 = Place<QScrollBar>(ui.central, "横向滚动条1", {329, 838, 574, 18}, Qt::Horizontal);
    ui.遮挡1 = PlaceBlank(ui.central, "遮挡1", {904, 840, 18, 18});
}
