#pragma once
// A main window built for each test and destroyed after it.
#include "test_support.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QMenuBar>

class MainWindowTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        window_ = CreateMainWindow();
        ClearRecordedDialogs();  // the first-run offer and texts of the start-up
    }
    void TearDown() override
    {
        DestroyMainWindow(std::move(window_));
        ProgramDirTest::TearDown();
    }
    // Shows the window and sizes it so that its client area is w x h.
    void ShowWithClientSize(int w, int h)
    {
        window_->show();
        window_->resize(w, h + window_->menuBar()->height());
        QApplication::processEvents();
    }

    std::unique_ptr<QMainWindow> window_;
};
