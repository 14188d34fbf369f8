#pragma once
// A line control: draws one straight line across its box, from the bottom-left to the
// top-right corner or from the top-left to the bottom-right corner. Mouse events pass through
// it to the control beneath.
#include <QWidget>

class LineControl : public QWidget {
public:
    enum class Direction { Rising, Falling };  // "/" and "\"
    LineControl(QWidget* parent, Direction direction);
    Direction LineDirection() const { return direction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Direction direction_;
};
