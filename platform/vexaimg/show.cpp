/*
 * Shows an image in a dialog that does not block: the function returns while the window is still
 * open.
 */
#include "platform/vexaimg/vexaimg.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QThread>
#include <QVBoxLayout>

namespace vexaimg {

void ShowImageWindow(const cv::Mat& image, const QString& title)
{
    // Only a widget application on its own thread can show windows.
    if (image.empty() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    auto* dialog = new QDialog;
    // No pointer to the dialog is kept, so closing it has to delete it, together with its label
    // and layout.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("vexaimgShow"));
    dialog->setWindowTitle(title);
    auto* label = new QLabel(dialog);
    QPixmap pixmap = QPixmap::fromImage(ToQImage(image));
    // Larger pictures shrink to fit both limits: 2000 x 1000 becomes 1000 x 500, and 500 x 1600
    // becomes 250 x 800.
    if (pixmap.width() > 1000 || pixmap.height() > 800)
        pixmap = pixmap.scaled(1000, 800, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    label->setPixmap(pixmap);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    dialog->show();
}

}  // namespace vexaimg
