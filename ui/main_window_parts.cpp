#include "ui/main_window_parts.h"

#include <QLabel>
#include <QPalette>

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
    widget->setAutoFillBackground(true);
}

void SetThinBorder(QLabel* box)
{
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setLineWidth(1);
}
