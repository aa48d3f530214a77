/*
 * Checks an allocator that serves blocks of at least a threshold size from one region of fixed
 * capacity, and leaves smaller blocks, or ones that no longer fit, to the C library. Each test
 * builds its own region, so no state passes between tests. Many checks compare exact addresses,
 * which follow from the order of the allocate and release calls before them; adding or moving a
 * call changes what they should expect. Fill bytes show whether blocks overlap, lose contents or
 * come back dirty.
 */
#include "engine/backend/big_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using eng::BigBlocks;

namespace {

// The smallest size the region serves; the tests count sizes in multiples of it so that
// neighbouring blocks meet without gaps.
constexpr size_t kBig = BigBlocks::kThreshold;

bool filledWith(const void* p, size_t n, unsigned char v) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (c[i] != v) return false;
    return true;
}

TEST(BigBlocks, LargeBlocksComeFromTheRegionAndAreReusedWhenFreed) {
    BigBlocks b(64 << 20);
    void* small = b.allocate(100);
    EXPECT_FALSE(b.owns(small));
    b.release(small);

    char* a = static_cast<char*>(b.allocate(kBig));
    char* c = static_cast<char*>(b.allocate(3 * kBig));
    char* d = static_cast<char*>(b.allocate(kBig));
    ASSERT_TRUE(b.owns(a) && b.owns(c) && b.owns(d));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 4096, 0u);
    // Exact adjacency means no header sits between blocks; the merge and split checks below depend
    // on it.
    EXPECT_EQ(c, a + kBig);
    std::memset(a, 1, kBig), std::memset(c, 2, 3 * kBig), std::memset(d, 3, kBig);

    // Two free neighbours merge: a block as large as both lands where the first was.
    b.release(a);
    b.release(c);
    // The gap left by a and c is kBig + 3 * kBig, exactly this size, and d still blocks its far
    // end. Only a merged span can give back a's address.
    char* e = static_cast<char*>(b.allocate(4 * kBig));
    EXPECT_EQ(e, a);
    EXPECT_TRUE(filledWith(d, kBig, 3)) << "a neighbour in use is untouched";

    // A span split for a smaller block keeps the rest for the next one.
    b.release(e);
    char* f = static_cast<char*>(b.allocate(kBig));
    // f took the first kBig of the 4 * kBig span, so this request fits the remaining 3 * kBig
    // exactly.
    char* g = static_cast<char*>(b.allocate(3 * kBig));
    EXPECT_EQ(f, a);
    EXPECT_EQ(g, a + kBig);
    b.release(f);
    b.release(g);
    b.release(d);
    EXPECT_EQ(b.bytesInUse(), 0u);
    // Here a serves only as an address to compare with; its block was released long before.
    EXPECT_EQ(b.allocate(kBig), a) << "all free: the region starts over";
}

TEST(BigBlocks, ReallocateKeepsTheContentsAcrossBothAllocators) {
    BigBlocks b(64 << 20);
    struct Case {
        const char* what;
        size_t from, to;
    };
    const Case cases[] = {
        {"large grows", kBig, 3 * kBig},    {"large shrinks in place", 3 * kBig, kBig},
        {"large to small", 2 * kBig, 1000}, {"small to large", 1000, 2 * kBig},
        {"small stays small", 100, 5000},
    };
    for (const Case& c : cases) {
        auto* p = static_cast<unsigned char*>(b.allocate(c.from));
        ASSERT_NE(p, nullptr) << c.what;
        // Multiplying by 7 gives a byte pattern that repeats only every 256 bytes (i = 37 gives
        // 259, stored as 3), so a copy shifted by a few bytes is noticed.
        for (size_t i = 0; i < c.from; ++i) p[i] = static_cast<unsigned char>(i * 7);
        auto* q = static_cast<unsigned char*>(b.reallocate(p, c.to));
        ASSERT_NE(q, nullptr) << c.what;
        // The new size alone decides the owner: 2 * kBig to 1000 leaves the region, 1000 to 2 *
        // kBig enters it.
        EXPECT_EQ(b.owns(q), c.to >= kBig) << c.what;
        // Only the shorter of the two lengths must survive. Mismatches are counted, so a bad copy
        // gives one failure instead of one per byte.
        size_t kept = std::min(c.from, c.to), wrong = 0;
        for (size_t i = 0; i < kept; ++i) wrong += q[i] != static_cast<unsigned char>(i * 7);
        EXPECT_EQ(wrong, 0u) << c.what;
        b.release(q);
    }
    // Size zero acts as a release and returns null; the count below proves the block went back.
    EXPECT_EQ(b.reallocate(b.allocate(kBig), 0), nullptr);
    EXPECT_EQ(b.bytesInUse(), 0u);
}

