/*
 * Keeps the blobs made during start-up in one file, so that the next start can take them from
 * there instead of making them again. open() maps the file and begins recording; while that lasts,
 * find() serves the mapped entries and keep() collects the set for the next file. Recording ends
 * after enough frames, at the first frame past the deadline, or at close(), and a non-empty set is
 * then written out if its keys differ or the file was found stale. stamp() throws out entries of a
 * kind made under another version. One mutex guards the shared state.
 */
#include "engine/assets/startup_cache.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "engine/assets/byte_codec.h"
#include "engine/core/log.h"

namespace eng {
namespace {

constexpr char kMagic[8] = {'W', 'S', 'S', 'T', 'A', 'R', 'T', '2'};
constexpr size_t kMaxFileBytes = size_t{64} << 20;
constexpr size_t kMaxRecordedBytes = size_t{16} << 20;  // a first screen needs one or two MB

struct FileState {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileState&) const = default;
};

bool fileState(const std::string& path, FileState& out) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.size = static_cast<std::uint64_t>(st.st_size);
    out.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// Which build of the program this is: what it keeps is made by its own code (text laid out, pictures
// unpacked), so a cache another build made is not used, whatever its files. The linker's build ID,
// read from the program's headers in memory; without one, the program file's size and time.
const std::string& programBuild() {
    static const std::string id = [] {
        std::string hex;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* out) {
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                    if (ph.p_type != PT_NOTE) continue;
                    const auto* at = reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + ph.p_vaddr);
                    // Each note is a header followed by a name and a descriptor, both padded to 4
                    // bytes: a 4-byte name and a 20-byte descriptor after the 12-byte header put
                    // the next note 36 bytes on.
                    for (size_t off = 0; off + sizeof(ElfW(Nhdr)) <= ph.p_memsz;) {
                        ElfW(Nhdr) n;
                        std::memcpy(&n, at + off, sizeof n);
                        const size_t name = off + sizeof n, desc = name + ((n.n_namesz + 3) & ~3u);
                        const size_t next = desc + ((n.n_descsz + 3) & ~3u);
                        // A note that claims to reach past its segment ends the walk before its
                        // name or descriptor is read.
                        if (next > ph.p_memsz) break;
                        if (n.n_type == NT_GNU_BUILD_ID && n.n_namesz == 4 && std::memcmp(at + name, "GNU", 4) == 0) {
                            auto& s = *static_cast<std::string*>(out);
                            for (size_t k = 0; k < n.n_descsz; ++k) {
                                char b[3];
                                std::snprintf(b, sizeof b, "%02x", at[desc + k]);
                                s += b;
                            }
                            return 1;
                        }
                        off = next;
                    }
                }
                return 1;  // the program comes first: its libraries say nothing about it
            },
            &hex);
        if (!hex.empty()) return "build " + hex;
        struct stat st;
        if (stat("/proc/self/exe", &st) == 0)
            return "program " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec);
        return std::string("unknown program");
    }();
    return id;
}

// A cache file mapped read-only; entries loaded from it point into it.
struct Mapping {
    void* at = MAP_FAILED;
    size_t size = 0;
    ~Mapping() {
        if (at != MAP_FAILED) munmap(at, size);
    }
};

using Key = std::pair<char, std::string>;

struct Content {
    std::map<Key, CacheBlob> entries;
    std::set<std::string> files;
    size_t bytes = 0;

    void clear() { *this = Content{}; }
    void dropKind(char kind) {
        for (auto it = entries.begin(); it != entries.end();)
            it = it->first.first == kind ? entries.erase(it) : std::next(it);
    }
    // Compares keys, not values; a changed value under an old key is reported through mustWrite
    // instead. The size test comes first because std::equal is given no end for the second range.
    bool sameKeys(const Content& o) const {
        return entries.size() == o.entries.size() &&
               std::equal(entries.begin(), entries.end(), o.entries.begin(),
                          [](const auto& a, const auto& b) { return a.first == b.first; });
    }
};

enum class Phase { Closed, Recording, Done };

struct State {
    std::mutex mutex;
    std::atomic<Phase> phase{Phase::Closed};
    std::string dir;
    std::map<char, std::string> fileStamps;  // as the loaded file has them
    std::map<char, std::string> stamps;      // as this process knows them
    // What the file gave and what this run has kept. The two stay apart, so an entry nobody keeps
    // again drops out when the file is next written.
    Content loaded, session;
    bool mustWrite = false;  // the file is stale whatever this session records
    int frames = 0;
    std::atomic<std::int64_t> deadlineNs{0};  // steady clock: nothing is recorded after it
    StartupCache::Stats stats;
};

State& state() {
    static State* s = new State;  // used until the very end (workers may still keep a picture)
    return *s;
}

