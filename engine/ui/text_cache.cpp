#include "engine/ui/text_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "engine/core/log.h"

namespace eng::ui {
namespace {

constexpr char kMagic[8] = {'W', 'S', 'T', 'E', 'X', 'T', 'C', '1'};
constexpr size_t kMaxFileBytes = size_t{16} << 20;
constexpr size_t kMaxRecordedBytes = size_t{4} << 20;  // a first screen needs a few hundred KB

struct FontFile {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FontFile&) const = default;
};

// The file a font name resolves to now; empty path when there is none.
FontFile currentFile(const std::string& name, bool bold) {
    FontFile f;
    f.path = Fonts::resolve(name, bold ? kBold : 0);
    struct stat st;
    if (f.path.empty() || stat(f.path.c_str(), &st) != 0) return {};
    f.size = static_cast<std::uint64_t>(st.st_size);
    f.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return f;
}

using FontName = std::pair<std::string, bool>;  // name, bold

struct Content {
    std::map<std::string, std::shared_ptr<const TextBlock>> layouts;
    std::map<std::string, std::shared_ptr<const TextMask>> masks;
    std::set<FontName> fonts;
    size_t bytes = 0;
    void clear() { *this = Content{}; }
    bool sameKeys(const Content& o) const {
        auto keysEqual = [](const auto& a, const auto& b) {
            return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                      [](const auto& x, const auto& y) { return x.first == y.first; });
        };
        return keysEqual(layouts, o.layouts) && keysEqual(masks, o.masks);
    }
};

struct State {
    enum class Phase { Closed, Recording, Done } phase = Phase::Closed;
    std::string dir;
    std::string fileStamp;     // library versions the loaded file was made with
    std::string libraryStamp;  // versions of the library this process loaded; empty until then
    Content loaded, session;
    bool mustWrite = false;  // the file is stale whatever this session records
    int frames = 0;
    TextCache::Stats stats;
};

State& state() {
    static State s;
    return s;
}

std::string filePath(const std::string& dir) { return dir + "/" + TextCache::kFileName; }

// --- encoding: host byte order, for this machine's own use ---

