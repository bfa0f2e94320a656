#pragma once

#include "model/HugePages.h"

#include <cstddef>
#include <mutex>
#include <vector>

// Memory for objects of one size that are made by the hundred thousand, such as
// the accounts of a big file: blocks are cut one after another from chunks that
// grow to 8 MiB, and freed blocks are kept for the next object. One allocation
// and a few page faults per chunk replace one of each per object. Chunks are
// never given back; the next load reuses them. Safe to use from any thread.
class TFixedPool
{
public:
    explicit TFixedPool(std::size_t blockSize);
    ~TFixedPool();
    TFixedPool(const TFixedPool&) = delete;
    TFixedPool& operator=(const TFixedPool&) = delete;

    std::size_t BlockSize() const { return FBlockSize; }
    // A block of BlockSize() bytes, aligned for any fundamental type; std::bad_alloc when memory is out.
    void* Allocate();
    // block must come from Allocate of this pool.
    void Free(void* block) noexcept;

private:
    struct TFreeBlock
    {
        TFreeBlock* Next;
    };

    struct TChunk
    {
        void* Data = nullptr;
        std::size_t Size = 0;
    };

    static TChunk NewChunk(std::size_t bytes);
    void AddChunk();

    const std::size_t FBlockSize;
    std::mutex FLock;
    TFreeBlock* FFree = nullptr;
    char* FNext = nullptr; // the unused rest of the newest chunk
    char* FEnd = nullptr;
    std::size_t FNextChunkBytes;
    std::vector<TChunk> FChunks;
    TChunk FSpare;
    TPageWarmer FWarmer;
};
