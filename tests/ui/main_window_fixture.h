#pragma once
// A main window built for each test and destroyed after it.
#include "test_support.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QMenuBar>
#include <QTimer>

// Closes the split window whenever it opens, for tests that press what opens it but test
// something else.
class SplitWindowCloser {
public:
    SplitWindowCloser()
    {
        timer_.callOnTimeout([] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("SplitPictureWindow") && w->isVisible()) w->close();
        });
        timer_.start(0);
    }

private:
    QTimer timer_;
};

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
