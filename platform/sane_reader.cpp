#include "platform/sane_reader.h"

#include "platform/sane_image.h"
#include "platform/sane_session.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Large enough to keep the call count low, small enough to let a cancel in between.
constexpr size_t kReadChunk = size_t(1) << 20;

// Backends built on SANE's thread helper cancel their reader thread asynchronously inside the
// read that returns a frame's last bytes. Caught on its way out, that thread can die holding a
// C library lock and hang the whole process later. The last byte is therefore read a moment
// after the rest, once the reader has had time to finish, with room for a busy machine (a page
// takes far longer than this anyway).
constexpr auto kLastByteDelay = std::chrono::milliseconds(50);

SanePageResult Stop(SANE_Handle handle, SanePageResult result)
{
    CancelSaneScan(handle);
    return result;
}

SanePageResult FromStatus(SANE_Status status)
{
    if (status == SANE_STATUS_NO_DOCS) return SanePageResult::NoDocuments;
    if (status == SANE_STATUS_CANCELLED) return SanePageResult::Cancelled;
    return SanePageResult::Failed;
}

}  // namespace

void CancelSaneScan(SANE_Handle handle)
{
    // The same hazard as above: a cancel kills the backend's reader thread asynchronously, so
    // give it a moment to reach a quiet point (it is blocked on its pipe once its buffer is out).
    std::this_thread::sleep_for(kLastByteDelay);
    std::lock_guard lock(SaneMutex());
    sane_cancel(handle);
}

SanePageResult ReadSanePage(SANE_Handle handle, const std::atomic<bool>& cancel, SanePage* page)
{
    SaneImageBuilder builder;
    for (;;) {
        if (cancel) return Stop(handle, SanePageResult::Cancelled);
        SANE_Parameters params{};
        SANE_Status status;
        {
            std::lock_guard lock(SaneMutex());
            status = sane_start(handle);
            if (status == SANE_STATUS_GOOD) status = sane_get_parameters(handle, &params);
        }
        if (status != SANE_STATUS_GOOD) return Stop(handle, FromStatus(status));
        if (!builder.BeginFrame(params)) return Stop(handle, SanePageResult::Failed);
        const size_t announced = params.lines > 0 ? size_t(params.lines) * size_t(params.bytes_per_line) : 0;
        size_t received = 0;
        for (;;) {
            if (cancel) return Stop(handle, SanePageResult::Cancelled);
            size_t room = 0;
            unsigned char* at = builder.WritePointer(&room);
            size_t want = std::min(room, kReadChunk);
            if (received + 1 < announced) want = std::min(want, announced - received - 1);
            else if (received + 1 == announced) std::this_thread::sleep_for(kLastByteDelay);
            SANE_Int got = 0;
            {
                std::lock_guard lock(SaneMutex());
                status = sane_read(handle, at, static_cast<SANE_Int>(want), &got);
            }
            if (status == SANE_STATUS_EOF) break;
            if (status != SANE_STATUS_GOOD) return Stop(handle, FromStatus(status));
            if (got < 0 || static_cast<size_t>(got) > want || !builder.Commit(static_cast<size_t>(got)))
                return Stop(handle, SanePageResult::Failed);
            received += static_cast<size_t>(got);
        }
        if (!builder.EndFrame()) return Stop(handle, SanePageResult::Failed);
        if (params.last_frame) break;
    }
    if (!builder.Complete()) return Stop(handle, SanePageResult::Failed);
    page->width = builder.Width();
    page->height = builder.Height();
    page->picture = builder.TakePicture();
    return SanePageResult::Page;
}
