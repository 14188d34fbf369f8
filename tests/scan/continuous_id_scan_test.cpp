#include "scan/continuous_id_scan.h"

#include "held_sane_read.h"
#include "scan_mode_fixture.h"

#include <atomic>
#include <memory>

namespace {

const QString kContinue = QStringLiteral("是否继续扫描");
const QString kSecondSide = QStringLiteral("准备好复印第二面后请点击【确定】");
const QString kTimeout = QStringLiteral("扫描超时");

// Grey test scans are black; the second side is rewritten as it is read: its upper half white,
// its lower half mid grey.
class SecondSidePainter {
public:
    SecondSidePainter() : state_(std::make_shared<State>())
    {
        SetSaneReadForTests([state = state_](SANE_Handle h, SANE_Byte* buf, SANE_Int max, SANE_Int* len) {
            const SANE_Status status = sane_read(h, buf, max, len);
            if (status != SANE_STATUS_GOOD || !state->second) return status;
            for (SANE_Int i = 0; i < *len; ++i, ++state->offset)
                buf[i] = state->offset < state->half ? 0xFF : 0x80;
            return status;
        });
    }
    ~SecondSidePainter() { SetSaneReadForTests(nullptr); }
    // From now on reads paint; half = bytes of the upper half.
    void PaintSecondSide(long half)
    {
        state_->half = half;
        state_->offset = 0;
        state_->second = true;
    }

private:
    struct State {
        std::atomic<bool> second{false};
        long half = 0;
        long offset = 0;
    };
    std::shared_ptr<State> state_;
};

class ContinuousIdScanTest : public ScanModeTest {
protected:
    void SetUp() override
    {
        ScanModeTest::SetUp();
        // The scanner reads in real time: give a side up to 5 s of the pass's 100 steps.
        SetWaitStepScale(0.05);
        PickTestScanner();
        ColourTolerance = 0;
    }
    // Answers "是否继续扫描" OK for the given number of passes, then Cancel; onSecondSide runs
    // when the second side is asked for.
    void Answer(int passes, std::function<void()> onSecondSide = {})
    {
        SetDialogResponder([this, passes, onSecondSide](const DialogCall& call) {
            if (call.text == kContinue) return DialogAnswer{asked_++ < passes ? 0 : 1};
            if (call.text == kSecondSide && onSecondSide) onSecondSide();
            return DialogAnswer{};
        });
    }
    QStringList MessageList() const { return Messages(); }
    int asked_ = 0;
};

// Counts the wait steps of a pass.
struct StepCounter {
    StepCounter() { SetWaitStepHookForTests([this] { ++steps; }); }
    ~StepCounter() { SetWaitStepHookForTests(nullptr); }
    int steps = 0;
};

}  // namespace

TEST_F(ContinuousIdScanTest, APassComposesBothSidesOnOnePageAndSavesIt)
{
    SecondSidePainter painter;
    // Grey pixels are one byte each; the sides come in the device's own frame, as side 1 shows.
    QSize side;
    Answer(1, [&] {
        side = canvas().size();
        painter.PaintSecondSide(long(side.width()) * (side.height() / 2));
    });
    Press(5);
    EXPECT_EQ(MessageList(), (QStringList{kContinue, kSecondSide, kContinue}));
    ASSERT_EQ(Saved(), QStringList{NameOfSave(0)});
    EXPECT_EQ(ListedPaths(), QStringList{folder_ + QLatin1Char('/') + NameOfSave(0)});
    const QImage saved(folder_ + QLatin1Char('/') + NameOfSave(0));
    ASSERT_EQ(saved.size(), side);
    ASSERT_GT(side.height(), 4);
    // Where side 2 is white, side 1 (black) shows through; elsewhere side 2 covers it.
    EXPECT_EQ(saved.pixel(side.width() / 2, 1) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(saved.pixel(side.width() / 2, side.height() - 2) & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(CurrentPicture, canvas().Snapshot());
    EXPECT_EQ(RotationBase->picture, CurrentPicture);
    EXPECT_FALSE(ui().图片框3->isVisible());
    EXPECT_EQ(ColourTolerance, 20);
    EXPECT_EQ(PicturePending + SecondSlotPending + QuietSave + IdCopyNoPrint, 0);
    EXPECT_TRUE(ui().central->isEnabled());
}

TEST_F(ContinuousIdScanTest, APassWithoutFirstSideSavesNothingAndSaysSo)
{
    const struct {
        const char* name;
        SANE_Status status;
        bool held;    // the scanner reads on without a page until the pass gives up
        bool atOnce;  // the pass ends before its step limit
    } cases[] = {
        {"device error", SANE_STATUS_IO_ERROR, false, true},
        {"no paper", SANE_STATUS_NO_DOCS, false, true},
        {"nothing within the steps", SANE_STATUS_GOOD, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A failing read ends well within 5 s of steps; a held one runs them out quickly.
        SetWaitStepScale(c.atOnce ? 0.05 : 0.001);
        HeldSaneReads reads(ui().数码设备1, c.status, c.held);
        asked_ = 0;
        ClearRecordedDialogs();
        canvas().MutableImage().fill(qRgb(9, 9, 9));  // the previous card
        Answer(1);
        StepCounter counter;
        Press(5);
        EXPECT_EQ(counter.steps < 100, c.atOnce) << counter.steps;
        EXPECT_EQ(MessageList(), (QStringList{kContinue, kTimeout, kContinue}));
        EXPECT_TRUE(Saved().isEmpty());
        EXPECT_EQ(canvas().Image().pixel(0, 0), qRgb(9, 9, 9));
        EXPECT_FALSE(ui().数码设备1->Busy()) << "an abandoned pass cancels its scan";
        EXPECT_EQ(PicturePending + SecondSlotPending + QuietSave + IdCopyNoPrint, 0);
    }
}

TEST_F(ContinuousIdScanTest, APassWhoseSecondSideFailsSavesTheFirstSideAlone)
{
    HeldSaneReads reads(ui().数码设备1, SANE_STATUS_GOOD, /*held=*/false);
    Answer(1, [&] { reads.EndReadsWith(SANE_STATUS_IO_ERROR); });
    StepCounter counter;
    Press(5);
    EXPECT_LT(counter.steps, 100);
    EXPECT_EQ(MessageList(), (QStringList{kContinue, kSecondSide, kContinue}));
    ASSERT_EQ(Saved(), QStringList{NameOfSave(0)});
    const QImage saved(folder_ + QLatin1Char('/') + NameOfSave(0));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.pixel(saved.width() / 2, saved.height() - 2) & 0xFFFFFF, 0x000000u);  // side 1
    EXPECT_EQ(PicturePending + SecondSlotPending, 0);
}

TEST_F(ContinuousIdScanTest, EveryOkRunsAPassAndCancelAtOnceOnlyClearsTheFlags)
{
    Answer(2);
    Press(5);
    EXPECT_EQ(Saved(), (QStringList{NameOfSave(0), NameOfSave(1)}));
    EXPECT_EQ(MessageList(), (QStringList{kContinue, kSecondSide, kContinue, kSecondSide, kContinue}));

    ClearRecordedDialogs();
    asked_ = 0;
    Answer(0);
    Press(5);
    EXPECT_EQ(MessageList(), QStringList{kContinue});
    EXPECT_EQ(Saved().size(), 2);
    EXPECT_EQ(QuietSave + IdCopyNoPrint, 0);
}
