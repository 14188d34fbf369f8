/*
 * Tests straightening of split parts through the split window, on a page made of two tilted text
 * pages that the left and right split separates again. A test takes snapshots of both parts, sets
 * off the straightening from the pop-up menu or the tool bar, and then requires each part to be
 * either unchanged in record and canvas or replaced by an upright picture. Two tests swap the
 * image library for one that cannot give a result, and the tear-down puts the usual one back.
 */
#include "picture/straighten_parts.h"

#include "picture/image_object.h"
#include "platform/bitmap_ops.h"

#include "split_window_fixture.h"

#include <QPainter>

namespace {

// Lines of dark "words" on white, as a scanned text page.
QImage TextPage(int w, int h)
{
    // Drawn from a fixed seed, so every run gets the same page; the straight rows of words give
    // the skew detection something to measure.
    QImage page(w, h, QImage::Format_RGB32);
    page.fill(Qt::white);
    unsigned seed = 11;
    for (int line = 40; line < h - 40; line += 26)
        for (int x = 30; x < w - 30;) {
            seed = seed * 1103515245u + 12345u;
            // Word widths run from 15 to 64. The high bits are used because the low bits of such a
            // generator repeat after few steps.
            const int word = 15 + int((seed >> 16) % 50);
            // Words are 11 high on a pitch of 26, which leaves 15 white rows between lines; the
            // last word of a line is cut at the right margin.
            for (int y = line; y < line + 11; ++y)
                for (int i = x; i < std::min(x + word, w - 30); ++i) page.setPixel(i, y, qRgb(30, 30, 30));
            x += word + 10;
        }
    return page;
}

// Two text pages side by side, both turned by 3 degrees: split left and right, each part is
// skewed.
class StraightenPartsTest : public SplitWindowTest {
protected:
    void SetUp() override
    {
        SplitWindowTest::SetUp();
        const QImage turned = RotateImage(TextPage(500, 640), 3, qRgb(255, 255, 255));
        // Exactly twice as wide, so the halving falls on the seam and each part is one whole
        // tilted page, with no column lost to truncation.
        QImage page(2 * turned.width(), turned.height(), QImage::Format_RGB32);
        QPainter p(&page);
        p.drawImage(0, 0, turned);
        p.drawImage(turned.width(), 0, turned);
        // The painter has to let go of the image before it is handed on.
        p.end();
        SetPage(page);
    }
    void TearDown() override
    {
        // The path set by a test outlasts it, so it is restored here for whichever test runs next.
        SetImageLibraryPathForTests(QStringLiteral(PELORA_VEXAIMG_PATH));
        SplitWindowTest::TearDown();
    }

    void OnTwoParts(const std::function<void(SplitControls&)>& act)
    {
        ASSERT_TRUE(RunSplitWindow(MainUi().两等分竖, act));
    }

    struct Snapshot {
        QByteArray picture;
        float angle;
        QImage shown;
    };
    // k counts from 1 like the tabs, while the records are indexed from 0.
    static Snapshot Take(int k) { return {(*PartRecords)[k - 1].picture, (*PartRecords)[k - 1].angle, Part(k)->Image()}; }
    static void ExpectUnchanged(int k, const Snapshot& s)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ((*PartRecords)[k - 1].picture, s.picture);
        EXPECT_EQ((*PartRecords)[k - 1].angle, s.angle);
        EXPECT_EQ(Part(k)->Image(), s.shown);
    }
    // The part holds a straightened picture: new, angle 0, shown at its own size.
    static void ExpectStraightened(int k, const Snapshot& before)
    {
        SCOPED_TRACE(k);
        const QImage picture = DecodeBmp((*PartRecords)[k - 1].picture);
        ASSERT_FALSE(picture.isNull());
        // A part left alone could pass the angle and canvas checks, so its bytes must differ as
        // well.
        EXPECT_NE((*PartRecords)[k - 1].picture, before.picture);
        EXPECT_EQ((*PartRecords)[k - 1].angle, 0.0f);
        EXPECT_EQ(Part(k)->Image(), picture);
        // Turned back onto a larger white ground.
        EXPECT_GT(picture.width(), DecodeBmp(before.picture).width());
        ImageObject check;
        ASSERT_TRUE(check.LoadFromBytes((*PartRecords)[k - 1].picture));
        // Deskewing the result once more measures what tilt is left: within 0.2 of zero, where the
        // page was turned by 3. It works on a separate object, so the record is not touched.
        EXPECT_NEAR(check.Deskew(), 0, 0.2);
    }
};

TEST_F(StraightenPartsTest, SingleStraightensTheCurrentPartOnly)
{
    OnTwoParts([&](SplitControls& ui) {
        const Snapshot one = Take(1), two = Take(2);
        // The whole picture's tab has no part to straighten, so the single choice does nothing
        // there.
        ui.单张->trigger();  // on 主图: nothing
        ExpectUnchanged(1, one);
        ExpectUnchanged(2, two);
        ui.高级选择夹1->setCurrentIndex(2);
        ui.单张->trigger();
        EXPECT_TRUE(ui.单张->isChecked());
        ExpectUnchanged(1, one);
        ExpectStraightened(2, two);
        EXPECT_EQ(ui.高级选择夹1->currentIndex(), 2);
    });
}

