// Renders the main window headless into PNG files next to the test binary, to look at.
#include "test_support.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

namespace {
// Derives from ProgramDirTest directly, so the test itself creates and destroys the window.
class RenderMainWindowTest : public ProgramDirTest {};

// Handles pending events so the picture shows the finished layout, then returns the path for the
// caller to load the file again.
QString Grab(QWidget* window, const QString& name)
{
    QApplication::processEvents();
    const QString path = QDir::current().filePath(name);
    window->grab().save(path);
    return path;
}
}  // namespace

TEST_F(RenderMainWindowTest, WritesThePlainWindowAndItsPanels)
{
    std::unique_ptr<QMainWindow> window = CreateMainWindow();
    window->show();
    const QPixmap plain = QPixmap(Grab(window.get(), QStringLiteral("main_window.png")));
    // A failed save would load as a null pixmap of size 0 x 0, so this also proves the file was
    // written.
    EXPECT_EQ(plain.size(), window->size());

    MainUi().图片预览->show();
    MainUi().图片框2->show();
    MainUi().图片框3->show();
    const QPixmap panels = QPixmap(Grab(window.get(), QStringLiteral("main_window_panels.png")));
    EXPECT_FALSE(panels.isNull());
    DestroyMainWindow(std::move(window));
}