TEST(BigBlocks, ZeroedBlocksAreZeroEvenWhenReused) {
    BigBlocks b(64 << 20);
    // 5 MB is not a multiple of 2 MB, so the zero check below also covers bytes outside the whole
    // steps.
    void* p = b.allocate(5 << 20);  // spans whole 2 MB steps, which go back to the system when freed
    std::memset(p, 0xAB, 5 << 20);
    b.release(p);
    void* q = b.allocateZeroed(5, 1 << 20);
    EXPECT_EQ(q, p);
    EXPECT_TRUE(filledWith(q, 5 << 20, 0));
    // The product does not fit size_t: it would wrap to SIZE_MAX - 3, so the request must fail
    // with null.
    EXPECT_EQ(b.allocateZeroed(SIZE_MAX / 2, 4), nullptr) << "size overflow";
    b.release(q);

    // Only a block never handed out before is left as it is; one reused is cleared wherever it is.
    BigBlocks c(64 << 20);
    auto* first = static_cast<unsigned char*>(c.allocate(kBig));
    auto* middle = static_cast<unsigned char*>(c.allocate(kBig));
    auto* last = static_cast<unsigned char*>(c.allocate(kBig));
    for (auto* block : {first, middle, last}) std::memset(block, 0xCD, kBig);
    c.release(middle);
    EXPECT_EQ(c.allocateZeroed(1, kBig), middle);
    EXPECT_TRUE(filledWith(middle, kBig, 0)) << "a free span between blocks";
    c.release(last);  // the top comes back below pages that were written
    EXPECT_EQ(c.allocateZeroed(kBig, 1), last);
    EXPECT_TRUE(filledWith(last, kBig, 0)) << "the top of the region, handed out before";
    // Starts at 3 * kBig from first, just past everything handed out so far in this region.
    auto* fresh = static_cast<unsigned char*>(c.allocateZeroed(2, kBig));
    EXPECT_EQ(fresh, last + kBig);
    EXPECT_TRUE(filledWith(fresh, 2 * kBig, 0)) << "never handed out";
    // first stayed in use throughout, so clearing middle must not have reached below its start.
    EXPECT_TRUE(filledWith(first, kBig, 0xCD));
    for (auto* block : {first, middle, last, fresh}) c.release(block);
}

TEST(BigBlocks, AFullRegionFallsBackToTheCLibrary) {
    BigBlocks b(2 << 20);
    void* in = b.allocate(2 << 20);
    // Large enough for the region, but the block above fills all 2 MB of it.
    void* out = b.allocate(kBig);
    EXPECT_TRUE(b.owns(in));
    EXPECT_FALSE(b.owns(out));
    std::memset(out, 1, kBig);
    // The same release call takes both kinds of block and must tell them apart by pointer.
    b.release(out);
    b.release(in);
}

TEST(BigBlocks, ThreadsAllocatingAndFreeingAtOnceKeepTheirBlocksApart) {
    BigBlocks b(256 << 20);
    auto work = [&](unsigned seed, bool* ok) {
        std::mt19937 rng(seed);
        std::vector<std::pair<unsigned char*, size_t>> held;
        for (int i = 0; i < 2000; ++i) {
            // Each thread holds at most eight blocks of kBig to just under 5 * kBig. Below that
            // limit about two draws in three allocate; otherwise the newest block is checked and
            // freed.
            if (held.size() < 8 && rng() % 3 != 0) {
                size_t n = kBig + rng() % (4 * kBig);
                auto* p = static_cast<unsigned char*>(b.allocate(n));
                // Seeds run from 1 to 4, so a block shared by two threads shows the other's byte.
                std::memset(p, static_cast<int>(seed), n);
                held.emplace_back(p, n);
            } else if (!held.empty()) {
                auto [p, n] = held.back();
                held.pop_back();
                if (!filledWith(p, n, static_cast<unsigned char>(seed))) *ok = false;
                b.release(p);
            }
        }
        for (auto [p, n] : held) b.release(p);
    };
    // One flag per thread, read only after the joins, so no lock is needed.
    bool ok[4] = {true, true, true, true};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) threads.emplace_back(work, t + 1, &ok[t]);
    for (auto& t : threads) t.join();
    for (bool k : ok) EXPECT_TRUE(k);
    EXPECT_EQ(b.bytesInUse(), 0u);
}

// The frame is handed out while a helper is still mapping its pages: nothing the frame's
// owner writes may be lost, and what the helper reached is mapped when it is done.
TEST(BigBlocks, PrefaultingWhileBlocksAreHandedOutAndWrittenLosesNothing) {
    for (int round = 0; round < 20; ++round) {
        BigBlocks b(64 << 20);
        constexpr size_t kRange = size_t{4} << 20;
        std::thread helper = b.prefaultAside(kRange);
        std::vector<std::pair<unsigned char*, size_t>> blocks;
        // Together these take 30 * kBig, which must stay within kRange or the length computed for
        // the tail check would wrap.
        for (size_t n : {2 * kBig, 7 * kBig, kBig, 20 * kBig}) {
            auto* p = static_cast<unsigned char*>(b.allocate(n));
            ASSERT_TRUE(b.owns(p));
            std::memset(p, static_cast<int>(blocks.size() + 1), n);
            blocks.emplace_back(p, n);
        }
        helper.join();
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_TRUE(filledWith(blocks[i].first, blocks[i].second, static_cast<unsigned char>(i + 1)))
                << "block " << i << " in round " << round;
        // Taking the last block's end as the start of the untouched tail relies on the four blocks
        // lying back to back in allocation order.
        unsigned char* end = blocks.back().first + blocks.back().second;
        EXPECT_TRUE(filledWith(end, kRange - static_cast<size_t>(end - blocks[0].first), 0))
            << "pages past the blocks read as zero";
        for (auto [p, n] : blocks) b.release(p);
    }
}

}  // namespace
