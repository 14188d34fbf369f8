// Renders the feeder windows and the share dialogs headless into PNG files next to the test
// binary, to look at; each must come out at its window's size.
#include "test_support.h"
#include "ui/feeder_windows_ui.h"
#include "ui/main_ui.h"
#include "ui/main_window.h"
#include "ui/share_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>

namespace {
class RenderDialogsTest : public ProgramDirTest {};

void ExpectRendered(QDialog* dialog, const QString& name)
{
    dialog->show();
    QApplication::processEvents();
    const QString path = QDir::current().filePath(name);
    ASSERT_TRUE(dialog->grab().save(path)) << path.toStdString();
    EXPECT_EQ(QPixmap(path).size(), dialog->size()) << path.toStdString();
    dialog->hide();
}
}  // namespace

TEST_F(RenderDialogsTest, WritesTheFeederWindowsAndTheShareDialogs)
{
    std::unique_ptr<QMainWindow> window = CreateMainWindow();
    window->show();
    MainUi().按钮1->click();  // the device list, for the share set-up's check list

    FeederNoticeControls notice;
    std::unique_ptr<QDialog> n = CreateFeederScanNotice(&notice, window.get());
    ExpectRendered(n.get(), QStringLiteral("feeder_notice.png"));

    FeederDialogControls loop;
    std::unique_ptr<QDialog> d = CreateFeederScanDialog(&loop, window.get());
    ExpectRendered(d.get(), QStringLiteral("feeder_dialog.png"));

    std::unique_ptr<QDialog> setup = CreateShareSetupDialog(window.get());
    ExpectRendered(setup.get(), QStringLiteral("share_setup.png"));
    setup.reset();
    ForgetShareSetupDialog();

    std::unique_ptr<QDialog> segment = CreateNetworkSegmentDialog(window.get());
    ExpectRendered(segment.get(), QStringLiteral("network_segment.png"));
    segment.reset();
    ForgetNetworkSegmentDialog();

    n.reset();
    d.reset();
    DestroyMainWindow(std::move(window));
}