struct Writer {
    std::string out;
    template <class T>
    void pod(T v) {
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void str(const std::string& s) {
        pod(static_cast<std::uint32_t>(s.size()));
        out += s;
    }
    void color(const Color& c) {
        pod(c.r), pod(c.g), pod(c.b), pod(c.a);
    }
};

struct Reader {
    const char* p;
    const char* end;
    bool ok = true;
    template <class T>
    T pod() {
        T v{};
        if (static_cast<size_t>(end - p) < sizeof v) {
            ok = false;
            return v;
        }
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    std::string str() {
        auto n = pod<std::uint32_t>();
        if (!ok || static_cast<size_t>(end - p) < n) {
            ok = false;
            return {};
        }
        std::string s(p, n);
        p += n;
        return s;
    }
    Color color() {
        Color c;
        c.r = pod<float>(), c.g = pod<float>(), c.b = pod<float>(), c.a = pod<float>();
        return c;
    }
    // A count of records each at least `minBytes` long, so a damaged count cannot ask for more
    // than the file holds.
    std::uint32_t count(size_t minBytes) {
        auto n = pod<std::uint32_t>();
        if (ok && n > static_cast<size_t>(end - p) / minBytes) ok = false;
        return ok ? n : 0;
    }
};

void writeBlock(Writer& w, const TextBlock& b) {
    w.pod(b.width), w.pod(b.height), w.pod(static_cast<std::int32_t>(b.px)), w.pod(static_cast<std::uint8_t>(b.fits));
    w.pod(static_cast<std::uint32_t>(b.pieces.size()));
    for (const TextPiece& p : b.pieces) {
        w.str(p.text), w.str(p.font);
        w.pod(static_cast<std::int32_t>(p.px)), w.pod(static_cast<std::int32_t>(p.style));
        w.pod(static_cast<std::uint8_t>(p.hasColor)), w.color(p.color);
        w.pod(p.x), w.pod(p.y), w.pod(p.w), w.pod(p.h);
    }
}

TextBlock readBlock(Reader& r) {
    TextBlock b;
    b.width = r.pod<float>(), b.height = r.pod<float>(), b.px = r.pod<std::int32_t>();
    b.fits = r.pod<std::uint8_t>() != 0;
    auto n = r.count(8 + 8 + 4 + 4 + 1 + 16 + 16);
    for (std::uint32_t i = 0; r.ok && i < n; ++i) {
        TextPiece p;
        p.text = r.str(), p.font = r.str();
        p.px = r.pod<std::int32_t>(), p.style = r.pod<std::int32_t>();
        p.hasColor = r.pod<std::uint8_t>() != 0, p.color = r.color();
        p.x = r.pod<float>(), p.y = r.pod<float>(), p.w = r.pod<float>(), p.h = r.pod<float>();
        b.pieces.push_back(std::move(p));
    }
    return b;
}

size_t blockBytes(const TextBlock& b) {
    size_t n = sizeof b;
    for (const TextPiece& p : b.pieces) n += sizeof p + p.text.size() + p.font.size();
    return n;
}

// Parses a whole file; false (and `into` left empty) unless every byte of it is as written.
bool parse(const std::string& bytes, Content& into, std::string& stamp) {
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
    Reader r{bytes.data() + sizeof kMagic, bytes.data() + bytes.size()};
    Content c;
    stamp = r.str();
    for (auto n = r.count(4 + 1 + 4 + 16); r.ok && n > 0; --n) {
        std::string name = r.str();
        bool bold = r.pod<std::uint8_t>() != 0;
        FontFile recorded;
        recorded.path = r.str();
        recorded.size = r.pod<std::uint64_t>();
        recorded.mtimeNs = r.pod<std::int64_t>();
        if (!r.ok || currentFile(name, bold) != recorded) return false;  // the font changed or moved
        c.fonts.insert({name, bold});
    }
    for (auto n = r.count(4 + 21); r.ok && n > 0; --n) {
        std::string key = r.str();
        TextBlock b = readBlock(r);
        if (r.ok) c.layouts[std::move(key)] = std::make_shared<const TextBlock>(std::move(b));
    }
    for (auto n = r.count(4 + 8); r.ok && n > 0; --n) {
        std::string key = r.str();
        auto m = std::make_shared<TextMask>();
        m->w = r.pod<std::int32_t>(), m->h = r.pod<std::int32_t>();
        if (!r.ok || m->w <= 0 || m->h <= 0 || m->w > 16384 || m->h > 16384) return false;
        size_t area = static_cast<size_t>(m->w) * static_cast<size_t>(m->h);
        if (static_cast<size_t>(r.end - r.p) < area) return false;
        m->alpha.assign(r.p, r.p + area);
        r.p += area;
        c.masks[std::move(key)] = std::move(m);
    }
    if (!r.ok || r.p != r.end) return false;
    into = std::move(c);
    return true;
}

bool readFile(const std::string& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    struct stat st;
    bool ok = fstat(fileno(f), &st) == 0 && st.st_size > 0 && static_cast<size_t>(st.st_size) <= kMaxFileBytes;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}

void save(State& s) {
    const Content& c = s.session;
    std::string stamp = s.libraryStamp.empty() ? s.fileStamp : s.libraryStamp;
    Writer w;
    w.out.append(kMagic, sizeof kMagic);
    w.str(stamp);
    w.pod(static_cast<std::uint32_t>(c.fonts.size()));
    for (const auto& [name, bold] : c.fonts) {
        FontFile f = currentFile(name, bold);
        if (f.path.empty()) return;  // nothing trustworthy to key it on
        w.str(name), w.pod(static_cast<std::uint8_t>(bold)), w.str(f.path), w.pod(f.size), w.pod(f.mtimeNs);
    }
    w.pod(static_cast<std::uint32_t>(c.layouts.size()));
    for (const auto& [key, block] : c.layouts) w.str(key), writeBlock(w, *block);
    w.pod(static_cast<std::uint32_t>(c.masks.size()));
    for (const auto& [key, m] : c.masks) {
        w.str(key), w.pod(static_cast<std::int32_t>(m->w)), w.pod(static_cast<std::int32_t>(m->h));
        w.out.append(reinterpret_cast<const char*>(m->alpha.data()), m->alpha.size());
    }
    // Written aside and renamed over the old one: a crash mid-write leaves the old file or none.
    std::string path = filePath(s.dir), tmp = path + ".tmp" + std::to_string(getpid());
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(w.out.data(), 1, w.out.size(), f) == w.out.size();
    int err = errno;
    if (f && std::fclose(f) != 0 && ok) ok = false, err = errno;
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        std::remove(tmp.c_str());
        Log::warning("Start-up text cache not saved to " + path + ": " + std::strerror(err));
        return;
    }
    s.stats.saved = true;
    s.fileStamp = stamp;
}

// The recording is over: written when it differs from the file, then all of it is let go.
void finish(State& s) {
    if (s.phase != State::Phase::Recording) return;
    bool empty = s.session.layouts.empty() && s.session.masks.empty();
    if (!empty && (s.mustWrite || !s.session.sameKeys(s.loaded))) save(s);
    s.loaded.clear();
    s.session.clear();
    s.phase = State::Phase::Done;
}

void remember(State& s, const FontName& font) { s.session.fonts.insert(font); }

}  // namespace

