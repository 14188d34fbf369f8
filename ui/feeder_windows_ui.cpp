/*
 * Builds the two feeder-run dialogs and wires them to the feeder handlers. Create fills the
 * caller's struct with pointers to children owned by the returned dialog, so they dangle once it
 * is destroyed. Bind reads those pointers at once and must therefore follow Create.
 */
#include "ui/feeder_windows_ui.h"

#include "scan/feeder_scan.h"
#include "ui/main_window_parts.h"

std::unique_ptr<QDialog> CreateFeederScanNotice(FeederNoticeControls* c, QWidget* parent)
{
    auto window = MakeFixedDialog(parent, "FeederScanNotice", QStringLiteral("提示"), QSize(353, 114));
    *c = FeederNoticeControls{};
    c->window = window.get();
    c->标签1 = Place<QLabel>(window.get(), "标签1", {8, 8, 336, 40},
                            QStringLiteral("如需终止扫描,请先操作扫描仪按键后在点击停止！"));
    QFont bold = c->标签1->font();
    bold.setBold(true);
    c->标签1->setFont(bold);
    c->标签1->setWordWrap(true);
    c->按钮1 = Place<QPushButton>(window.get(), "按钮1", {8, 48, 328, 24}, QStringLiteral("停止"));
    c->按钮1->setAutoDefault(false);
    return window;
}

std::unique_ptr<QDialog> CreateFeederScanDialog(FeederDialogControls* c, QWidget* parent)
{
    auto window = MakeFixedDialog(parent, "FeederScanDialog", QStringLiteral("正在进行自动输稿扫描"), QSize(234, 134));
    *c = FeederDialogControls{};
    c->window = window.get();
    c->标签1 = Place<QLabel>(window.get(), "标签1", {8, 8, 72, 24}, QStringLiteral("扫描次数："));
    // The label's box runs to 8 + 72 = 80, but the edit starts at 70; created later, it lies on
    // top in the shared 10 pixels.
    c->编辑框1 = Place<QLineEdit>(window.get(), "编辑框1", {70, 9, 146, 20});
    c->标签2 = Place<QLabel>(window.get(), "标签2", {8, 32, 208, 24}, QStringLiteral("注：设置 0 为自动停止,需扫描仪支持"));
    c->按钮1 = Place<QPushButton>(window.get(), "按钮1", {24, 64, 80, 32}, QStringLiteral("开始"));
    c->按钮2 = Place<QPushButton>(window.get(), "按钮2", {136, 64, 80, 32}, QStringLiteral("终止"));
    // With auto-default off, Enter in the edit presses neither button.
    c->按钮1->setAutoDefault(false);
    c->按钮2->setAutoDefault(false);
    return window;
}

// The lambdas capture nothing, so c need not outlive this call; the window as context ends the
// connections with the dialog.
void BindFeederScanNoticeEvents(FeederNoticeControls& c)
{
    QObject::connect(c.按钮1, &QPushButton::clicked, c.window, [] { OnFeederScanNoticeStopClick(); });
    QObject::connect(c.window, &QDialog::finished, c.window, [] { OnFeederScanWindowClosed(); });
}

void BindFeederScanDialogEvents(FeederDialogControls& c)
{
    QObject::connect(c.按钮1, &QPushButton::clicked, c.window, [] { OnFeederScanStartClick(); });
    QObject::connect(c.按钮2, &QPushButton::clicked, c.window, [] { OnFeederScanDialogStopClick(); });
    // Also emitted when Esc or the close box rejects the dialog.
    QObject::connect(c.window, &QDialog::finished, c.window, [] { OnFeederScanWindowClosed(); });
}
