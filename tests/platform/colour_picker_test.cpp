#include "platform/colour_picker.h"

#include <gtest/gtest.h>

namespace {
class ColourPickerTest : public ::testing::Test {
protected:
    void TearDown() override { SetColourChooserForTests(nullptr); }
};

TEST_F(ColourPickerTest, AClickTakesThePickedColourAsBgrAndReportsIt)
{
    ColourPicker picker;
    picker.SetColour(0x00FF0000);  // blue
    QColor offered;
    SetColourChooserForTests([&](QColor current, QWidget*) {
        offered = current;
        return std::optional<QColor>(QColor(0x12, 0x34, 0x56));
    });
    QList<int> reported;
    QObject::connect(&picker, &ColourPicker::colourChanged, [&](int bgr) { reported.append(bgr); });

    picker.click();
    EXPECT_EQ(offered, QColor(0, 0, 0xFF));
    EXPECT_EQ(picker.Colour(), 0x563412);
    EXPECT_EQ(reported, QList<int>({0x563412}));
}

TEST_F(ColourPickerTest, SettingCancellingOrRepickingTheSameColourReportsNothing)
{
    ColourPicker picker;
    QList<int> reported;
    QObject::connect(&picker, &ColourPicker::colourChanged, [&](int bgr) { reported.append(bgr); });

    picker.SetColour(0x7F00FF80);
    EXPECT_EQ(picker.Colour(), 0x0000FF80);  // the top byte is no colour

    SetColourChooserForTests([](QColor, QWidget*) { return std::optional<QColor>(); });
    picker.click();
    EXPECT_EQ(picker.Colour(), 0x0000FF80);

    SetColourChooserForTests([](QColor current, QWidget*) { return std::optional<QColor>(current); });
    picker.click();
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(ColourPickerTest, ADisabledPickerAsksNothing)
{
    ColourPicker picker;
    picker.setEnabled(false);
    bool asked = false;
    SetColourChooserForTests([&](QColor, QWidget*) {
        asked = true;
        return std::optional<QColor>(Qt::red);
    });
    picker.click();
    EXPECT_FALSE(asked);
}
}  // namespace
