/*
 * Builds the left side of the main window: the scan group, the save group, and below them the
 * list, the picture and the notice line. Each function stores its controls in MainControls and
 * sets their starting values; no signals are connected here. Boxes are relative to the parent, so
 * moving a group moves its contents along. Siblings created later lie on top, which matters
 * because some labels are wider than the gap before their edit.
 */
#include "platform/colour_picker.h"
#include "ui/main_ui.h"
#include "ui/main_window_parts.h"

#include <QIcon>
#include <QRegularExpressionValidator>

namespace {
// The list can only be picked from, not typed into. It starts empty; the caller or later code adds
// the entries.
QComboBox* PlaceList(QWidget* parent, const char* name, QRect box)
{
    auto* combo = Place<QComboBox>(parent, name, box);
    combo->setEditable(false);
    return combo;
}

// The icon is scaled down to 20 x 20 at most, so it fits the 22 x 22 buttons with a pixel to spare
// on each side.
QPushButton* PlaceIconButton(QWidget* parent, const char* name, QRect box, const QString& icon)
{
    auto* button = Place<QPushButton>(parent, name, box);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(20, 20));
    return button;
}
}  // namespace

void BuildScanGroup(MainControls& ui)
{
    QGroupBox* group = ui.分组框1 = Place<QGroupBox>(ui.central, "分组框1", {0, 65, 304, 171}, QStringLiteral("扫描设备"));

    ui.标签1 = PlaceLabel(group, "标签1", {8, 14, 96, 24}, QStringLiteral("选择输入设备："));
    // Group coordinates: with the group at (0, 65), this box lands at (88, 81) in the client area.
    // The label before it reaches x 103, so the list must be created after it to stay uncovered.
    ui.组合框1 = PlaceList(group, "组合框1", {88, 16, 152, 20});
    ui.按钮1 = Place<QPushButton>(group, "按钮1", {242, 13, 56, 24}, QStringLiteral("刷新"));

    ui.标签2 = PlaceLabel(group, "标签2", {8, 40, 80, 24}, QStringLiteral("色彩模式："));
    ui.组合框2 = PlaceList(group, "组合框2", {64, 40, 64, 20});
    ui.标签3 = PlaceLabel(group, "标签3", {132, 40, 72, 24}, QStringLiteral("扫描分辨率："));
    ui.编辑框1 = Place<QLineEdit>(group, "编辑框1", {204, 41, 72, 20}, QStringLiteral("96"));
    ui.编辑框1->setAlignment(Qt::AlignCenter);
    // Digits only, but the pattern also accepts an empty text and sets no limit: "", "0" and
    // "00300" all pass, so whoever reads the number must handle them. The edit owns the validator.
    ui.编辑框1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui.编辑框1));
    ui.标签4 = PlaceLabel(group, "标签4", {280, 40, 20, 24}, QStringLiteral("DPI"));

    ui.选择框4 = Place<QCheckBox>(group, "选择框4", {8, 66, 120, 24}, QStringLiteral("启用扫描叠加模式"));
    ui.标签12 = PlaceLabel(group, "标签12", {134, 65, 56, 24}, QStringLiteral("透明颜色："));
    ui.颜色选择器1 = Place<ColourPicker>(group, "颜色选择器1", {192, 68, 110, 20});

    ui.标签7 = PlaceLabel(group, "标签7", {8, 90, 56, 24}, QStringLiteral("加入背景："));
    ui.编辑框3 = Place<QLineEdit>(group, "编辑框3", {64, 92, 194, 20});
    // The user can't type here; the text changes only through code.
    ui.编辑框3->setReadOnly(true);
    // The edit ends at x 257, where this button starts, so they share one pixel column and the
    // button covers it. The second button starts at 280, one pixel after this one ends.
    ui.按钮2 = PlaceIconButton(group, "按钮2", {257, 91, 22, 22}, QStringLiteral(":/icons/folder.png"));
    ui.按钮3 = PlaceIconButton(group, "按钮3", {280, 91, 22, 22}, QStringLiteral(":/icons/clear.png"));

    ui.标签13 = PlaceLabel(group, "标签13", {8, 119, 80, 24}, QStringLiteral("扫描纸张尺寸："));
    ui.组合框4 = PlaceList(group, "组合框4", {88, 121, 208, 20});
    ui.组合框4->addItems({QStringLiteral("A4尺寸"), QStringLiteral("A3尺寸"), QStringLiteral("自定义")});
    // The position in the list identifies the paper size: 0 is A4, 1 is A3, 2 is the custom size.
    // Reordering the entries changes what an index means.
    ui.组合框4->setCurrentIndex(0);

    ui.标签14 = PlaceLabel(group, "标签14", {8, 144, 80, 24}, QStringLiteral("扫描宽度："));
    ui.编辑框4 = Place<QLineEdit>(group, "编辑框4", {64, 146, 80, 20});
    ui.标签15 = PlaceLabel(group, "标签15", {160, 144, 80, 24}, QStringLiteral("扫描高度："));
    ui.编辑框5 = Place<QLineEdit>(group, "编辑框5", {216, 146, 80, 20});
}

