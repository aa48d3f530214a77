#include "engine/backend/big_blocks.h"

#include <SDL.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/core/threads.h"

namespace eng {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kStep = size_t{2} << 20;  // the region is aligned to it and given back in it

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

struct BigBlocks::State {
    char* base = nullptr;
    size_t capacity = 0;
    size_t top = 0;                            // never handed out beyond this offset
    size_t highWater = 0;                      // nor ever before beyond this one: still zero there
    std::map<size_t, size_t> spans;            // free: offset -> length, merged with neighbours
    std::unordered_map<size_t, size_t> sizes;  // handed out: offset -> length
    size_t inUse = 0;
    mutable std::mutex mutex;

    // Gives whole steps inside [from, to) back to the system; they read as zero afterwards.
    void giveBack(size_t from, size_t to) {
        size_t a = roundUp(from, kStep), b = to / kStep * kStep;
        if (b > a) madvise(base + a, b - a, MADV_DONTNEED);
    }

    // `fresh` tells whether the block was never handed out before (it reads as zero).
    char* take(size_t n, bool* fresh = nullptr) {
        size_t len = roundUp(n, kPage);
        std::lock_guard lock(mutex);
        // Best fit among the free spans (there are few: these are large blocks).
        auto best = spans.end();
        for (auto it = spans.begin(); it != spans.end(); ++it)
            if (it->second >= len && (best == spans.end() || it->second < best->second)) best = it;
        size_t at;
        if (fresh) *fresh = false;
        if (best != spans.end()) {
            at = best->first;
            size_t rest = best->second - len;
            spans.erase(best);
            if (rest > 0) spans.emplace(at + len, rest);
        } else {
            if (len > capacity - top) return nullptr;
            at = top;
            top += len;
            if (fresh) *fresh = at >= highWater;
            highWater = std::max(highWater, top);
        }
        sizes.emplace(at, len);
        inUse += len;
        return base + at;
    }

    // Length of a block handed out, 0 if `p` is not one.
    size_t lengthOf(const void* p) const {
        std::lock_guard lock(mutex);
        auto it = sizes.find(static_cast<size_t>(static_cast<const char*>(p) - base));
        return it == sizes.end() ? 0 : it->second;
    }

    void put(void* p) {
        std::lock_guard lock(mutex);
        auto it = sizes.find(static_cast<size_t>(static_cast<char*>(p) - base));
        if (it == sizes.end()) std::abort();  // not a block of ours: freeing it would corrupt the region
        size_t at = it->first, len = it->second;
        sizes.erase(it);
        inUse -= len;
        auto next = spans.lower_bound(at);
        if (next != spans.end() && next->first == at + len) {
            len += next->second;
            next = spans.erase(next);
        }
        if (next != spans.begin()) {
            auto prev = std::prev(next);
            if (prev->first + prev->second == at) {
                at = prev->first;
                len += prev->second;
                spans.erase(prev);
            }
        }
        if (at + len == top) {
            giveBack(at, top);
            top = at;
        } else {
            giveBack(at, at + len);
            spans.emplace(at, len);
        }
    }
};

BigBlocks::BigBlocks(size_t capacity) : s_(new State) {
    capacity = roundUp(capacity, kStep);
    void* raw =
        mmap(nullptr, capacity + kStep, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return;
    auto start = reinterpret_cast<std::uintptr_t>(raw);
    auto aligned = roundUp(start, kStep);
    if (aligned > start) munmap(raw, aligned - start);
    if (size_t tail = start + capacity + kStep - (aligned + capacity); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + capacity), tail);
    s_->base = reinterpret_cast<char*>(aligned);
    s_->capacity = capacity;
}

BigBlocks::~BigBlocks() {
    if (s_->base) munmap(s_->base, s_->capacity);
    delete s_;
}

bool BigBlocks::owns(const void* p) const {
    auto* c = static_cast<const char*>(p);
    return s_->base && c >= s_->base && c < s_->base + s_->capacity;
}

size_t BigBlocks::bytesInUse() const {
    std::lock_guard lock(s_->mutex);
    return s_->inUse;
}

void* BigBlocks::allocate(size_t n) {
    if (n >= kThreshold && s_->base)
        if (void* p = s_->take(n)) return p;
    return std::malloc(n);
}

void* BigBlocks::allocateZeroed(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    size_t n = count * size;
    if (n < kThreshold || !s_->base) return std::calloc(count, size);
    // A block never handed out is still zero: not touching it leaves its pages unmapped until
    // they are drawn into (the frame's, at start-up, mapped on a helper meanwhile).
    bool fresh = false;
    if (void* p = s_->take(n, &fresh)) {
        if (!fresh) std::memset(p, 0, n);
        return p;
    }
    return std::calloc(count, size);
}

void* BigBlocks::reallocate(void* p, size_t n) {
    if (!p) return allocate(n);
    if (n == 0) {
        release(p);
        return nullptr;
    }
    size_t old;
    if (owns(p)) {
        old = s_->lengthOf(p);
        if (n <= old && n >= kThreshold) return p;  // still large: keep the block
    } else {
        if (n < kThreshold || !s_->base) return std::realloc(p, n);
        old = malloc_usable_size(p);
    }
    void* q = allocate(n);
    if (!q) return nullptr;  // `p` stays valid, as realloc leaves it
    std::memcpy(q, p, old < n ? old : n);
    release(p);
    return q;
}

void BigBlocks::release(void* p) {
    if (!p) return;
    if (owns(p))
        s_->put(p);
    else
        std::free(p);
}

namespace {
BigBlocks* sdlBlocks = nullptr;
}

std::thread BigBlocks::prefaultAside(size_t bytes, std::function<void()> first) {
    char* from = nullptr;
    {
        // The range is taken now: the blocks handed out next, even before the helper runs.
        std::lock_guard lock(s_->mutex);
        if (s_->base) {
            bytes = std::min(bytes, s_->capacity - s_->top);
            from = s_->base + s_->top;
        }
    }
    return threads::startAside([from, bytes, first = std::move(first)] {
        if (first) first();
        // A write per page, not one populating call: that would hold the process's memory map
        // for the whole range, and the main thread's own mappings (thread stacks, files) would
        // wait. Compare-and-swap of zero with zero: a byte already written by the block's owner
        // is left as it is.
        for (size_t at = 0; from && at < bytes; at += kPage) {
            auto* p = reinterpret_cast<std::atomic<char>*>(from + at);
            char expected = 0;
            p->compare_exchange_strong(expected, 0, std::memory_order_relaxed);
        }
    });
}

void BigBlocks::prefaultSdlAside(size_t bytes, std::function<void()> first) {
    if (BigBlocks* b = sdlBlocks)
        b->prefaultAside(bytes, std::move(first)).detach();
    else if (first)
        first();
}

bool BigBlocks::installForSdl() {
#if defined(__SANITIZE_ADDRESS__)
    return false;  // the sanitizer watches the C library's allocations: leave them all to it
#endif
    // Address space only; what is touched is what counts. Never destroyed: SDL frees into it
    // until the process ends.
    static BigBlocks* blocks = new BigBlocks(size_t{1} << 30);
    if (!blocks->s_->base) return false;
    sdlBlocks = blocks;
    return SDL_SetMemoryFunctions([](size_t n) { return blocks->allocate(n); },
                                  [](size_t c, size_t n) { return blocks->allocateZeroed(c, n); },
                                  [](void* p, size_t n) { return blocks->reallocate(p, n); },
                                  [](void* p) { blocks->release(p); }) == 0;
}

}  // namespace eng