void TextCache::open(const std::string& dir) {
    State& s = state();
    close();
    s.dir = dir;
    s.phase = State::Phase::Recording;
    s.frames = 0;
    s.mustWrite = false;
    s.stats = {};
    std::string bytes, stamp;
    if (!readFile(filePath(dir), bytes)) return;
    if (!parse(bytes, s.loaded, stamp) || (!s.libraryStamp.empty() && stamp != s.libraryStamp)) {
        s.loaded.clear();
        s.mustWrite = true;
        return;
    }
    s.fileStamp = std::move(stamp);
    s.stats.layouts = s.loaded.layouts.size();
    s.stats.masks = s.loaded.masks.size();
}

void TextCache::close() {
    State& s = state();
    finish(s);
    s.phase = State::Phase::Closed;
    s.fileStamp.clear();
}

bool TextCache::active() { return state().phase == State::Phase::Recording; }

void TextCache::frameRendered() {
    State& s = state();
    if (s.phase == State::Phase::Recording && ++s.frames >= kRecordedFrames) finish(s);
}

std::string TextCache::layoutKey(const std::vector<TextRun>& runs, const TextLayoutParams& p) {
    Writer w;
    w.str(p.font);
    w.pod(p.px), w.pod(p.unitScale), w.pod(p.maxWidth), w.pod(static_cast<std::uint8_t>(p.wrap));
    w.pod(p.lineSpacing), w.pod(static_cast<std::int32_t>(p.style)), w.pod(static_cast<std::int32_t>(p.align));
    for (const TextRun& r : runs) {
        w.str(r.text), w.pod(static_cast<std::int32_t>(r.style)), w.pod(r.size);
        w.pod(static_cast<std::uint8_t>(r.hasColor)), w.color(r.color);
    }
    return std::move(w.out);
}

std::shared_ptr<const TextBlock> TextCache::findLayout(const std::string& key) {
    State& s = state();
    if (s.phase != State::Phase::Recording) return nullptr;
    auto it = s.loaded.layouts.find(key);
    if (it == s.loaded.layouts.end()) {
        ++s.stats.misses;
        return nullptr;
    }
    ++s.stats.hits;
    if (s.session.layouts.emplace(key, it->second).second) {
        s.session.bytes += blockBytes(*it->second);
        for (const TextPiece& p : it->second->pieces) remember(s, {p.font, (p.style & kBold) != 0});
    }
    return it->second;
}

