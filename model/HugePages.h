#pragma once

#include <cstddef>
#include <new>
#include <thread>
#include <utility>

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with
// huge pages, when the system offers them on request. Large tables that are
// filled once, or read at random, then cost one page fault and one TLB entry
// per 2 MiB instead of 512. Only advice: it changes no contents, and where it
// cannot be followed nothing happens. Best called before the memory is touched.
void AdviseHugePages(void* data, std::size_t bytes);

// The alignment that lets every page of a large block be a huge one.
inline constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

// Zero-filled memory for a large table: from 2 MiB on it is mapped afresh,
// starts on a 2 MiB boundary and is advised as above, so that none of it is
// left to small pages and none of it is touched before it is used. Free it with
// FreeLarge and the same size. Null when there is no memory.
void* AllocateLarge(std::size_t bytes) noexcept;
void FreeLarge(void* data, std::size_t bytes) noexcept;

// A zero-filled array of a trivial type from AllocateLarge, for tables whose
// empty entries are all zero bytes.
template <class T> class TLargeArray
{
public:
    TLargeArray() = default;
    explicit TLargeArray(std::size_t count) : FData(static_cast<T*>(AllocateLarge(count * sizeof(T)))), FCount(count)
    {
        if (!FData)
            throw std::bad_alloc();
    }
    ~TLargeArray() { FreeLarge(FData, FCount * sizeof(T)); }
    TLargeArray(TLargeArray&& other) noexcept : FData(std::exchange(other.FData, nullptr)), FCount(std::exchange(other.FCount, 0)) {}
    TLargeArray& operator=(TLargeArray&& other) noexcept
    {
        std::swap(FData, other.FData);
        std::swap(FCount, other.FCount);
        return *this;
    }

    T& operator[](std::size_t i) { return FData[i]; }
    const T& operator[](std::size_t i) const { return FData[i]; }
    T* Data() { return FData; }
    std::size_t Bytes() const { return FCount * sizeof(T); }

private:
    T* FData = nullptr;
    std::size_t FCount = 0;
};

// An allocator for containers that grow large, through AllocateLarge.
template <class T> struct THugePageAllocator
{
    using value_type = T;

    THugePageAllocator() = default;
    template <class U> THugePageAllocator(const THugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        void* data = AllocateLarge(count * sizeof(T));
        if (!data)
            throw std::bad_alloc();
        return static_cast<T*>(data);
    }
    void deallocate(T* data, std::size_t count) noexcept { FreeLarge(data, count * sizeof(T)); }

    template <class U> bool operator==(const THugePageAllocator<U>&) const noexcept { return true; }
};

// Faults in the pages of a block on a thread of its own, ahead of the thread
// that will fill it: where fresh memory is costly to touch the first time (the
// kernel zeroes every page, and under a hypervisor the host may have to find
// it), that cost is paid on another core while this one works on. The contents
// are left alone, so the block may be used while the warming runs. One block
// at a time; Join, or destroy the warmer, before the block is freed.
class TPageWarmer
{
public:
    TPageWarmer() = default;
    ~TPageWarmer() { Join(); }
    TPageWarmer(const TPageWarmer&) = delete;
    TPageWarmer& operator=(const TPageWarmer&) = delete;

    // Does nothing where the system cannot fault pages in without writing them.
    void Start(void* data, std::size_t bytes);
    void Join();

private:
    std::thread FThread;
};