TEST_F(StraightenPartsTest, AllStraightensEveryPartFromAnyTab)
{
    OnTwoParts([&](SplitControls& ui) {
        const Snapshot one = Take(1), two = Take(2);
        // Set off from the whole picture's tab, where the single choice does nothing; this one
        // does not depend on the tab and leaves it selected.
        ui.全部->trigger();
        EXPECT_TRUE(ui.全部->isChecked());
        EXPECT_FALSE(ui.单张->isChecked());
        ExpectStraightened(1, one);
        ExpectStraightened(2, two);
        EXPECT_EQ(ui.高级选择夹1->currentIndex(), 0);
    });
}

TEST_F(StraightenPartsTest, ButtonUsesTheTickOnPartTabsOnly)
{
    OnTwoParts([&](SplitControls& ui) {
        // setChecked only moves the tick, as it does not emit triggered; the button must read the
        // tick later.
        ui.全部->setChecked(true);
        const Snapshot one = Take(1), two = Take(2);
        ui.工具条2按钮[6]->trigger();  // on 主图
        ExpectUnchanged(1, one);
        ui.高级选择夹1->setCurrentIndex(1);
        // Scrolled to the end first, so the last check also shows that the straightened part is
        // put back at the origin.
        ui.纵向滚动条1->setValue(ui.纵向滚动条1->maximum());
        ui.工具条2按钮[6]->trigger();
        ExpectStraightened(1, one);
        ExpectStraightened(2, two);
        ExpectOnlyShown(Part(1));
    });
}

TEST_F(StraightenPartsTest, FreeTurnIsDroppedAndAQuarterTurnKept)
{
    OnTwoParts([&](SplitControls& ui) {
        ui.高级选择夹1->setCurrentIndex(1);
        // Part 1 keeps a free turn in its angle; part 2 has a quarter folded into its picture.
        const QByteArray base = (*PartRecords)[0].picture;
        (*PartRecords)[0].angle = 30;
        // A blank canvas with a clean record: the right result can only come from the stored
        // picture, not from what is shown.
        Part(1)->Clear();
        ui.高级选择夹1->setCurrentIndex(2);
        ui.工具条2按钮[2]->trigger();
        // Taken after the quarter turn, because that turn is now part of the stored picture and is
        // what the straightening starts from.
        const Snapshot turned = Take(2);
        ui.全部->trigger();
        ImageObject expected;
        ASSERT_TRUE(expected.LoadFromBytes(base));
        expected.Deskew();
        // Compares decoded pixels, so differences in the BMP bytes alone do not matter.
        EXPECT_EQ(DecodeBmp((*PartRecords)[0].picture), DecodeBmp(expected.ToBytes()));
        EXPECT_EQ((*PartRecords)[0].angle, 0.0f);
        // The quarter-turned part is straightened from its turned picture.
        ImageObject fromTurned;
        ASSERT_TRUE(fromTurned.LoadFromBytes(turned.picture));
        fromTurned.Deskew();
        EXPECT_EQ(DecodeBmp((*PartRecords)[1].picture), DecodeBmp(fromTurned.ToBytes()));
        // Rules out a pass in which straightening did nothing on either side.
        EXPECT_NE((*PartRecords)[1].picture, turned.picture);
    });
}

TEST_F(StraightenPartsTest, FailingLibraryLeavesEveryPartAsItWas)
{
    SetImageLibraryPathForTests(File(QStringLiteral("no-such-library.so")));
    OnTwoParts([&](SplitControls& ui) {
        const Snapshot one = Take(1), two = Take(2);
        ui.全部->trigger();
        ExpectUnchanged(1, one);
        ExpectUnchanged(2, two);
        // One message for the whole action, although two parts were to be straightened.
        ASSERT_EQ(RecordedDialogs().size(), 1u);
        EXPECT_EQ(RecordedDialogs()[0].text, QStringLiteral("图像处理组件加载失败"));
    });
}

TEST_F(StraightenPartsTest, ResultTooLargeToBeAPictureLeavesEveryPartAsItWas)
{
    SetImageLibraryPathForTests(QStringLiteral(PELORA_OVERSIZED_VEXAIMG_PATH));
    OnTwoParts([&](SplitControls& ui) {
        const Snapshot one = Take(1), two = Take(2);
        ui.全部->trigger();
        ExpectUnchanged(1, one);
        ExpectUnchanged(2, two);
        // A library that cannot be loaded is reported, but a result that is refused leaves the
        // parts alone without a dialog.
        EXPECT_TRUE(RecordedDialogs().empty());
    });
}

TEST_F(StraightenPartsTest, ManualModeWithoutPartsStraightensNothing)
{
    ASSERT_TRUE(RunSplitWindow(MainUi().手动裁减, [&](SplitControls& ui) {
        // With no records there is nothing to go through, and no part or tab may appear.
        ui.全部->trigger();
        EXPECT_TRUE(PartRecords->isEmpty());
        EXPECT_EQ(TabCaptions(ui).size(), 1);
    }));
}

}  // namespace
