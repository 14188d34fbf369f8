/*
 * Holds the helpers shared by the main window and the dialogs: a fixed-size modal dialog, a
 * left-aligned label, a background fill and a thin border.
 */
#include "ui/main_window_parts.h"

#include "platform/window_frame.h"

#include <QDialog>
#include <QLabel>
#include <QPalette>

std::unique_ptr<QDialog> MakeFixedDialog(QWidget* parent, const char* name, const QString& title, QSize outer)
{
    auto dialog = std::make_unique<QDialog>(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                                        Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setObjectName(QString::fromUtf8(name));
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    // setFixedSize takes the size without title bar and frame, so the outer size is converted
    // first, for a dialog that already has its window flags.
    dialog->setFixedSize(ClientSizeForOuter(dialog.get(), outer));
    return dialog;
}

QLabel* PlaceLabel(QWidget* parent, const char* name, QRect box, const QString& caption)
{
    auto* label = Place<QLabel>(parent, name, box, caption);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

void SetGround(QWidget* widget, QColor colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Without this the palette colour is set, but a plain child widget doesn't paint it.
    widget->setAutoFillBackground(true);
}

void SetThinBorder(QLabel* box)
{
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setLineWidth(1);
}
