/*
 * Google Test checks for TFixedPool, an allocator of fixed-size blocks. Blocks must be distinct,
 * aligned to max_align_t and hold their contents across many chunks, a freed block must be handed
 * out again next, and two threads must be able to share one pool. The last test shows that
 * TKeePass2VmrEntry objects are allocated from such a pool, since a deleted entry's address is
 * reused by the next new one.
 */
#include "model/FixedPool.h"
#include "model/KeeTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(FixedPool, BlocksAreDistinctAlignedAndWholeAcrossChunks)
{
    TFixedPool pool(200);
    // The block size may be rounded up but never falls below the size requested.
    ASSERT_GE(pool.BlockSize(), 200u);
    std::vector<unsigned char*> blocks;
    // Far more than one chunk holds, into the largest chunks and the ones made ahead of need.
    for (int i = 0; i < 120000; ++i) {
        auto* block = static_cast<unsigned char*>(pool.Allocate());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        // Each block is filled with the low byte of its index. The check after the loop would
        // catch blocks that overlap, because a later block's fill would overwrite an earlier
        // block's first or last byte.
        std::memset(block, i & 0xff, 200);
        blocks.push_back(block);
    }
    // A set as large as the vector means that no address was handed out twice.
    EXPECT_EQ(std::set<unsigned char*>(blocks.begin(), blocks.end()).size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        ASSERT_TRUE(blocks[i][0] == (i & 0xff) && blocks[i][199] == (i & 0xff)) << i;
}

TEST(FixedPool, AFreedBlockIsUsedAgain)
{
    TFixedPool pool(48);
    void* first = pool.Allocate();
    void* second = pool.Allocate();
    pool.Free(first);
    // Reuse is last in, first out: the block just freed comes back on the next call.
    EXPECT_EQ(pool.Allocate(), first);
    // The next block is a fresh one, never the "second" block that is still held.
    EXPECT_NE(pool.Allocate(), second);
    // Freeing a null pointer must be accepted without effect.
    pool.Free(nullptr);
}

TEST(FixedPool, ThreadsShareOnePool)
{
    TFixedPool pool(64);
    // Marks 0 and 2^40 plus a round below 20000 never give the same value in both threads, so a
    // block written by the other thread would show up.
    const auto work = [&pool](std::uint64_t mark) {
        std::vector<std::uint64_t*> held;
        for (int round = 0; round < 20000; ++round) {
            auto* block = static_cast<std::uint64_t*>(pool.Allocate());
            std::fill_n(block, 8, mark + std::uint64_t(round));
            held.push_back(block);
            if (round % 3 == 2) {
                // Give back an older block, after checking nobody else wrote to it.
                std::uint64_t* old = held[held.size() - 2];
                const std::uint64_t value = old[0];
                for (int k = 0; k < 8; ++k)
                    ASSERT_EQ(old[k], value);
                pool.Free(old);
                held.erase(held.end() - 2);
            }
        }
        for (std::uint64_t* block : held)
            pool.Free(block);
    };
    // The spawned thread and the main thread run the same work at the same time on one pool.
    std::thread other(work, std::uint64_t(1) << 40);
    work(0);
    other.join();
}

TEST(FixedPool, AccountsComeFromThePoolAndGoBack)
{
    std::vector<std::unique_ptr<TKeePass2VmrEntry>> accounts;
    for (int i = 0; i < 5000; ++i) {
        accounts.push_back(std::make_unique<TKeePass2VmrEntry>(QString::number(i)));
        accounts.back()->SetPassword(QStringLiteral("secret %1").arg(i));
    }
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(accounts[size_t(i)]->Password(), QStringLiteral("secret %1").arg(i));
    TKeePass2VmrEntry* freed = accounts.back().get();
    accounts.pop_back();
    const auto again = std::make_unique<TKeePass2VmrEntry>(QStringLiteral("again"));
    // The address of the entry just destroyed goes to the next entry, which shows that entries
    // come from a pool with last-in reuse.
    EXPECT_EQ(again.get(), freed);
    // The reused memory holds a fully constructed new entry.
    EXPECT_EQ(again->Title(), "again");
}

} // namespace
