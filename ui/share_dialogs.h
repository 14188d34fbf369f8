#pragma once
// The share set-up dialog and the network segment chooser: controls at their design boxes,
// events bound to the share handlers. Each Create... builds the dialog, makes it current for
// its accessor and raises its "created" event; the accessor is valid until the dialog goes.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

struct ShareSetupControls {
    QDialog* window = nullptr;
    QLabel* 标签1 = nullptr;
    QLineEdit* 编辑框1 = nullptr;
    QLabel* 标签2 = nullptr;
    QListWidget* 选择列表框1 = nullptr;  // items carry check boxes
    QPushButton* 按钮1 = nullptr;
};

struct NetworkSegmentControls {
    QDialog* window = nullptr;
    QLabel* 标签1 = nullptr;
    QComboBox* 组合框1 = nullptr;
    QPushButton* 按钮1 = nullptr;
};

ShareSetupControls& ShareSetupUi();
NetworkSegmentControls& NetworkSegmentUi();

std::unique_ptr<QDialog> CreateShareSetupDialog(QWidget* parent);
std::unique_ptr<QDialog> CreateNetworkSegmentDialog(QWidget* parent);
// Forgets the controls of a dialog that has gone.
void ForgetShareSetupDialog();
void ForgetNetworkSegmentDialog();