void TextCache::keepLayout(const std::string& key, const TextBlock& block, const TextLayoutParams& p,
                           const std::vector<TextRun>& runs) {
    State& s = state();
    if (s.phase != State::Phase::Recording || s.session.bytes > kMaxRecordedBytes) return;
    auto copy = std::make_shared<TextBlock>(block);
    for (TextPiece& piece : copy->pieces) piece.texture = piece.outline = nullptr;
    s.session.bytes += blockBytes(*copy) + key.size();
    s.session.layouts[key] = std::move(copy);
    remember(s, {p.font, (p.style & kBold) != 0});
    for (const TextRun& r : runs) remember(s, {p.font, ((r.style | p.style) & kBold) != 0});
}

std::string TextCache::maskKey(const std::string& text, const std::string& font, int px, int style) {
    Writer w;
    w.str(font), w.pod(static_cast<std::int32_t>(px)), w.pod(static_cast<std::int32_t>(style));
    w.out += text;
    return std::move(w.out);
}

std::shared_ptr<const TextMask> TextCache::findMask(const std::string& key) {
    State& s = state();
    if (s.phase != State::Phase::Recording) return nullptr;
    auto it = s.loaded.masks.find(key);
    if (it == s.loaded.masks.end()) {
        ++s.stats.misses;
        return nullptr;
    }
    ++s.stats.hits;
    if (s.session.masks.emplace(key, it->second).second) {
        s.session.bytes += it->second->alpha.size() + key.size();
        Reader r{key.data(), key.data() + key.size()};  // the font and style lead the key
        std::string font = r.str();
        r.pod<std::int32_t>();
        auto style = r.pod<std::int32_t>();
        if (r.ok) remember(s, {font, (style & kBold) != 0});
    }
    return it->second;
}

void TextCache::keepMask(const std::string& key, const SDL_Surface* surface, const std::string& font, int style) {
    State& s = state();
    if (s.phase != State::Phase::Recording || s.session.bytes > kMaxRecordedBytes || !surface ||
        surface->format->format != SDL_PIXELFORMAT_ARGB8888 || surface->w <= 0 || surface->h <= 0)
        return;
    auto m = std::make_shared<TextMask>();
    m->w = surface->w, m->h = surface->h;
    m->alpha.resize(static_cast<size_t>(m->w) * static_cast<size_t>(m->h));
    const auto* first = static_cast<const std::uint32_t*>(surface->pixels);
    std::uint32_t rgb = *first & 0xFFFFFFu;
    for (int y = 0; y < m->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) +
                                                                 static_cast<size_t>(y) * surface->pitch);
        for (int x = 0; x < m->w; ++x) {
            if ((row[x] & 0xFFFFFFu) != rgb) return;  // not one colour: paint() could not give it back
            m->alpha[static_cast<size_t>(y) * m->w + x] = static_cast<std::uint8_t>(row[x] >> 24);
        }
    }
    s.session.bytes += m->alpha.size() + key.size();
    s.session.masks[key] = std::move(m);
    remember(s, {font, (style & kBold) != 0});
}

SDL_Surface* TextCache::paint(const TextMask& mask, SDL_Color c) {
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, mask.w, mask.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    std::uint32_t rgb = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    for (int y = 0; y < mask.h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(out->pixels) +
                                                     static_cast<size_t>(y) * out->pitch);
        const std::uint8_t* a = mask.alpha.data() + static_cast<size_t>(y) * mask.w;
        for (int x = 0; x < mask.w; ++x) row[x] = (std::uint32_t{a[x]} << 24) | rgb;
    }
    return out;
}

void TextCache::libraryLoaded(const std::string& stamp) {
    State& s = state();
    s.libraryStamp = stamp;
    if (s.fileStamp.empty() || s.fileStamp == stamp) return;
    // Made with other versions: what it holds may differ by a pixel from what these draw.
    s.fileStamp.clear();
    if (s.phase == State::Phase::Recording) {
        s.loaded.clear();
        s.session.clear();
        s.mustWrite = true;
    } else if (!s.dir.empty()) {
        std::remove(filePath(s.dir).c_str());
    }
}

TextCache::Stats TextCache::stats() { return state().stats; }

}  // namespace eng::ui
