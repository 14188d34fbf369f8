#pragma once
// Reading one page from an open SANE device. The lock is taken for each SANE call alone, so
// other threads (a cancel, another device) get in between reads.
#include <QByteArray>

#include <sane/sane.h>

#include <atomic>
#include <functional>

enum class SanePageResult { Page, NoDocuments, Cancelled, Failed };

struct SanePage {
    QByteArray picture;  // 24-bit picture bytes
    int width = 0;
    int height = 0;
};

// Starts the scan and reads every frame of one page into *page. On anything but Page the scan
// has been cancelled on the device; after a Page the caller starts the next page or cancels.
SanePageResult ReadSanePage(SANE_Handle handle, const std::atomic<bool>& cancel, SanePage* page);

// sane_cancel under the lock.
void CancelSaneScan(SANE_Handle handle);

// Test seam: every read of the page loop goes through this instead of sane_read (nullptr:
// sane_read), called under the lock. Set it only while no read runs.
using SaneReadFunction = std::function<SANE_Status(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*)>;
void SetSaneReadForTests(SaneReadFunction read);
