#pragma once
// Large picture buffers on transparent huge pages. A fresh page-sized buffer otherwise costs a
// page fault every 4 KiB on first touch, which dominates turning a picture onto a new canvas.
#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Below this a buffer is allocated the ordinary way.
constexpr std::size_t kHugePageMinimum = 4 * kHugePageBytes;

// An uninitialised buffer of at least bytes on huge pages; nullptr when out of memory. Free it
// with std::free.
inline void* AllocateOnHugePages(std::size_t bytes)
{
    const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* data = std::aligned_alloc(kHugePageBytes, rounded);
    if (data) madvise(data, rounded, MADV_HUGEPAGE);
    return data;
}
