#pragma once
// A colour picker: a flat button showing its colour; a click opens the colour dialog. Colours
// are 0x00BBGGRR integers. Only a colour the user picks raises colourChanged, so code that
// loads a colour into it does not run the handler.
#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

class ColourPicker : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColourPicker(QWidget* parent = nullptr);

    int Colour() const { return bgr_; }
    void SetColour(int bgr);
    // What a click does: asks for a colour and takes it when one was chosen.
    void PickColour();

    QSize sizeHint() const override;

Q_SIGNALS:
    void colourChanged(int bgr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int bgr_ = 0;
};

// Test seam: replaces the colour dialog; nullopt means cancelled. nullptr restores the dialog.
using ColourChooser = std::function<std::optional<QColor>(QColor current, QWidget* parent)>;
void SetColourChooserForTests(ColourChooser chooser);
