/*
 * Paints a one-pixel black diagonal on a widget without a background, taking the corners from the
 * direction given at construction.
 */
#include "platform/line_control.h"

#include <QPainter>

LineControl::LineControl(QWidget* parent, Direction direction) : QWidget(parent), direction_(direction)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void LineControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    // Pixel positions start at 0, so a box 10 wide ends at x = 9.
    const int r = std::max(0, width() - 1), b = std::max(0, height() - 1);
    if (direction_ == Direction::Rising)
        p.drawLine(0, b, r, 0);
    else
        p.drawLine(0, 0, r, b);
}
