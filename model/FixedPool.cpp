#include "model/FixedPool.h"

#include "model/HugePages.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

// g++ says it builds with the address sanitizer one way, clang another.
#if defined(__SANITIZE_ADDRESS__)
#define POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_ASAN 1
#endif
#endif

#if defined(POOL_ASAN)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
// Without the address sanitizer, blocks the pool holds are not marked as off limits.
#define POOL_POISON(address, size) ((void)(address), (void)(size))
#define POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

constexpr std::size_t kFirstChunkBytes = std::size_t(64) << 10;
// Chunks of a few huge pages each, aligned to one, once a load is clearly big.
constexpr std::size_t kLargestChunkBytes = std::size_t(8) << 20;

std::size_t RoundUp(std::size_t value, std::size_t step)
{
    return (value + step - 1) / step * step;
}

} // namespace

TFixedPool::TFixedPool(std::size_t blockSize)
    : FBlockSize(RoundUp(std::max(blockSize, sizeof(TFreeBlock)), alignof(std::max_align_t))),
      FNextChunkBytes(kFirstChunkBytes)
{
}

TFixedPool::~TFixedPool()
{
    FWarmer.Join();
    if (FSpare.Data) {
        POOL_UNPOISON(FSpare.Data, FSpare.Size);
        std::free(FSpare.Data);
    }
    for (const TChunk& chunk : FChunks) {
        POOL_UNPOISON(chunk.Data, chunk.Size);
        std::free(chunk.Data);
    }
}

void* TFixedPool::Allocate()
{
    const std::lock_guard lock(FLock);
    if (TFreeBlock* block = FFree) {
        POOL_UNPOISON(block, FBlockSize);
        FFree = block->Next;
        return block;
    }
    if (std::size_t(FEnd - FNext) < FBlockSize)
        AddChunk();
    void* block = FNext;
    FNext += FBlockSize;
    POOL_UNPOISON(block, FBlockSize);
    return block;
}

void TFixedPool::Free(void* block) noexcept
{
    if (!block)
        return;
    const std::lock_guard lock(FLock);
    auto* free = static_cast<TFreeBlock*>(block);
    free->Next = FFree;
    FFree = free;
    POOL_POISON(block, FBlockSize);
}

TFixedPool::TChunk TFixedPool::NewChunk(std::size_t bytes)
{
    const std::size_t alignment = bytes >= kHugePageBytes ? kHugePageBytes : alignof(std::max_align_t);
    const std::size_t size = RoundUp(bytes, alignment);
    void* chunk = std::aligned_alloc(alignment, size);
    if (!chunk)
        throw std::bad_alloc();
    if (alignment == kHugePageBytes)
        AdviseHugePages(chunk, size);
    POOL_POISON(chunk, size);
    return {chunk, size};
}

void TFixedPool::AddChunk()
{
    const std::size_t bytes = std::max(FNextChunkBytes, FBlockSize);
    // Once chunks are at their largest, the next one is made early and its
    // pages faulted in by the warmer while this one fills.
    const bool largest = bytes == kLargestChunkBytes;
    FChunks.reserve(FChunks.size() + 1);
    if (largest && !FSpare.Data)
        FSpare = NewChunk(bytes);
    const TChunk chunk = largest ? std::exchange(FSpare, TChunk{}) : NewChunk(bytes);
    FChunks.push_back(chunk);
    FNext = static_cast<char*>(chunk.Data);
    FEnd = FNext + chunk.Size;
    FNextChunkBytes = std::min(FNextChunkBytes * 2, kLargestChunkBytes);
    if (largest) {
        FSpare = NewChunk(bytes);
        FWarmer.Start(FSpare.Data, FSpare.Size);
    }
}
