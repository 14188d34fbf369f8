// Renders the split window headless into PNG files next to the test binary, to look at.
#include "picture/split_window_fixture.h"

#include <QDir>
#include <QPixmap>

namespace {
class RenderSplitWindowTest : public SplitWindowTest {};
}  // namespace

TEST_F(RenderSplitWindowTest, WritesTheWindowOnTheWholePictureAndOnAPart)
{
    SetPage(CoordinatePage(900, 1200));
    ASSERT_TRUE(RunSplitWindow(MainUi().四等份, [&](SplitControls& ui) {
        QApplication::processEvents();
        const QString whole = QDir::current().filePath(QStringLiteral("split_window.png"));
        ASSERT_TRUE(ui.window->grab().save(whole));
        SelectSplitTab(2);
        QApplication::processEvents();
        const QString part = QDir::current().filePath(QStringLiteral("split_window_part.png"));
        ASSERT_TRUE(ui.window->grab().save(part));
        EXPECT_EQ(QPixmap(part).size(), ui.window->size());
    }));
}
