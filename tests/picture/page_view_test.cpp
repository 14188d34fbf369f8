/*
 * Drives the image tool bar and checks what it does to the page in the main window: crop, turns,
 * fit to view and one-to-one, plus rulers, scroll bars and focus. A page lives in three places
 * that have to agree: the bytes in CurrentPicture, the RotationBase record and the canvas 画板1;
 * SetPage fills all three before a button is clicked. Whatever answers a crop window or an input
 * dialog is set up before the click, because the click waits for it. Many cases end by checking
 * that the view is back at its origin.
 */
#include "picture/page_view.h"

#include "app/globals.h"
#include "picture/crop_window.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "ui/main_window_fixture.h"
#include "ui/tool_bar_index_emitter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
const QRgb kSilver = qRgb(0xC0, 0xC0, 0xC0);

// A white picture with one green marker pixel.
QImage MarkedImage(int w, int h, QPoint marker)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(marker, qRgb(0, 128, 0));
    return img;
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint p)
{
    // As in a real drag, a move names no causing button but has the left one held, and a release
    // names the left one but has none held.
    const bool move = type == QEvent::MouseMove;
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), move ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

bool IsDark(QRgb c)
{
    // Edge pixels of text vary in shade, so anything under 0x60 counts as drawn; the silver ground
    // is 0xC0.
    return qGray(c) < 0x60;
}

class PageViewTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        window_->show();
        QApplication::processEvents();
    }

    static MainControls& Ui() { return MainUi(); }
    // Clicks a button of the image tool bar.
    static void Click(int index) { Ui().工具条2按钮[index]->trigger(); }
    // Shows a picture as the page, as picture arrival leaves it.
    static void SetPage(const QImage& img)
    {
        // The current picture and the rotation base get the same bytes, with angle 0. A test that
        // wants to see the base restart sets another angle afterwards.
        CurrentPicture = EncodeBmp24(img);
        *RotationBase = {CurrentPicture, 0.0f};
        Ui().画板1->resize(img.size());
        Ui().画板1->DrawPicture(img, 0, 0);
    }
    // Answers the next crop window with act, then closes it if act left it open.
    static void WhenCropWindowOpens(std::function<void(CropControls&)> act)
    {
        // Queued before the click that opens the crop window, the timer fires in the event loop
        // that runs while the click waits. act is copied because this helper has returned by then.
        QTimer::singleShot(0, [act] {
            CropControls* ui = CropUi(CropWindowKind::Main);
            if (!ui) return;
            act(*ui);
            // act may have closed the window already, as a confirmed crop does, so it is looked up
            // again instead of using ui.
            if (CropUi(CropWindowKind::Main)) CropUi(CropWindowKind::Main)->window->close();
        });
    }
    static void ExpectViewAtOrigin()
    {
        EXPECT_EQ(Ui().横向滚动条1->value(), 0);
        EXPECT_EQ(Ui().纵向滚动条1->value(), 0);
        EXPECT_EQ(Ui().画板1->pos(), QPoint(24, 24));
    }
};
}  // namespace

TEST(RulerTicksTest, TickTable)
{
    // The count is length / 10 + 1, so the last tick lies past the end: 128 gives 13 ticks up to
    // 130, and 130 gives 14 up to 140. Length 0 still has one tick.
    struct Case {
        int length;
        int lastTick;
        size_t count;
    } cases[] = {{128, 130, 13}, {130, 140, 14}, {0, 10, 1}, {9, 10, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const auto ticks = RulerTicks(c.length, 10);
        ASSERT_EQ(ticks.size(), c.count);
        EXPECT_EQ(ticks.front().position, 10);
        EXPECT_EQ(ticks.back().position, c.lastTick);
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i].position, 10 * int(i + 1));
            EXPECT_EQ(ticks[i].isLong, (i + 1) % 5 == 0);
            EXPECT_EQ(ticks[i].label, int(i + 1));
        }
    }
    EXPECT_EQ(RulerTicks(128, 10)[4], (RulerTick{50, true, 5}));
    EXPECT_EQ(RulerTicks(128, 10)[9], (RulerTick{100, true, 10}));
    EXPECT_TRUE(RulerTicks(100, 0).empty());
}

