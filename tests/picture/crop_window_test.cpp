/*
 * Checks the crop window end to end: the tests open it on generated pictures, drive it with
 * synthetic mouse events, and compare the frame lines, the handles and the globals through which a
 * crop is handed back. RunCropWindow is the path most tests take: it stores the picture in
 * CropSourcePicture, opens the chosen instance and runs the test's callback while the window is
 * up. The frame then comes back in CropTopLeft and CropBottomRight, in canvas coordinates.
 * DrawCropCut turns these into source pixels through CropScale, so two tests set those globals by
 * hand and skip the window.
 */
#include "picture/crop_window.h"

#include "app/globals.h"
#include "platform/bmp_codec.h"
#include "platform/canvas.h"
#include "test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <functional>

namespace {
// A picture whose left half is red and right half blue.
QByteArray TwoColourPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // The temporary painter is destroyed at the end of this statement, so painting is finished
    // before the image is encoded. The halving is integer: a picture 1 pixel wide gets a red part
    // of width 0 and is all blue.
    QPainter(&img).fillRect(0, 0, w / 2, h, Qt::red);
    return EncodeBmp24(img);
}

// Builds the event with Qt's own button rules: a move reports no causing button but the left one
// as held, and a release reports the left button as the cause with none held any more. sendEvent
// delivers straight to the given widget, without hit testing, so p is in that widget's coordinates
// and may lie far outside it.
void SendMouse(QWidget* w, QEvent::Type type, QPoint p)
{
    const bool move = type == QEvent::MouseMove;
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), move ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Drags on a widget of the crop window: press at the first point, move through the rest,
// release at the last.
void Drag(QWidget* w, std::initializer_list<QPoint> points)
{
    const QPoint* p = points.begin();
    SendMouse(w, QEvent::MouseButtonPress, *p);
    // The loop starts at the first point again, so a move at the press position always comes
    // before the real ones. The list must hold at least one point, as the press and the release
    // both dereference it.
    for (const QPoint& q : points) SendMouse(w, QEvent::MouseMove, q);
    SendMouse(w, QEvent::MouseButtonRelease, *(points.end() - 1));
}

// geometry() is relative to the parent widget, which lets the expected rectangles be written in
// the same coordinates as the points dragged on the canvas.
QRect Box(const QWidget* w)
{
    return w->geometry();
}

class CropWindowTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        InitGlobals();
        // These globals outlive a single test, so a confirmed crop or a drag anchor left by an
        // earlier test would otherwise show up in the next one.
        CropConfirmed = 0;
        ManualSplit = 0;
        MainCropAnchor = PartCropAnchor = Point{};
    }
    void TearDown() override
    {
        // Handlers set by the tests capture locals of the test body by reference; dropping the
        // handler here keeps it from being called once those locals are gone.
        SetCroppedPartHandler(nullptr);
        ReleaseGlobals();
        ProgramDirTest::TearDown();
    }

    // Opens the instance on the picture and runs act on the open window; a window that act
    // leaves open is closed by its close box. Returns whether the window opened.
    bool RunCropWindow(CropWindowKind kind, const QByteArray& picture, std::function<void(CropControls&)> act)
    {
        CropSourcePicture = picture;
        bool opened = false;
        // Queued before the open call, so the callback runs as soon as events are processed with
        // the window up. If the window did not open, CropUi gives null and opened stays false.
        QTimer::singleShot(0, [&] {
            CropControls* ui = CropUi(kind);
            if (!ui) return;
            opened = true;
            act(*ui);
            // Looked up again because act may have closed the window, for instance by pressing the
            // crop button outside manual split.
            if (CropUi(kind)) CropUi(kind)->window->close();
        });
        if (kind == CropWindowKind::Main)
            OpenMainCropWindow();
        else
            OpenPartCropWindow();
        // When opening fails, the timer may still be pending. It has to fire here, while opened,
        // kind and act, which it captures by reference, are still alive.
        QCoreApplication::processEvents();
        return opened;
    }
};
}  // namespace

