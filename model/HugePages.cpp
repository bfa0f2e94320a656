#include "model/HugePages.h"

#include <cstdint>
#include <cstdlib>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void AdviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePageBytes - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

namespace {

std::size_t RoundToHugePages(std::size_t bytes)
{
    return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
}

} // namespace

void* AllocateLarge(std::size_t bytes) noexcept
{
#if defined(__linux__)
    if (bytes >= kHugePageBytes) {
        const std::size_t size = RoundToHugePages(bytes);
        if (size < bytes || size + kHugePageBytes < size)
            return nullptr;
        // One huge page more than needed, to cut an aligned stretch out of it.
        void* mapped = mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        const auto raw = reinterpret_cast<std::uintptr_t>(mapped);
        const auto start = (raw + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
        if (start > raw)
            munmap(mapped, start - raw);
        if (const std::size_t tail = raw + size + kHugePageBytes - (start + size); tail > 0)
            munmap(reinterpret_cast<void*>(start + size), tail);
        AdviseHugePages(reinterpret_cast<void*>(start), size);
        return reinterpret_cast<void*>(start);
    }
#endif
    return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void FreeLarge(void* data, [[maybe_unused]] std::size_t bytes) noexcept
{
    if (!data)
        return;
#if defined(__linux__)
    if (bytes >= kHugePageBytes) {
        munmap(data, RoundToHugePages(bytes));
        return;
    }
#endif
    std::free(data);
}

void TPageWarmer::Start([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
    Join();
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // The block's own pages only: the ends may share a page with other data.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + 4095) & ~std::uintptr_t(4095);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~std::uintptr_t(4095);
    if (end <= begin)
        return;
    try {
        // A kernel older than 5.14 refuses the advice: the pages are then simply
        // faulted in by whoever touches them first.
        FThread = std::thread(
            [begin, end] { madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE); });
    } catch (const std::system_error&) {
        // No thread to spare: the same, only without the head start.
    }
#endif
}

void TPageWarmer::Join()
{
    if (FThread.joinable())
        FThread.join();
}
