/*
 * Shows one colour as a swatch on a button and lets a click replace it. The click runs PickColour,
 * which gets an answer from AskColour, turns it into the 0x00BBGGRR form and passes it to
 * SetColour, which stores it and schedules the repaint. The signal goes out last, so a slot that
 * reads Colour() already sees the new value.
 */
#include "platform/colour_picker.h"

#include "platform/colour.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>

namespace {
ColourChooser& TestChooser()
{
    static ColourChooser chooser;
    return chooser;
}

std::optional<QColor> AskColour(QColor current, QWidget* parent)
{
    if (TestChooser()) return TestChooser()(current, parent);
    const QColor chosen = QColorDialog::getColor(current, parent);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}
}  // namespace

void SetColourChooserForTests(ColourChooser chooser)
{
    TestChooser() = std::move(chooser);
}

ColourPicker::ColourPicker(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &ColourPicker::PickColour);
}

void ColourPicker::SetColour(int bgr)
{
    // Drops the top byte so that PickColour can compare bgr_ directly with RgbToBgr's result,
    // whose top byte is zero: 0x120000FF is kept as 0x0000FF.
    bgr_ = bgr & 0xFFFFFF;
    update();
}

void ColourPicker::PickColour()
{
    const std::optional<QColor> chosen = AskColour(BgrToColor(bgr_), this);
    if (!chosen) return;
    const int bgr = RgbToBgr(chosen->rgb());
    if (bgr == bgr_) return;
    SetColour(bgr);
    Q_EMIT colourChanged(bgr_);
}

QSize ColourPicker::sizeHint() const
{
    return {110, 20};
}

void ColourPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    if (isDown()) option.state |= QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    const QRect swatch = rect().adjusted(4, 4, -4, -4);
    const QColor fill = isEnabled() ? BgrToColor(bgr_) : palette().color(QPalette::Disabled, QPalette::Button);
    painter.fillRect(swatch, fill);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