TEST_F(CropWindowTest, OpeningSizesTheCanvasWindowAndButtonFromThePicture)
{
    struct Case {
        int w, h;
        int canvasWidth, buttonWidth;
    } cases[] = {{2000, 1000, 1200, 1184}, {2480, 3508, 424, 408}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        ASSERT_TRUE(RunCropWindow(CropWindowKind::Main, TwoColourPicture(c.w, c.h), [&](CropControls& ui) {
            EXPECT_EQ(ui.画板1->size(), QSize(c.canvasWidth, 600));
            EXPECT_EQ(ui.window->width(), c.canvasWidth);
            EXPECT_EQ(ui.按钮1->width(), c.buttonWidth);
            EXPECT_EQ(ui.按钮1->text(), QStringLiteral("裁减"));
            EXPECT_EQ(ui.window->windowTitle(), QStringLiteral("图片裁减"));
            // The picture fills the canvas, stretched.
            EXPECT_EQ(ui.画板1->Image().pixel(5, 300), qRgb(255, 0, 0));
            EXPECT_EQ(ui.画板1->Image().pixel(c.canvasWidth - 5, 300), qRgb(0, 0, 255));
            for (QWidget* line : {ui.上, ui.下, ui.左, ui.右}) EXPECT_FALSE(line->isVisible());
            for (QLabel* handle : ui.Handles()) EXPECT_FALSE(handle->isVisible());
            EXPECT_EQ(ui.画板1->cursor().shape(), Qt::BitmapCursor);
            EXPECT_EQ(ui.画板1->cursor().hotSpot(), QPoint(9, 9));
        }));
        EXPECT_EQ(CropScale, 600.0f / static_cast<float>(c.h));
        EXPECT_EQ(CropConfirmed, 0);  // closed by its close box
    }
}

TEST_F(CropWindowTest, CropCursorIsTheDrawnCropSign)
{
    const QImage img = CropCursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(32, 32));
    // Opaque black, as opposed to the fully transparent pixels checked last. The conversion to
    // ARGB32 above makes the alpha channel readable whatever format the pixmap had.
    auto opaque = [&](int x, int y) { return qAlpha(img.pixel(x, y)) == 255 && qGray(img.pixel(x, y)) == 0; };
    EXPECT_TRUE(opaque(7, 7));
    EXPECT_TRUE(opaque(24, 24));
    EXPECT_TRUE(opaque(8, 0));    // top-left arm up to the top border
    EXPECT_TRUE(opaque(0, 8));    // and to the left border
    EXPECT_TRUE(opaque(24, 31));  // bottom-right arm down to the bottom border
    EXPECT_TRUE(opaque(31, 24));  // and to the right border
    EXPECT_TRUE(opaque(9, 22));   // the diagonal
    EXPECT_TRUE(opaque(31, 0));
    EXPECT_EQ(qAlpha(img.pixel(15, 15)), 0);  // inside the square
    EXPECT_EQ(qAlpha(img.pixel(0, 31)), 0);
}

TEST_F(CropWindowTest, DrawnFrameIsHandedBackByTheCropButton)
{
    ASSERT_TRUE(RunCropWindow(CropWindowKind::Main, TwoColourPicture(2000, 1000), [](CropControls& ui) {
        // Drawn from the bottom right up to the top left, so the corners must be sorted. The frame
        // spans x 100 to 300 and y 50 to 200; the right line sits 2 pixels inside, at 298, and
        // that is also the x handed back.
        Drag(ui.画板1, {{300, 200}, {200, 100}, {100, 50}});
        EXPECT_EQ(Box(ui.上), QRect(100, 50, 200, 1));
        EXPECT_EQ(Box(ui.下), QRect(100, 200, 200, 1));
        EXPECT_EQ(Box(ui.左), QRect(100, 50, 1, 150));
        EXPECT_EQ(Box(ui.右), QRect(298, 50, 1, 150));
        for (QWidget* line : {ui.上, ui.下, ui.左, ui.右}) EXPECT_TRUE(line->isVisible());
        for (QLabel* handle : ui.Handles()) EXPECT_TRUE(handle->isVisible());
        // The top-left handle lies 5 pixels before its corner, and the bottom-right one 1 pixel
        // past the lines at 298 and 200.
        EXPECT_EQ(ui.左上->pos(), QPoint(95, 45));
        EXPECT_EQ(ui.右下->pos(), QPoint(299, 201));
        EXPECT_NE(ui.画板1->cursor().shape(), Qt::BitmapCursor);  // the default pointer from now on
        EXPECT_EQ(MainCropNewFrame, 0);
        ui.按钮1->click();
    }));
    EXPECT_EQ(CropConfirmed, 1);
    EXPECT_EQ(*CropTopLeft, (Point{100, 50}));
    EXPECT_EQ(*CropBottomRight, (Point{298, 200}));
    EXPECT_EQ(CropUi(CropWindowKind::Main), nullptr);
}