TEST(RotationEntryTest, EntryTable)
{
    // The fraction is dropped toward zero, blanks around the number are ignored and a value too
    // large for int is held at its maximum. Text that is not wholly a number, such as 30,5 with a
    // comma, counts as 0, and so do inf and nan.
    struct Case {
        const char* text;
        int angle;
    } cases[] = {{"30.9", 30},  {"-45.5", -45}, {"abc", 0},          {"", 0},   {" 12 ", 12},
                 {"90", 90},    {"1e12", 2147483647}, {"inf", 0}, {"nan", 0}, {"30,5", 0}};
    for (const Case& c : cases) EXPECT_EQ(ParseRotationAngle(QString::fromUtf8(c.text)), c.angle) << c.text;
}

TEST(FitToViewTest, FitTable)
{
    // The smaller scale decides: 574 / 2000 makes 2000 x 1000 287 high, and 711 / 3000 makes 1000
    // x 3000 237 wide. A zero side gives the invalid default QSize.
    struct Case {
        int pw, ph;
        QSize fitted;
    } cases[] = {
        {574, 711, {574, 711}},    // the view's own aspect fills it
        {1148, 1422, {574, 711}},
        {2000, 1000, {574, 287}},  // wide: as wide as the view, undistorted
        {1000, 3000, {237, 711}},  // tall: as high as the view
        {0, 100, {}},
        {100, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FitToViewSize(c.pw, c.ph, 574, 711), c.fitted) << c.pw << "x" << c.ph;
    EXPECT_EQ(FitToViewSize(100, 100, 0, 711), QSize());
    // The scaled height is far below one pixel and is raised to 1.
    EXPECT_EQ(FitToViewSize(100000, 1, 574, 711), QSize(574, 1));
}

TEST_F(PageViewTest, RulersAreDrawnAndShownInTheirPictureBoxes)
{
    Ui().画板x->resize(128, 24);
    Ui().画板y->resize(24, 130);
    DrawRulers(10);
    const QImage& x = Ui().画板x->Image();
    EXPECT_TRUE(IsDark(x.pixel(50, 14)));   // long tick from 13 down
    EXPECT_TRUE(IsDark(x.pixel(100, 23)));
    EXPECT_EQ(x.pixel(10, 14), kSilver);    // short tick from 18 down
    EXPECT_TRUE(IsDark(x.pixel(10, 20)));
    EXPECT_EQ(x.pixel(15, 20), kSilver);
    // The glyph's exact pixels depend on the font, so one dark pixel in the box above the tick at
    // 50 is enough.
    bool label = false;
    for (int px = 40; px < 60; ++px)
        for (int py = 2; py < 13; ++py) label = label || IsDark(x.pixel(px, py));
    EXPECT_TRUE(label);  // "5" above its tick
    const QImage& y = Ui().画板y->Image();
    EXPECT_TRUE(IsDark(y.pixel(14, 50)));
    EXPECT_EQ(y.pixel(14, 10), kSilver);
    EXPECT_TRUE(IsDark(y.pixel(20, 10)));

    // The canvases are hidden drawing surfaces; the picture boxes show their content as pixmaps.
    EXPECT_TRUE(Ui().画板x->isHidden());
    EXPECT_FALSE(Ui().图片框x->isHidden());
    EXPECT_EQ(Ui().图片框x->pixmap().size(), QSize(128, 24));
    EXPECT_TRUE(Ui().画板y->isHidden());
    EXPECT_EQ(Ui().图片框y->pixmap().size(), QSize(24, 130));
}

TEST_F(PageViewTest, FitToViewThenOneToOneShowsTheSamePicture)
{
    SetPage(MarkedImage(2000, 1000, {1000, 500}));
    const QByteArray page = CurrentPicture;
    const int viewWidth = Ui().横向滚动条1->width();
    Click(7);
    EXPECT_EQ(Ui().画板1->size(), QSize(viewWidth, int(viewWidth * 0.5)));
    // Fitting changes the canvas alone. One-to-one needs the full-size bytes to bring the marker
    // back at exactly (1000, 500).
    EXPECT_EQ(CurrentPicture, page);
    EXPECT_EQ(Ui().横向滚动条1->maximum(), 0);
    ExpectViewAtOrigin();
    Click(6);
    EXPECT_EQ(Ui().画板1->size(), QSize(2000, 1000));
    EXPECT_EQ(Ui().画板1->Image().pixel(1000, 500), qRgb(0, 128, 0));
    EXPECT_EQ(CurrentPicture, page);
    EXPECT_EQ(Ui().横向滚动条1->maximum(), 2000 - viewWidth);
    EXPECT_EQ(Ui().纵向滚动条1->maximum(), 1000 - Ui().纵向滚动条1->height());
}

TEST_F(PageViewTest, ScrollBarsMoveThePageAndEveryButtonResetsTheView)
{
    SetPage(MarkedImage(2000, 1500, {0, 0}));
    Click(6);
    Ui().横向滚动条1->setValue(100);
    Ui().纵向滚动条1->setValue(40);
    // The page rests at 24, and the bar values are subtracted: 24 - 100 = -76 and 24 - 40 = -16.
    EXPECT_EQ(Ui().画板1->pos(), QPoint(-76, -16));
    OnImageToolbarButtonClick(1);  // a separator
    ExpectViewAtOrigin();
    EXPECT_EQ(Ui().横向滚动条1->maximum(), 2000 - Ui().横向滚动条1->width());
}

TEST_F(PageViewTest, SmallPageDoesNotScroll)
{
    SetPage(MarkedImage(100, 50, {0, 0}));
    Click(6);
    // The page width minus the view width would be negative here; the range stops at 0.
    EXPECT_EQ(Ui().横向滚动条1->maximum(), 0);
    EXPECT_EQ(Ui().纵向滚动条1->maximum(), 0);
    EXPECT_EQ(Ui().横向滚动条1->minimum(), 0);
}

TEST_F(PageViewTest, ConfirmedCropReplacesThePageAndRestartsTheRotationBase)
{
    SetPage(MarkedImage(2000, 1000, {200, 100}));
    RotationBase->angle = 17.0f;
    WhenCropWindowOpens([](CropControls& ui) {
        SendMouse(ui.画板1, QEvent::MouseButtonPress, {120, 60});
        SendMouse(ui.画板1, QEvent::MouseMove, {422, 360});
        SendMouse(ui.画板1, QEvent::MouseButtonRelease, {422, 360});
        ui.按钮1->click();
    });
    Click(0);
    EXPECT_EQ(CropConfirmed, 1);
    // The recorded x is 2 less than the release point, while y is kept. Picture pixel (200, 100)
    // lies under the frame corner (120, 60), a scale of 0.6, so the 300 x 300 frame covers 500 x
    // 500 pixels. The margin makes that 503 and puts the pixel at (3, 3).
    EXPECT_EQ(*CropBottomRight, (Point{420, 360}));
    EXPECT_EQ(Ui().画板1->size(), QSize(503, 503));
    EXPECT_EQ(Ui().画板1->Image().pixel(3, 3), qRgb(0, 128, 0));  // picture pixel (200, 100)
    int w = 0, h = 0;
    ASSERT_TRUE(BmpSize(CurrentPicture, &w, &h));
    EXPECT_EQ(QSize(w, h), QSize(503, 503));
    EXPECT_EQ(RotationBase->picture, CurrentPicture);
    EXPECT_EQ(RotationBase->angle, 0.0f);
    ExpectViewAtOrigin();
}

TEST_F(PageViewTest, CropWindowClosedWithoutCropChangesNothing)
{
    SetPage(MarkedImage(800, 600, {1, 1}));
    const QByteArray page = CurrentPicture;
    RotationBase->angle = 17.0f;
    // Without this flag the checks for no change would also pass if no crop window had opened.
    bool opened = false;
    WhenCropWindowOpens([&](CropControls&) { opened = true; });
    Click(0);
    EXPECT_TRUE(opened);
    EXPECT_EQ(CropConfirmed, 0);
    EXPECT_EQ(CurrentPicture, page);
    EXPECT_EQ(RotationBase->angle, 17.0f);
    EXPECT_EQ(Ui().画板1->size(), QSize(800, 600));
    ExpectViewAtOrigin();
}

TEST_F(PageViewTest, CancelledFreeRotationTurnsNothing)
{
    SetPage(MarkedImage(300, 200, {1, 1}));
    const QByteArray page = CurrentPicture;
    RotationBase->angle = 12.0f;
    // The last field tells whether the dialog was confirmed; false stands for a cancel.
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{0, QString(), false}; });
    Click(4);
    ASSERT_EQ(RecordedDialogs().size(), 1u);
    EXPECT_EQ(RecordedDialogs()[0].kind, DialogCall::Input);
    EXPECT_EQ(RecordedDialogs()[0].text, QStringLiteral("请输入旋转角度"));
    EXPECT_EQ(RecordedDialogs()[0].title, QStringLiteral("旋转角度"));
    EXPECT_EQ(CurrentPicture, page);
    EXPECT_EQ(RotationBase->angle, 12.0f);
    ExpectViewAtOrigin();
}