void BuildSaveGroup(MainControls& ui)
{
    // The column is stacked by hand: the scan group ends at 65 + 171 = 236, this one runs from 238
    // to 368, the list from there to 512. A changed height means moving everything below it.
    QGroupBox* group = ui.分组框2 = Place<QGroupBox>(ui.central, "分组框2", {0, 238, 304, 130}, QStringLiteral("保存设置"));

    ui.标签5 = PlaceLabel(group, "标签5", {8, 16, 56, 24}, QStringLiteral("保存位置："));
    ui.编辑框2 = Place<QLineEdit>(group, "编辑框2", {64, 17, 200, 20});
    ui.编辑框2->setReadOnly(true);
    ui.按钮5 = Place<QPushButton>(group, "按钮5", {267, 15, 32, 22}, QStringLiteral("..."));

    ui.标签6 = PlaceLabel(group, "标签6", {8, 41, 56, 24}, QStringLiteral("保存格式："));
    ui.组合框3 = PlaceList(group, "组合框3", {64, 43, 80, 20});
    ui.标签8 = PlaceLabel(group, "标签8", {160, 42, 56, 24}, QStringLiteral("图片质量："));
    ui.滑块条1 = Place<QSlider>(group, "滑块条1", {214, 40, 72, 24}, Qt::Horizontal);
    // The range comes before the value: a slider starts with 0 to 99, and setting the range later
    // would clamp the value.
    ui.滑块条1->setRange(1, 10);
    ui.滑块条1->setValue(10);
    // Must match the slider's starting value of 10, since no signal has updated it yet.
    ui.标签9 = PlaceLabel(group, "标签9", {284, 42, 16, 24}, QStringLiteral("10"));

    ui.按钮6 = Place<QPushButton>(group, "按钮6", {8, 68, 288, 24}, QStringLiteral("手动保存"));
    ui.按钮7 = Place<QPushButton>(group, "按钮7", {8, 100, 288, 24}, QStringLiteral("保存并打开目录"));
}

void BuildLeftColumn(MainControls& ui)
{
    QTreeWidget* list = ui.超级列表框1 = Place<QTreeWidget>(ui.central, "超级列表框1", {0, 368, 303, 144});
    list->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("地址")});
    list->setColumnWidth(0, 50);
    // 50 + 250 = 300, which fits the list's width of 303 with room for its frame.
    list->setColumnWidth(1, 250);
    // The rows are a flat table, so the tree's expand arrows and indentation for them are switched
    // off.
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setFocusPolicy(Qt::StrongFocus);

    QLabel* advert = ui.广告图片 = Place<QLabel>(ui.central, "广告图片", {0, 512, 303, 303});
    SetGround(advert, Qt::white);
    SetThinBorder(advert);
    // Stretches any picture to the square box without keeping its proportions.
    advert->setScaledContents(true);
    advert->setCursor(Qt::PointingHandCursor);

    QLabel* notice = ui.标签16 = Place<QLabel>(ui.central, "标签16", {0, 816, 304, 24}, QStringLiteral("正在检测更新..."));
    QFont font = notice->font();
    font.setPixelSize(14);
    font.setBold(false);
    notice->setFont(font);
    QPalette palette = notice->palette();
    // A label draws its text in the WindowText colour, so this makes the notice red and leaves its
    // background alone.
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    notice->setPalette(palette);
    notice->setAlignment(Qt::AlignCenter);
}
