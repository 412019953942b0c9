#include "platform/data/LargeAllocation.h"

#include <atomic>
#include <cstdint>
#include <sys/mman.h>

namespace large {

namespace {

std::atomic<std::size_t> g_mapped{0};

constexpr std::size_t kSmallPage = 4096;

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }
std::size_t mappedSize(std::size_t bytes) { return roundUp(bytes, kSmallPage); }

}  // namespace

void* allocate(std::size_t bytes)
{
    if (bytes < kPageBytes)
        return ::operator new(bytes);
    const std::size_t size = mappedSize(bytes);
    // Mapped one large page longer, so that a start on a large-page boundary
    // can be cut out of it: only an aligned run can be backed by large pages.
    void* raw = mmap(nullptr, size + kPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kPageBytes - 1) / kPageBytes * kPageBytes;
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const std::size_t tail = start + size + kPageBytes - (aligned + size))
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Without transparent huge pages this is refused and the run stays in
    // ordinary pages, which is no worse than the heap.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    g_mapped.fetch_add(size, std::memory_order_relaxed);
    return reinterpret_cast<void*>(aligned);
}

void release(void* p, std::size_t bytes, std::size_t trimmed) noexcept
{
    if (!p)
        return;
    if (bytes < kPageBytes) {
        ::operator delete(p);
        return;
    }
    const std::size_t size = mappedSize(bytes);
    munmap(p, size);
    g_mapped.fetch_sub(size - trimmed, std::memory_order_relaxed);
}

std::size_t giveBackTail(void* p, std::size_t bytes, std::size_t keep) noexcept
{
    if (bytes < kPageBytes)
        return 0;
    const std::size_t from = roundUp(keep, kSmallPage), size = mappedSize(bytes);
    if (from >= size || madvise(static_cast<char*>(p) + from, size - from, MADV_DONTNEED) != 0)
        return 0;
    g_mapped.fetch_sub(size - from, std::memory_order_relaxed);
    return size - from;
}

std::size_t mappedBytes() noexcept { return g_mapped.load(std::memory_order_relaxed); }

}  // namespace large
