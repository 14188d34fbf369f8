#pragma once
// Large picture buffers on transparent huge pages. A fresh page-sized buffer otherwise costs a
// page fault every 4 KiB on first touch, which dominates turning a picture onto a new canvas.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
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

// Asks for huge pages under a large buffer allocated the ordinary way and not yet touched: the
// whole huge pages inside it are faulted in at once when first written.
inline void AdviseHugePages(void* data, std::size_t bytes)
{
    if (bytes < kHugePageMinimum) return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const std::uintptr_t end = (start + bytes) / kHugePageBytes * kHugePageBytes;
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