std::string filePath(const std::string& dir) { return dir + "/" + StartupCache::kFileName; }

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads a whole file into `into`; false unless every byte is as written and every file it was
// made from is as it was.
bool parse(const std::shared_ptr<Mapping>& m, Content& into, std::map<char, std::string>& stamps) {
    const char* data = static_cast<const char*>(m->at);
    if (m->size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) return false;
    ByteReader r(std::string_view(data + sizeof kMagic, m->size - sizeof kMagic));
    if (r.str() != programBuild() || !r.ok) return false;
    // Filled aside and moved out at the end, so a refused file leaves the caller's entries and
    // stamps as they were.
    Content c;
    std::map<char, std::string> st;
    for (auto n = r.count(1 + 4); r.ok && n > 0; --n) {
        char kind = r.pod<char>();
        st[kind] = r.str();
    }
    for (auto n = r.count(4 + 16); r.ok && n > 0; --n) {
        std::string path = r.str();
        FileState recorded, now;
        recorded.size = r.pod<std::uint64_t>();
        recorded.mtimeNs = r.pod<std::int64_t>();
        // One source file missing or changed refuses the whole cache, because entries don't record
        // which files they came from.
        if (!r.ok || !fileState(path, now) || now != recorded) return false;
        c.files.insert(std::move(path));
    }
    for (auto n = r.count(1 + 4 + 8); r.ok && n > 0; --n) {
        char kind = r.pod<char>();
        std::string key = r.str();
        std::string_view value = r.bytes(r.pod<std::uint64_t>());
        if (!r.ok) break;
        // No bytes are copied: the blob points into the mapping and shares its ownership, so it
        // stays valid after the loaded entries are cleared.
        CacheBlob b{m, reinterpret_cast<const std::uint8_t*>(value.data()), value.size()};
        c.entries[{kind, std::move(key)}] = std::move(b);
    }
    if (!r.atEnd()) return false;
    into = std::move(c);
    stamps = std::move(st);
    return true;
}

std::shared_ptr<Mapping> mapFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    auto m = std::make_shared<Mapping>();
    struct stat st;
    // An empty or oversized file isn't mapped: the address keeps MAP_FAILED and the result is
    // null, as for a file that can't be opened.
    if (fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<size_t>(st.st_size) <= kMaxFileBytes) {
        m->size = static_cast<size_t>(st.st_size);
        m->at = mmap(nullptr, m->size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    return m->at == MAP_FAILED ? nullptr : m;
}

// The caller holds the mutex. The layout must match what parse() reads: magic, program build,
// stamps, source files, entries. Changing the order or a field's width here means changing it
// there as well.
void save(State& s) {
    const Content& c = s.session;
    ByteWriter w;
    w.out.append(kMagic, sizeof kMagic);
    w.str(programBuild());
    std::map<char, std::string> stamps;
    for (const auto& [key, blob] : c.entries) {
        // The stamp this process announced wins; the one from the file covers kinds not announced
        // in this run. A kind with neither is written without a stamp.
        if (auto it = s.stamps.find(key.first); it != s.stamps.end())
            stamps[key.first] = it->second;
        else if (auto f = s.fileStamps.find(key.first); f != s.fileStamps.end())
            stamps[key.first] = f->second;
    }
    w.pod(static_cast<std::uint32_t>(stamps.size()));
    for (const auto& [kind, stamp] : stamps) w.pod(kind), w.str(stamp);
    w.pod(static_cast<std::uint32_t>(c.files.size()));
    for (const std::string& path : c.files) {
        FileState f;
        if (!fileState(path, f)) return;  // gone already: nothing trustworthy to key on
        w.str(path), w.pod(f.size), w.pod(f.mtimeNs);
    }
    w.pod(static_cast<std::uint32_t>(c.entries.size()));
    for (const auto& [key, blob] : c.entries) {
        w.pod(key.first), w.str(key.second), w.pod(static_cast<std::uint64_t>(blob.size));
        w.out.append(reinterpret_cast<const char*>(blob.data), blob.size);
    }
    // Written aside and renamed over the old one: a crash mid-write leaves the old file or none.
    std::string path = filePath(s.dir), tmp = path + ".tmp" + std::to_string(getpid());
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(w.out.data(), 1, w.out.size(), f) == w.out.size();
    int err = errno;
    // Buffered bytes may fail to reach the file until fclose, so its result counts too.
    if (f && std::fclose(f) != 0 && ok) ok = false, err = errno;
    // Blobs still pointing into the old file stay valid: the rename replaces the name, while the
    // mapping keeps the old contents.
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        std::remove(tmp.c_str());
        Log::warning("Start-up cache not saved to " + path + ": " + std::strerror(err));
        return;
    }
    s.stats.saved = true;
    s.fileStamps = std::move(stamps);
}

// The recording is over: written when it differs from the file, then all of it is let go.
void finish(State& s) {
    if (s.phase != Phase::Recording) return;
    // An empty session writes nothing, even when the file is stale. With A and B loaded, keeping
    // both again writes nothing either, while keeping just A writes a file holding A alone.
    if (!s.session.entries.empty() && (s.mustWrite || !s.session.sameKeys(s.loaded))) save(s);
    s.loaded.clear();
    s.session.clear();
    s.phase = Phase::Done;
}

}  // namespace

