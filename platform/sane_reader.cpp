#include "platform/sane_reader.h"

#include "platform/backend_threads.h"
#include "platform/empty_read_backoff.h"
#include "platform/sane_image.h"
#include "platform/sane_session.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

// Large enough to keep the call count low, small enough to let a cancel in between.
constexpr size_t kReadChunk = size_t(1) << 20;

// How long a backend's reader may take to finish or settle before the call that kills it.
constexpr auto kReaderEndCap = std::chrono::milliseconds(500);
constexpr auto kReaderQuietCap = std::chrono::milliseconds(100);
// How long a stopped scan reads on so that the backend's reader can end by itself.
constexpr auto kDrainCap = std::chrono::milliseconds(2000);

// Reads the rest of a frame away while the backend's reader feeds it, so that the reader ends by
// itself instead of being killed as it wakes; left counts the frame's bytes still to come (0:
// unknown). Its last byte stays unread: the read that ends the frame kills the reader too. A
// reader asleep elsewhere (a device that delivers slowly) is left to the cancel.
void DrainFrame(SANE_Handle handle, const BackendThreads& readers, size_t left)
{
    if (left <= 1 || !readers.Feeding()) return;
    std::vector<SANE_Byte> scrap(std::min(left, kReadChunk));
    EmptyReadBackoff backoff;
    const auto deadline = std::chrono::steady_clock::now() + kDrainCap;
    while (left > 1 && readers.Feeding() && std::chrono::steady_clock::now() < deadline) {
        const auto want = static_cast<SANE_Int>(std::min(scrap.size(), left - 1));
        SANE_Int got = 0;
        SANE_Status status;
        {
            std::lock_guard lock(SaneMutex());
            status = sane_read(handle, scrap.data(), want, &got);
        }
        if (status != SANE_STATUS_GOOD || got < 0 || got > want) return;
        left -= static_cast<size_t>(got);
        backoff.Record(static_cast<size_t>(got));
    }
    if (left == 1) readers.WaitEnded(kReaderEndCap);
}

// Ends the scan in the order the backend is safe with: its reader drained and ended (or at least
// asleep), then sane_cancel, then its threads gone before anyone closes the handle.
SanePageResult Stop(SANE_Handle handle, const BackendThreads& readers, SanePageResult result, size_t left = 0)
{
    DrainFrame(handle, readers, left);
    readers.WaitQuiet(kReaderQuietCap);
    CancelSaneScan(handle);
    readers.WaitEnded(kReaderEndCap);
    return result;
}

// For statuses other than good; whatever is neither an empty feeder nor a cancel counts as Failed,
// a paper jam or an open cover included.
SanePageResult FromStatus(SANE_Status status)
{
    if (status == SANE_STATUS_NO_DOCS) return SanePageResult::NoDocuments;
    if (status == SANE_STATUS_CANCELLED) return SanePageResult::Cancelled;
    return SanePageResult::Failed;
}

SaneReadFunction& ReadOverride()
{
    static SaneReadFunction read;
    return read;
}

}  // namespace

void SetSaneReadForTests(SaneReadFunction read)
{
    ReadOverride() = std::move(read);
}

void CancelSaneScan(SANE_Handle handle)
{
    std::lock_guard lock(SaneMutex());
    sane_cancel(handle);
}

SanePageResult ReadSanePage(SANE_Handle handle, const std::atomic<bool>& cancel, SanePage* page)
{
    SaneImageBuilder builder;
    BackendThreads readers;
    EmptyReadBackoff backoff;
    for (;;) {
        if (cancel) return Stop(handle, readers, SanePageResult::Cancelled);
        SANE_Parameters params{};
        SANE_Status status;
        {
            std::lock_guard lock(SaneMutex());
            const std::vector<int> before = BackendThreads::Snapshot();
            status = sane_start(handle);
            readers.Started(before);
            if (status == SANE_STATUS_GOOD) status = sane_get_parameters(handle, &params);
        }
        if (status != SANE_STATUS_GOOD) return Stop(handle, readers, FromStatus(status));
        const size_t announced = params.lines > 0 ? size_t(params.lines) * size_t(params.bytes_per_line) : 0;
        if (!builder.BeginFrame(params)) return Stop(handle, readers, SanePageResult::Failed, announced);
        size_t received = 0;
        for (;;) {
            const size_t left = announced > received ? announced - received : 0;
            if (cancel) return Stop(handle, readers, SanePageResult::Cancelled, left);
            size_t room = 0;
            unsigned char* at = builder.WritePointer(&room);
            size_t want = std::min(room, kReadChunk);
            if (received + 1 < announced) want = std::min(want, announced - received - 1);
            else if (received + 1 == announced) readers.WaitEnded(kReaderEndCap);  // the read that kills it
            SANE_Int got = 0;
            {
                std::lock_guard lock(SaneMutex());
                status = ReadOverride() ? ReadOverride()(handle, at, static_cast<SANE_Int>(want), &got)
                                        : sane_read(handle, at, static_cast<SANE_Int>(want), &got);
            }
            if (status == SANE_STATUS_EOF) break;
            if (status != SANE_STATUS_GOOD) return Stop(handle, readers, FromStatus(status), left);
            if (got < 0 || static_cast<size_t>(got) > want || !builder.Commit(static_cast<size_t>(got)))
                return Stop(handle, readers, SanePageResult::Failed, left);
            received += static_cast<size_t>(got);
            backoff.Record(static_cast<size_t>(got));
        }
        if (!builder.EndFrame()) return Stop(handle, readers, SanePageResult::Failed);
        if (params.last_frame) break;
    }
    if (!builder.Complete()) return Stop(handle, readers, SanePageResult::Failed);
    page->width = builder.Width();
    page->height = builder.Height();
    page->picture = builder.TakePicture();
    return SanePageResult::Page;
}