TEST_F(CropWindowTest, CropWithoutAFrameHandsBackTheDesignLines)
{
    // A 300 x 200 picture scales by 3 to a 900 pixel wide canvas, so the lines' initial places fit
    // and are handed back unchanged.
    ASSERT_TRUE(RunCropWindow(CropWindowKind::Main, TwoColourPicture(300, 200),
                              [](CropControls& ui) { ui.按钮1->click(); }));
    EXPECT_EQ(CropConfirmed, 1);
    EXPECT_EQ(*CropTopLeft, (Point{8, 8}));
    EXPECT_EQ(*CropBottomRight, (Point{141, 389}));
}

TEST_F(CropWindowTest, HandleDragKeepsTheMouseAndStaysInsideTheCanvas)
{
    ASSERT_TRUE(RunCropWindow(CropWindowKind::Main, TwoColourPicture(2000, 1000), [](CropControls& ui) {
        Drag(ui.画板1, {{100, 50}, {300, 200}});
        const Point anchor = MainCropAnchor;
        // Pressed on 右下 at (299, 201); the moves arrive in the handle's coordinates and go on
        // far outside the canvas.
        Drag(ui.右下, {{2, 2}, {51, 59}, {5000, -400}});
        EXPECT_EQ(MainCropAnchor, anchor);  // the press never reached the canvas
        EXPECT_EQ(MainCropDragging, 0);
        // Still set after the release: the handle code tells which handle was dragged last, while
        // MainCropDragging belongs to drawing on the canvas.
        EXPECT_EQ(MainCropHandle, kHandleBottomRight);
        // Mouse held at (1199, 0): the frame flips over its fixed top-left corner.
        EXPECT_EQ(Box(ui.上), QRect(100, 0, 1099, 1));
        EXPECT_EQ(Box(ui.右), QRect(1197, 0, 1, 50));
        EXPECT_EQ(ui.右下->pos(), QPoint(1198, 51));
        ui.按钮1->click();
    }));
    EXPECT_EQ(*CropTopLeft, (Point{100, 0}));
    EXPECT_EQ(*CropBottomRight, (Point{1197, 50}));
}

TEST_F(CropWindowTest, EdgeHandleStopsOnePixelShortOfTheOppositeEdge)
{
    ASSERT_TRUE(RunCropWindow(CropWindowKind::Main, TwoColourPicture(2000, 1000), [](CropControls& ui) {
        Drag(ui.画板1, {{100, 50}, {300, 200}});
        // The move asks for an x far left of the frame. Unlike a corner handle, an edge handle
        // does not flip the frame: the right line stops at 101, one past the left line at 100.
        Drag(ui.右中, {{2, 2}, {-500, 0}});
        ui.按钮1->click();
    }));
    EXPECT_EQ(*CropTopLeft, (Point{100, 50}));
    EXPECT_EQ(*CropBottomRight, (Point{101, 200}));
}