CacheBlob CacheBlob::of(std::string bytes) {
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    CacheBlob b;
    // Taken after the string has reached its final place on the heap; a short string can hold its
    // characters inside the object, so a pointer taken before the move could dangle.
    b.data = reinterpret_cast<const std::uint8_t*>(owned->data());
    b.size = owned->size();
    b.owner = std::move(owned);
    return b;
}

void StartupCache::open(const std::string& dir) {
    // Ends a recording still running, saving it if needed. It takes the same mutex, so it has to
    // run before the lock below.
    close();
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.dir = dir;
    s.frames = 0;
    s.mustWrite = false;
    s.stats = {};
    s.fileStamps.clear();
    s.deadlineNs = nowNs() + static_cast<std::int64_t>(StartupCache::kRecordedSeconds * 1e9);
    s.phase = Phase::Recording;
    auto m = mapFile(filePath(dir));
    if (!m) return;
    if (!parse(m, s.loaded, s.fileStamps)) {
        s.loaded.clear();
        s.fileStamps.clear();
        s.mustWrite = true;
        return;
    }
    // Stamps announced before open() are checked here; kinds not announced yet stay loaded until
    // stamp() speaks for them.
    for (auto it = s.fileStamps.begin(); it != s.fileStamps.end();) {
        auto known = s.stamps.find(it->first);
        if (known != s.stamps.end() && known->second != it->second) {
            s.loaded.dropKind(it->first);
            s.mustWrite = true;
            it = s.fileStamps.erase(it);
        } else {
            ++it;
        }
    }
    s.stats.loaded = s.loaded.entries.size();
}

void StartupCache::close() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    finish(s);
    s.phase = Phase::Closed;
    // With no file stamps left, a stamp() after closing neither drops entries nor removes the
    // file.
    s.fileStamps.clear();
}

bool StartupCache::active() {
    const State& s = state();
    // A relaxed load is enough for this hint: find() and keep() check the phase again under the
    // mutex.
    return s.phase.load(std::memory_order_relaxed) == Phase::Recording && nowNs() < s.deadlineNs.load();
}

void StartupCache::frameRendered() {
    State& s = state();
    if (s.phase.load(std::memory_order_relaxed) != Phase::Recording) return;
    std::lock_guard lock(s.mutex);
    // The phase is tested again because another thread may have finished between the check above
    // and the lock. Passing the deadline by itself just makes active() false; the saving waits for
    // this call or close().
    if (s.phase == Phase::Recording && (++s.frames >= kRecordedFrames || nowNs() >= s.deadlineNs)) finish(s);
}

CacheBlob StartupCache::find(char kind, const std::string& key) {
    State& s = state();
    if (!active()) return {};
    std::lock_guard lock(s.mutex);
    if (s.phase != Phase::Recording) return {};
    auto it = s.loaded.entries.find({kind, key});
    if (it == s.loaded.entries.end()) {
        ++s.stats.misses;
        return {};
    }
    ++s.stats.hits;
    return it->second;
}

void StartupCache::keep(char kind, const std::string& key, CacheBlob value, const std::vector<std::string>& files) {
    State& s = state();
    if (!active() || !value) return;
    std::lock_guard lock(s.mutex);
    // Tested before adding, so one entry may carry the total past the limit: at 15 MB a 3 MB value
    // still goes in, and later ones are refused.
    if (s.phase != Phase::Recording || s.session.bytes > kMaxRecordedBytes) return;
    size_t size = value.size + key.size();
    // Made afresh under a key the file has (its entry was found spoilt, say): the file must be
    // rewritten, or the next start meets the same bad entry again.
    if (!s.mustWrite)
        if (auto had = s.loaded.entries.find({kind, key});
            had != s.loaded.entries.end() && had->second.data != value.data && had->second.view() != value.view())
            s.mustWrite = true;
    auto [it, added] = s.session.entries.insert_or_assign({kind, key}, std::move(value));
    if (added) s.session.bytes += size;
    // Source files gather for the cache as a whole; a change to one of them makes parse() refuse
    // everything next time.
    s.session.files.insert(files.begin(), files.end());
}

void StartupCache::stamp(char kind, const std::string& stamp) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.stamps[kind] = stamp;
    auto it = s.fileStamps.find(kind);
    if (it == s.fileStamps.end() || it->second == stamp) return;
    // Made under other versions: what it holds of this kind may differ from what these make.
    s.fileStamps.erase(it);
    if (s.phase == Phase::Recording) {
        s.loaded.dropKind(kind);
        // Entries kept so far may have been taken from the file, so they go as well.
        s.session.dropKind(kind);
        s.mustWrite = true;
    } else if (!s.dir.empty()) {
        // Recording is over and its entries have been let go, so the file can't be rewritten from
        // memory; it is removed and the next start begins without it.
        std::remove(filePath(s.dir).c_str());
    }
}

StartupCache::Stats StartupCache::stats() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.stats;
}

}  // namespace eng
