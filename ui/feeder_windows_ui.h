#pragma once
// The two windows of a feeder run: the notice "提示" shown while the feeder delivers the pages
// of one acquisition, and the dialog "正在进行自动输稿扫描" that repeats feeder runs. Both are
// built afresh for every run; each control carries its design name as C++ identifier and as
// objectName.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

struct FeederNoticeControls {
    QDialog* window = nullptr;
    QLabel* 标签1 = nullptr;
    QPushButton* 按钮1 = nullptr;  // "停止"
};

struct FeederDialogControls {
    QDialog* window = nullptr;
    QLabel* 标签1 = nullptr;
    QLineEdit* 编辑框1 = nullptr;  // the number of scans
    QLabel* 标签2 = nullptr;
    QPushButton* 按钮1 = nullptr;  // "开始", "暂停" while the loop runs
    QPushButton* 按钮2 = nullptr;  // "终止"
};

// Build the windows with every control at its design box, modal over parent.
std::unique_ptr<QDialog> CreateFeederScanNotice(FeederNoticeControls* controls, QWidget* parent);
std::unique_ptr<QDialog> CreateFeederScanDialog(FeederDialogControls* controls, QWidget* parent);
// Connect their buttons to the feeder handlers.
void BindFeederScanNoticeEvents(FeederNoticeControls& controls);
void BindFeederScanDialogEvents(FeederDialogControls& controls);
