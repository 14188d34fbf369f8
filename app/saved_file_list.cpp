/*
 * Keeps the preview panel in step with the current row of the saved-file list and opens files on a
 * double click. The path is read from the row each time it is needed, so a file that has since
 * vanished is noticed only then.
 */
#include "app/saved_file_list.h"

#include "app/main_layout.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "ui/main_ui.h"

#include <QFile>
#include <QFileInfo>
#include <QPixmap>

namespace {
// Column 1 ("地址") of the current row; null when no row is current.
QString CurrentRowPath()
{
    const QTreeWidgetItem* row = MainUi().超级列表框1->currentItem();
    return row ? row->text(1) : QString();
}

void HidePreview()
{
    MainUi().图片预览->hide();
    LayoutMainWindow();
}
}  // namespace

void OnMainFileListSelectionChanged()
{
    QLabel* preview = MainUi().图片预览;
    if (!preview->isVisible()) return;
    QPixmap picture;
    QFile file(CurrentRowPath());
    // An unreadable file, or no current row, leaves the pixmap null, which clears the old picture
    // from the preview.
    if (file.open(QIODevice::ReadOnly)) picture.loadFromData(file.readAll());
    preview->setPixmap(picture);
}

void OnMainFileListGotFocus()
{
    if (MainUi().超级列表框1->currentItem()) MainUi().图片预览->show();
}

void OnMainFileListLostFocus()
{
    HidePreview();
}

void OnMainPreviewCloseClick()
{
    HidePreview();
}

void OnMainFileListDoubleClick()
{
    if (!MainUi().超级列表框1->currentItem()) return;
    const QString path = CurrentRowPath();
    // Also catches folders and an empty path.
    if (!QFileInfo(path).isFile()) {
        ShowMessage(QStringLiteral("文件不存在"), MbError);
        return;
    }
    OpenFileWithDefaultProgram(path);
}