TEST_F(PageViewTest, EmptyPageLeavesTheViewUsable)
{
    CurrentPicture.clear();
    RotationBase->picture.clear();
    // Crop and free rotation have to return before they open anything, since nothing is set up
    // here to answer a window.
    for (int i = 0; i < 8; ++i) OnImageToolbarButtonClick(i);
    EXPECT_TRUE(RecordedDialogs().empty());
    EXPECT_TRUE(CurrentPicture.isEmpty());
    EXPECT_EQ(CropConfirmed, 0);
    ExpectViewAtOrigin();
    EXPECT_GE(Ui().横向滚动条1->maximum(), 0);
    EXPECT_GE(Ui().纵向滚动条1->maximum(), 0);
}

TEST_F(PageViewTest, SplitSaveArrowPopsUpTheSplitMenu)
{
    Q_EMIT Ui().工具条1事件->dropDownClicked(5);
    EXPECT_FALSE(Ui().分割菜单->isVisible());
    Q_EMIT Ui().工具条1事件->dropDownClicked(6);
    EXPECT_TRUE(Ui().分割菜单->isVisible());
    Ui().分割菜单->close();
}

TEST_F(PageViewTest, PressOnThePageGivesItTheFocus)
{
    // focusWidget() reports a widget of the active window, so the window is activated first.
    // Giving the list box the focus makes the effect of the press visible.
    window_->activateWindow();
    QApplication::processEvents();
    Ui().超级列表框1->setFocus();
    SendMouse(Ui().画板1, QEvent::MouseButtonPress, {5, 5});
    SendMouse(Ui().画板1, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_EQ(QApplication::focusWidget(), Ui().画板1);
}

TEST_F(PageViewTest, QuarterTurnsThereAndBackGiveThePageBackAndRestartTheBase)
{
    const QImage page = MarkedImage(30, 20, {2, 3});
    SetPage(page);
    const QByteArray original = CurrentPicture;
    RotationBase->angle = 17.0f;
    Click(2);
    EXPECT_EQ(Ui().画板1->size(), QSize(20, 30));
    EXPECT_NE(CurrentPicture, original);
    EXPECT_EQ(RotationBase->picture, CurrentPicture);
    EXPECT_EQ(RotationBase->angle, 0.0f);
    ExpectViewAtOrigin();
    // The first turn set the angle to 0; a new non-zero value shows that the second turn resets it
    // too.
    RotationBase->angle = 17.0f;
    Click(3);
    EXPECT_EQ(CurrentPicture, original);
    EXPECT_EQ(RotationBase->picture, original);
    EXPECT_EQ(RotationBase->angle, 0.0f);
}

TEST_F(PageViewTest, FreeRotationTurnsByTheWholeDegreesTyped)
{
    struct Case {
        const char* entry;
        float baseAngle;
    } cases[] = {{"30.9", 30.0f}, {"-45.5", -45.0f}, {"abc", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        SetPage(MarkedImage(300, 200, {150, 100}));
        const QByteArray base = CurrentPicture;
        const QString entry = QString::fromUtf8(c.entry);
        SetDialogResponder([entry](const DialogCall&) { return DialogAnswer{0, entry, true}; });
        Click(4);
        EXPECT_EQ(RotationBase->angle, c.baseAngle);
        // The turned canvas becomes the current picture, while the base keeps the unturned bytes.
        // The next free turn can start from them without adding up resampling loss and corner
        // fill.
        EXPECT_EQ(CurrentPicture, Ui().画板1->Snapshot());
        if (c.baseAngle != 0.0f) {
            EXPECT_EQ(RotationBase->picture, base);  // free turns always start from the base
            EXPECT_NE(Ui().画板1->size(), QSize(300, 200));
        } else {
            EXPECT_EQ(Ui().画板1->size(), QSize(300, 200));
        }
        ExpectViewAtOrigin();
    }
}

TEST_F(PageViewTest, WindowClosedWhileAQuarterTurnRepaintsLeavesThePictureAlone)
{
    SetPage(MarkedImage(30, 20, {2, 3}));
    const QByteArray original = CurrentPicture;
    // The turn lets pending events run; one of them closes the window.
    QTimer::singleShot(0, [this] { DestroyMainWindow(std::move(window_)); });
    // Called directly, so no button of the window is inside its own signal when the window goes.
    // The handler has to notice that the canvas is gone before it stores a snapshot in
    // CurrentPicture.
    OnImageToolbarButtonClick(2);
    EXPECT_EQ(Ui().画板1, nullptr);
    EXPECT_EQ(CurrentPicture, original);
    EXPECT_EQ(RotationBase->picture, original);
}

TEST_F(PageViewTest, FreeRotationTooLargeToHoldKeepsTheFullSizePicture)
{
    // Turned by 1 degree this strip would be wider than any picture may be.
    SetPage(MarkedImage(29999, 600, {5, 5}));
    const QByteArray original = CurrentPicture;
    Click(7);  // the canvas now shows the page scaled down to the view
    ASSERT_LT(Ui().画板1->width(), 29999);
    SetDialogResponder([](const DialogCall&) { return DialogAnswer{0, QStringLiteral("1"), true}; });
    // The strip would become 29999 * cos 1° + 600 * sin 1°, about 30005 pixels wide. The canvas
    // still holds the scaled-down view after the failed turn, so storing its snapshot, as a
    // successful turn does, would lose the full-size picture.
    Click(4);
    EXPECT_EQ(CurrentPicture, original);
    EXPECT_EQ(RotationBase->picture, original);
    EXPECT_EQ(RotationBase->angle, 0.0f);
}

TEST_F(PageViewTest, WindowClosedWhileTheCropWindowIsOpenLeavesThePictureAlone)
{
    SetPage(MarkedImage(300, 200, {150, 100}));
    const QByteArray original = CurrentPicture;
    QApplication::setActiveWindow(window_.get());
    ASSERT_EQ(QApplication::activeWindow(), window_.get());
    bool opened = false;
    QTimer::singleShot(0, [this, &opened] {
        // Noted before the main window is destroyed, because the crop window goes with it.
        opened = CropUi(CropWindowKind::Main) != nullptr;
        DestroyMainWindow(std::move(window_));
    });
    OnImageToolbarButtonClick(0);
    EXPECT_TRUE(opened);
    EXPECT_EQ(CropUi(CropWindowKind::Main), nullptr);
    EXPECT_EQ(CurrentPicture, original);
}
