/*
 * Builds what floats over the page view: the picture preview with its close button, and two busy
 * panels, each with a caption, a percentage and an animation. All three start hidden, and their
 * children appear and vanish with them. They are children of the client area created after the
 * page frame, so they lie above it.
 */
#include "ui/main_ui.h"
#include "ui/main_window_parts.h"

#include <QMovie>

namespace {
const QColor kSilver(0xC0, 0xC0, 0xC0);

QLabel* PlaceBoldLabel(QWidget* parent, const char* name, QRect box, const QString& caption, int pixelSize)
{
    auto* label = Place<QLabel>(parent, name, box, caption);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* PlaceBusyPanel(QWidget* parent, const char* name, QRect box)
{
    auto* panel = Place<QLabel>(parent, name, box);
    SetGround(panel, kSilver);
    panel->hide();
    return panel;
}

QLabel* PlaceBusyAnimation(QWidget* parent, const char* name, QMovie* movie)
{
    // 108 high in a panel of 104: starting at -2, it is cut by two pixels at the top and two at
    // the bottom. On the right, 173 + 108 = 281 passes the width of 272, so nine more columns are
    // cut.
    auto* box = Place<QLabel>(parent, name, {173, -2, 108, 108});
    SetGround(box, kSilver);
    box->setScaledContents(true);
    box->setMovie(movie);
    return box;
}
}  // namespace

void BuildPanels(MainControls& ui)
{
    QLabel* preview = ui.图片预览 = Place<QLabel>(ui.central, "图片预览", {306, 104, 300, 466});
    SetGround(preview, Qt::white);
    preview->setScaledContents(true);
    preview->hide();
    // A child of the preview, four pixels from its top and right edges: 276 + 20 + 4 = 300.
    ui.按钮8 = Place<QPushButton>(preview, "按钮8", {276, 4, 20, 20}, QStringLiteral("X"));

    // One animation drives both panels; it is decoded at the boxes' size.
    ui.忙碌动画 = new QMovie(QStringLiteral(":/busy.gif"), QByteArray(), ui.window);
    ui.忙碌动画->setObjectName(QStringLiteral("忙碌动画"));
    ui.忙碌动画->setScaledSize(QSize(108, 108));
    // Keeps the decoded frames, so later loops need no decoding.
    ui.忙碌动画->setCacheMode(QMovie::CacheAll);

    ui.图片框2 = PlaceBusyPanel(ui.central, "图片框2", {280, 256, 272, 104});
    ui.标签18 = PlaceBoldLabel(ui.图片框2, "标签18", {5, 19, 168, 50}, QStringLiteral("正在搜索"), 24);
    ui.标签17 = PlaceBoldLabel(ui.图片框2, "标签17", {5, 62, 168, 26}, QStringLiteral("0%"), 21);
    ui.图片框5 = PlaceBusyAnimation(ui.图片框2, "图片框5", ui.忙碌动画);

    ui.图片框3 = PlaceBusyPanel(ui.central, "图片框3", {323, 386, 272, 104});
    ui.标签10 = PlaceBoldLabel(ui.图片框3, "标签10", {5, 19, 168, 50}, QStringLiteral("正在处理图片"), 24);
    ui.标签11 = PlaceBoldLabel(ui.图片框3, "标签11", {5, 62, 168, 26}, QStringLiteral("0%"), 21);
    ui.图片框4 = PlaceBusyAnimation(ui.图片框3, "图片框4", ui.忙碌动画);

    // Starts while both panels are hidden, so showing one is enough to see it move.
    ui.忙碌动画->start();
}
