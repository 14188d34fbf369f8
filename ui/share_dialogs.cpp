/*
 * Builds two small dialogs and keeps the control pointers of each in one file-level struct, so
 * that share handlers can reach the controls through an accessor. A create function resets and
 * refills its struct, connects the confirm button and then calls the created handler; the caller
 * owns the returned dialog. The struct does not own anything, so its forget function resets it
 * once the dialog is gone, or the accessor would hand out dangling pointers.
 */
#include "ui/share_dialogs.h"

#include "share/segment_chooser.h"
#include "share/share_settings_dialog.h"
#include "ui/main_window_parts.h"

namespace {
ShareSetupControls g_setup;
NetworkSegmentControls g_segment;

const QString kCaption = QStringLiteral("IP网段选择");
}  // namespace

ShareSetupControls& ShareSetupUi()
{
    return g_setup;
}

NetworkSegmentControls& NetworkSegmentUi()
{
    return g_segment;
}

std::unique_ptr<QDialog> CreateShareSetupDialog(QWidget* parent)
{
    std::unique_ptr<QDialog> dialog = MakeFixedDialog(parent, "ShareSetupDialog", kCaption, QSize(259, 204));
    ShareSetupControls& ui = g_setup;
    // Drops pointers left from an earlier dialog, since every creation reuses the same struct.
    ui = ShareSetupControls{};
    ui.window = dialog.get();
    ui.标签1 = PlaceLabel(ui.window, "标签1", {8, 8, 72, 24}, QStringLiteral("设置共享名："));
    ui.编辑框1 = Place<QLineEdit>(ui.window, "编辑框1", {80, 8, 168, 20});
    ui.标签2 = PlaceLabel(ui.window, "标签2", {5, 30, 243, 24}, QStringLiteral("设置共享设备"));
    ui.选择列表框1 = Place<QListWidget>(ui.window, "选择列表框1", {8, 56, 240, 88});
    ui.按钮1 = Place<QPushButton>(ui.window, "按钮1", {8, 147, 240, 24}, QStringLiteral("确定"));
    QObject::connect(ui.按钮1, &QPushButton::clicked, ui.window, [] { OnShareSetupOkClick(); });
    // Comes last, so the handler finds all the controls in place through ShareSetupUi().
    OnShareSetupDialogCreated();
    return dialog;
}

std::unique_ptr<QDialog> CreateNetworkSegmentDialog(QWidget* parent)
{
    std::unique_ptr<QDialog> dialog = MakeFixedDialog(parent, "NetworkSegmentDialog", kCaption, QSize(264, 93));
    NetworkSegmentControls& ui = g_segment;
    ui = NetworkSegmentControls{};
    ui.window = dialog.get();
    ui.标签1 = PlaceLabel(ui.window, "标签1", {8, 8, 72, 24}, QStringLiteral("请选择网络："));
    ui.组合框1 = Place<QComboBox>(ui.window, "组合框1", {80, 8, 168, 20});
    ui.按钮1 = Place<QPushButton>(ui.window, "按钮1", {8, 35, 240, 24}, QStringLiteral("确定"));
    QObject::connect(ui.按钮1, &QPushButton::clicked, ui.window, [] { OnSegmentChooserOkClick(); });
    OnSegmentChooserCreated();
    return dialog;
}

void ForgetShareSetupDialog()
{
    g_setup = ShareSetupControls{};
}

void ForgetNetworkSegmentDialog()
{
    g_segment = NetworkSegmentControls{};
}