TEST_F(CropWindowTest, PressWithoutMoveKeepsTheFormerFrame)
{
    ASSERT_TRUE(RunCropWindow(CropWindowKind::Main, TwoColourPicture(2000, 1000), [](CropControls& ui) {
        Drag(ui.画板1, {{100, 50}, {300, 200}});
        SendMouse(ui.画板1, QEvent::MouseButtonPress, {500, 400});
        SendMouse(ui.画板1, QEvent::MouseButtonRelease, {500, 400});
        // The press shrinks the lines to length 0 but leaves them in place, so the crop button
        // still hands back the frame drawn before, with its right line at 298 and its bottom line
        // at 200.
        EXPECT_EQ(Box(ui.上), QRect(100, 50, 0, 1));
        EXPECT_EQ(Box(ui.左), QRect(100, 50, 1, 0));
        EXPECT_EQ(ui.左上->pos(), QPoint(95, 45));
        // A handle pressed and released without a move changes nothing.
        SendMouse(ui.左上, QEvent::MouseButtonPress, {2, 2});
        SendMouse(ui.左上, QEvent::MouseButtonRelease, {2, 2});
        EXPECT_EQ(Box(ui.上), QRect(100, 50, 0, 1));
        ui.按钮1->click();
    }));
    EXPECT_EQ(*CropTopLeft, (Point{100, 50}));
    EXPECT_EQ(*CropBottomRight, (Point{298, 200}));
}

TEST_F(CropWindowTest, PictureThatDoesNotLoadOpensNoWindow)
{
    for (const QByteArray& bad : {QByteArray(), QByteArray("BM garbage that is no picture")}) {
        CropScale = 1.5f;
        EXPECT_FALSE(RunCropWindow(CropWindowKind::Main, bad, [](CropControls&) {}));
        EXPECT_EQ(CropConfirmed, 0);
        EXPECT_EQ(CropUi(CropWindowKind::Main), nullptr);
    }
}

TEST_F(CropWindowTest, PictureTooWideForACanvasOpensNoWindow)
{
    QImage strip(30000, 4, QImage::Format_RGB32);
    strip.fill(Qt::blue);
    CropScale = 1.5f;
    // At 4 pixels high the scale is 150, which would need a canvas 4,500,000 wide. The 2000 x 40
    // picture below scales by 15 and lands exactly on 30000.
    EXPECT_FALSE(RunCropWindow(CropWindowKind::Main, EncodeBmp24(strip), [](CropControls&) {}));
    EXPECT_EQ(CropUi(CropWindowKind::Main), nullptr);
    // The widest canvas a picture may have still opens.
    EXPECT_TRUE(RunCropWindow(CropWindowKind::Main, TwoColourPicture(2000, 40), [](CropControls& ui) {
        EXPECT_EQ(ui.画板1->width(), 30000);
    }));
}

TEST_F(CropWindowTest, PartWindowInManualSplitStaysOpenForEveryCut)
{
    ManualSplit = 1;
    std::vector<Point> cuts;
    // Copies the corner during the call, which proves that the coordinates are already stored when
    // the handler runs. The three frames start at x 10, 11 and 12, so the last entry must be 12.
    SetCroppedPartHandler([&] { cuts.push_back(*CropTopLeft); });
    ASSERT_TRUE(RunCropWindow(CropWindowKind::Part, TwoColourPicture(800, 600), [&](CropControls& ui) {
        for (int i = 0; i < 3; ++i) {
            Drag(ui.画板1, {{10 + i, 10}, {200, 200}});
            ui.按钮1->click();
            EXPECT_NE(CropUi(CropWindowKind::Part), nullptr);
        }
        EXPECT_EQ(PartCropNewFrame, 0);
    }));
    ASSERT_EQ(cuts.size(), 3u);
    EXPECT_EQ(cuts[2], (Point{12, 10}));
    EXPECT_EQ(MainCropAnchor, Point{});  // the main instance's drag state is its own
}

