#pragma once
// SDL's large allocations (picture pixels, textures of the software renderer, decoded sounds) from
// one region that keeps what is freed. A 256 x 256 picture is 64 pages, and SDL touches each of
// them as it clears or copies them; a page's first touch costs a few microseconds, so memory the
// C library hands back to the system and maps again made a level's four pictures a millisecond
// and more of faults per copy. Here a freed block is reused as it is.
//
// Not on transparent huge pages: asking for them makes a first touch wait while the kernel
// compacts memory to find one, which stalled start-up by 7 ms and more in one run of three.
//
// Blocks are page-aligned; freed ones are reused (neighbours merged), and whole 2 MB steps that
// fall free go back to the system. Anything smaller than kThreshold, or that does not fit, goes to
// the C library as before. Thread-safe.
#include <cstddef>
#include <functional>
#include <thread>

namespace eng {

class BigBlocks {
public:
    // From 16 KB: a label's texture comes from here too. SDL clears every texture it makes, and
    // on fresh heap pages that was a fault per 4 KB on the main thread (90 of them in the first
    // frame), where the region's next pages are mapped ahead.
    static constexpr size_t kThreshold = size_t{16} << 10;

    // A region of `capacity` bytes of address space (reserved, not committed). Empty if the
    // system refuses it: every call then goes to the C library.
    explicit BigBlocks(size_t capacity);
    ~BigBlocks();
    BigBlocks(const BigBlocks&) = delete;
    BigBlocks& operator=(const BigBlocks&) = delete;

    // malloc, calloc, realloc and free, with the C library's meaning.
    void* allocate(size_t n);
    void* allocateZeroed(size_t count, size_t size);
    void* reallocate(void* p, size_t n);
    void release(void* p);

    bool owns(const void* p) const;
    size_t bytesInUse() const;  // blocks handed out from the region, rounded to pages

    // Routes SDL's memory functions through one process-wide region. Must run before SDL
    // allocates anything (first thing in main); false (and nothing changed) if it cannot.
    static bool installForSdl();
    // Maps the next `bytes` of the region (where the blocks handed out next will be: at start-up
    // the frame and the first textures) on a helper thread, returned running; their contents are
    // unchanged. prefaultSdlAside does it for SDL's region (after installForSdl) and lets it run.
    // `first` runs on that helper before it maps: light start-up work the main thread needs soon.
    std::thread prefaultAside(size_t bytes, std::function<void()> first = {});
    static void prefaultSdlAside(size_t bytes, std::function<void()> first = {});

private:
    struct State;
    State* s_;
};

}  // namespace eng
