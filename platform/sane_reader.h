#pragma once
// Reading one page from an open SANE device. The lock is taken for each SANE call alone, so
// other threads (a cancel, another device) get in between reads.
#include <QByteArray>

#include <sane/sane.h>

#include <atomic>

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