TEST_F(CropWindowTest, PartWindowOutsideManualSplitClosesOnCrop)
{
    int parts = 0;
    SetCroppedPartHandler([&] { ++parts; });
    ASSERT_TRUE(RunCropWindow(CropWindowKind::Part, TwoColourPicture(800, 600), [](CropControls& ui) {
        // Outside manual split the click closes the window at once and reports through
        // CropConfirmed; the handler is not called. The callback therefore asks CropUi again and
        // leaves ui alone after the click.
        ui.按钮1->click();
        EXPECT_EQ(CropUi(CropWindowKind::Part), nullptr);
    }));
    EXPECT_EQ(CropConfirmed, 1);
    EXPECT_EQ(parts, 0);
}

TEST_F(CropWindowTest, CutKeepsATwoPixelMarginOfTheSourcePicture)
{
    QImage src(400, 200, QImage::Format_RGB32);
    src.fill(Qt::white);
    src.setPixel(40, 20, qRgb(0, 128, 0));
    CropSourcePicture = EncodeBmp24(src);
    CropScale = 0.5f;
    *CropTopLeft = {20, 10};
    *CropBottomRight = {120, 60};
    Canvas target;
    ASSERT_TRUE(DrawCropCut(target));
    // Dividing the frame by the scale 0.5 gives source x 40 to 240 and y 20 to 120, so 200 x 100
    // plus 2 pixels on each side. The marked source pixel (40, 20) then lands at (2, 2).
    EXPECT_EQ(target.size(), QSize(204, 104));
    EXPECT_EQ(target.Image().pixel(2, 2), qRgb(0, 128, 0));

    CropSourcePicture = QByteArray("not a picture");
    Canvas untouched;
    untouched.resize(10, 10);
    EXPECT_FALSE(DrawCropCut(untouched));
    EXPECT_EQ(untouched.size(), QSize(10, 10));
}

TEST_F(CropWindowTest, FrameHandedBackStaysInsideANarrowCanvas)
{
    // Pressed without drawing: the window definition's frame reaches x 141, wider than these
    // canvases.
    const struct {
        int width, height;
    } pictures[] = {{300, 3000}, {1, 30000}, {100, 600}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(testing::Message() << p.width << " x " << p.height);
        QSize canvasSize;
        ASSERT_TRUE(RunCropWindow(CropWindowKind::Main, TwoColourPicture(p.width, p.height), [&](CropControls& ui) {
            canvasSize = ui.画板1->size();
            ui.按钮1->click();
        }));
        EXPECT_LT(CropBottomRight->x, canvasSize.width());
        EXPECT_LT(CropBottomRight->y, canvasSize.height());
        EXPECT_LE(CropTopLeft->x, CropBottomRight->x);
        EXPECT_LE(CropTopLeft->y, CropBottomRight->y);
        Canvas target;
        ASSERT_TRUE(DrawCropCut(target));
        // The cut never exceeds the picture and its 2-pixel margins.
        EXPECT_LE(target.width(), p.width + 4);
        EXPECT_LE(target.height(), p.height + 4);
    }
}

TEST_F(CropWindowTest, CutOnThePicturesEdgeHasWhiteMarginsNotTheOldPage)
{
    QImage src(400, 200, QImage::Format_RGB32);
    src.fill(qRgb(0, 0, 200));
    CropSourcePicture = EncodeBmp24(src);
    CropScale = 0.5f;
    *CropTopLeft = {0, 0};
    *CropBottomRight = {50, 50};
    Canvas target;
    target.resize(500, 500);
    target.MutableImage().fill(qRgb(200, 0, 0));  // the previous page
    ASSERT_TRUE(DrawCropCut(target));
    ASSERT_EQ(target.size(), QSize(104, 104));
    EXPECT_EQ(target.Image().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(target.Image().pixel(1, 50), qRgb(255, 255, 255));
    EXPECT_EQ(target.Image().pixel(50, 1), qRgb(255, 255, 255));
    EXPECT_EQ(target.Image().pixel(2, 2), qRgb(0, 0, 200));
    // The frame covers source pixels 0 to 100. On the right and bottom the margin still lies
    // within the picture, so target pixel 103 shows source pixel 101; white is left just where the
    // source has nothing.
    EXPECT_EQ(target.Image().pixel(103, 103), qRgb(0, 0, 200));
}
