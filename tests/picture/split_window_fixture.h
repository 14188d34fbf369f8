#pragma once
// The real main window with a page on its canvas, and the split window opened over it from
// 分割菜单: a test acts on the open window, which is then closed by its close box.
#include "app/globals.h"
#include "picture/split_window.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "platform/line_control.h"
#include "ui/main_window_fixture.h"
#include "ui/split_window_ui.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <functional>

// Every pixel tells its own coordinates: red and green the low bytes of x and y, blue their
// high nibbles.
inline QImage CoordinatePage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb(x & 255, y & 255, ((x >> 8) & 15) << 4 | ((y >> 8) & 15));
    }
    return img;
}

class SplitWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SetPage(CoordinatePage(301, 203));
    }

    void SetPage(const QImage& page)
    {
        Canvas* canvas = MainUi().画板1;
        canvas->resize(page.size());
        canvas->DrawPicture(page, 0, 0);
        page_ = page;
    }

    // Opens the window through the menu item and runs act on it once it is on screen (the
    // opening itself runs events).
    bool RunSplitWindow(QAction* item, const std::function<void(SplitControls&)>& act)
    {
        return RunSplitWindowFrom([item] { item->trigger(); }, act);
    }
    bool RunSplitWindowFrom(const std::function<void()>& open, const std::function<void(SplitControls&)>& act)
    {
        bool opened = false;
        std::function<void()> runOnceShown = [&] {
            SplitControls* ui = SplitUi();
            if (!ui || !ui->window->isVisible()) {
                QTimer::singleShot(0, runOnceShown);
                return;
            }
            opened = true;
            act(*ui);
            if (SplitUi()) SplitUi()->window->close();
        };
        QTimer::singleShot(0, runOnceShown);
        open();
        QCoreApplication::processEvents();
        return opened;
    }

    static QStringList TabCaptions(const SplitControls& ui)
    {
        QStringList captions;
        for (int i = 0; i < ui.高级选择夹1->count(); ++i) captions << ui.高级选择夹1->tabText(i);
        return captions;
    }

    static Canvas* Part(int k) { return (*PartCanvases)[k - 1]; }

    // Only this canvas of the window is shown, at the canvas area's origin.
    static void ExpectOnlyShown(const Canvas* shown)
    {
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->pos(), QPoint(0, 136));
        std::vector<const Canvas*> all{WholePictureCanvas.data()};
        for (const UnitReference& c : *PartCanvases) all.push_back(c.data());
        for (const Canvas* c : all) {
            if (c != shown) {
                EXPECT_FALSE(c->isVisible());
            }
        }
    }

    static void SendMouse(QWidget* w, QEvent::Type type, QPoint p)
    {
        const bool move = type == QEvent::MouseMove;
        QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), move ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    QImage page_;
};
