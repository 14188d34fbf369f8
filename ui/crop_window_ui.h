#pragma once
// The crop window "图片裁减": one definition, built afresh for every opening of either
// instance. Each control carries its design name as C++ identifier and as objectName.
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <array>
#include <memory>

class Canvas;

struct CropControls {
    QDialog* window = nullptr;
    Canvas* 画板1 = nullptr;  // parent of the four lines and the eight handles
    QWidget* 上 = nullptr;
    QWidget* 下 = nullptr;
    QWidget* 左 = nullptr;
    QWidget* 右 = nullptr;
    QLabel* 左上 = nullptr;
    QLabel* 上中 = nullptr;
    QLabel* 右上 = nullptr;
    QLabel* 左中 = nullptr;
    QLabel* 右中 = nullptr;
    QLabel* 左下 = nullptr;
    QLabel* 下中 = nullptr;
    QLabel* 右下 = nullptr;
    QPushButton* 按钮1 = nullptr;

    // The handles by code: index code - 1.
    std::array<QLabel*, 8> Handles() const { return {左上, 上中, 右上, 左中, 右中, 左下, 下中, 右下}; }
};

enum class CropWindowKind { Main, Part };

// Builds the window with every control at its design box; lines and handles hidden.
std::unique_ptr<QDialog> CreateCropWindow(CropControls* controls, QWidget* parent);
// Connects the window's events to the handlers of the given instance. A press on a handle
// keeps the mouse until its release: the handle's moves and release reach the canvas handlers
// in canvas coordinates.
void BindCropWindowEvents(CropControls& controls, CropWindowKind kind);

// The crop sign over the canvas: 32 x 32, black on transparent, hot spot (9, 9).
QCursor CropCursor();
