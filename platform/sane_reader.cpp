#include "platform/sane_reader.h"

#include "platform/sane_image.h"
#include "platform/sane_session.h"

#include <algorithm>
#include <mutex>

namespace {

// Large enough to keep the call count low, small enough to let a cancel in between.
constexpr size_t kReadChunk = size_t(1) << 20;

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
    std::lock_guard lock(SaneMutex());
    sane_cancel(handle);
}

SanePageResult ReadSanePage(SANE_Handle handle, const std::atomic<bool>& cancel, QImage* page)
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
        for (;;) {
            if (cancel) return Stop(handle, SanePageResult::Cancelled);
            size_t room = 0;
            unsigned char* at = builder.WritePointer(&room);
            SANE_Int got = 0;
            {
                std::lock_guard lock(SaneMutex());
                status = sane_read(handle, at, static_cast<SANE_Int>(std::min(room, kReadChunk)), &got);
            }
            if (status == SANE_STATUS_EOF) break;
            if (status != SANE_STATUS_GOOD) return Stop(handle, FromStatus(status));
            if (got < 0 || static_cast<size_t>(got) > room || !builder.Commit(static_cast<size_t>(got))) return Stop(handle, SanePageResult::Failed);
        }
        if (!builder.EndFrame()) return Stop(handle, SanePageResult::Failed);
        if (params.last_frame) break;
    }
    if (!builder.Complete()) return Stop(handle, SanePageResult::Failed);
    *page = builder.TakeImage();
    return SanePageResult::Page;
}
