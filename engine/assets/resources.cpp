#include "engine/assets/resources.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/assets/image_codec.h"
#include "engine/assets/startup_cache.h"
#include "engine/core/files.h"

namespace fs = std::filesystem;

namespace eng {
namespace {

struct Entry {
    std::shared_ptr<void> strong;  // dropped by unloadUnused()
    std::weak_ptr<void> weak;
};

struct State {
    std::mutex mutex;
    std::string root = WS_SOURCE_DIR "/content";
    std::map<std::pair<std::type_index, std::string>, Entry> cache;
    std::map<std::string, std::unique_ptr<Object>> templates;
};

State& state() {
    static State s;
    return s;
}

bool safeRelative(const std::string& path) {
    if (path.empty()) return false;
    fs::path p(path);
    if (p.is_absolute() || p.has_root_name()) return false;
    for (auto& part : p)
        if (part == "..") return false;
    return true;
}

// The file for `path`, or empty after one warning that says why.
std::string locate(const char* kind, const std::string& path, const std::vector<std::string>& extensions) {
    if (!safeRelative(path)) {
        Log::warning(std::string("Resources: refused ") + kind + " path '" + path +
                     "' (paths stay inside the content folder)");
        return {};
    }
    std::string file = Resources::find(path, extensions);
    if (file.empty())
        Log::warning(std::string("Resources: ") + kind + " '" + path + "' not found in " + Resources::root());
    return file;
}

void unreadable(const char* kind, const std::string& path) {
    Log::warning(std::string("Resources: ") + kind + " '" + path + "' could not be read");
}

}  // namespace

void Resources::setRoot(const std::string& dir) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.root = dir;
    while (s.root.size() > 1 && s.root.back() == '/') s.root.pop_back();
    s.cache.clear();
}

const std::string& Resources::root() { return state().root; }

std::string Resources::find(const std::string& path, const std::vector<std::string>& extensions) {
    if (!safeRelative(path)) return {};
    std::string base = root() + "/" + path;
    std::error_code ec;
    if (fs::is_regular_file(base, ec)) return base;
    for (auto& ext : extensions)
        if (fs::is_regular_file(base + ext, ec)) return base + ext;
    return {};
}

std::shared_ptr<void> Resources::cached(std::type_index kind, const std::string& path) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.cache.find({kind, path});
    if (it == s.cache.end()) return nullptr;
    auto alive = it->second.weak.lock();
    if (!alive) {
        s.cache.erase(it);
        return nullptr;
    }
    it->second.strong = alive;  // loaded again: stays until the next unloadUnused()
    return alive;
}

void Resources::remember(std::type_index kind, const std::string& path, std::shared_ptr<void> asset) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto& e = s.cache[{kind, path}];
    e.weak = asset;
    e.strong = std::move(asset);
}

void Resources::unloadUnused() {
    auto& s = state();
    std::vector<std::shared_ptr<void>> dropped;  // freed outside the lock: a clip's release may call back
    std::unique_lock lock(s.mutex);
    for (auto& [key, e] : s.cache) {
        // Held elsewhere: stays loaded (and keeps being handed out) until a later unload finds it unused.
        if (e.strong.use_count() > 1) continue;
        dropped.push_back(std::move(e.strong));
        e.strong.reset();
    }
    lock.unlock();
    dropped.clear();
    lock.lock();
    for (auto it = s.cache.begin(); it != s.cache.end();)
        it = it->second.weak.expired() ? s.cache.erase(it) : std::next(it);
}

size_t Resources::cachedCount() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    size_t n = 0;
    for (auto& [key, e] : s.cache)
        if (!e.weak.expired()) ++n;
    return n;
}

// --- data ---

std::shared_ptr<const nlohmann::json> Resources::readJson(const std::string& path) {
    std::string file = locate("JSON", path, {".json"});
    std::string text;
    if (file.empty()) return nullptr;
    if (!readWholeFile(file, text)) {
        unreadable("JSON", path);
        return nullptr;
    }
    try {
        return std::make_shared<const nlohmann::json>(nlohmann::json::parse(text));
    } catch (const nlohmann::json::parse_error& e) {
        Log::warning("Resources: JSON '" + path + "' is malformed: " + e.what());
        return nullptr;
    }
}

std::shared_ptr<const nlohmann::json> Resources::loadJson(const std::string& path) {
    std::type_index kind(typeid(const nlohmann::json));
    if (auto hit = cached(kind, path)) return std::static_pointer_cast<const nlohmann::json>(hit);
    auto json = readJson(path);
    if (json) remember(kind, path, std::const_pointer_cast<nlohmann::json>(json));
    return json;
}

std::shared_ptr<const pugi::xml_document> Resources::loadXml(const std::string& path) {
    std::type_index kind(typeid(const pugi::xml_document));
    if (auto hit = cached(kind, path)) return std::static_pointer_cast<const pugi::xml_document>(hit);
    std::string file = locate("XML", path, {".xml"});
    std::string text;
    if (file.empty()) return nullptr;
    if (!readWholeFile(file, text)) {
        unreadable("XML", path);
        return nullptr;
    }
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result r = doc->load_buffer(text.data(), text.size());
    if (!r) {
        Log::warning("Resources: XML '" + path + "' is not well-formed: " + r.description() + " at offset " +
                     std::to_string(r.offset));
        return nullptr;
    }
    remember(kind, path, doc);
    return doc;
}

std::optional<std::string> Resources::loadText(const std::string& path) {
    std::string file = locate("text", path, {".txt", ".bytes"});
    std::string text;
    if (file.empty()) return std::nullopt;
    if (!readWholeFile(file, text)) {
        unreadable("text", path);
        return std::nullopt;
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> Resources::loadBytes(const std::string& path) {
    std::string file = locate("file", path, {".bytes", ".bin"});
    std::string data;
    if (file.empty()) return std::nullopt;
    if (!readWholeFile(file, data)) {
        unreadable("file", path);
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

// --- media ---

namespace {

constexpr char kPictureEntry = 'P';

// An RGBA32 surface's rows from (or into) tightly packed bytes, as the start-up cache keeps them.
void unpackRows(const std::uint8_t* packed, SDL_Surface* s) {
    const size_t row = static_cast<size_t>(s->w) * 4;
    for (int y = 0; y < s->h; ++y)
        std::memcpy(static_cast<std::uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch, packed + y * row, row);
}
std::string packRows(const SDL_Surface* s) {
    const size_t row = static_cast<size_t>(s->w) * 4;
    std::string out;
    out.reserve(row * static_cast<size_t>(s->h));
    for (int y = 0; y < s->h; ++y)
        out.append(static_cast<const char*>(s->pixels) + static_cast<size_t>(y) * s->pitch, row);
    return out;
}

}  // namespace

std::shared_ptr<Texture> Resources::loadTexture(const std::string& path) {
    std::type_index kind(typeid(Texture));
    if (auto hit = cached(kind, path)) return std::static_pointer_cast<Texture>(hit);
    std::string file = locate("picture", path, {".png", ".jpg", ".jpeg"});
    if (file.empty()) return nullptr;
    std::shared_ptr<Texture> t;
    int w = 0, h = 0;
    if (image::pngSize(file, w, h)) {
        if (std::string tooLarge = image::sizeProblem(w, h); !tooLarge.empty()) {
            Log::warning("Resources: picture '" + path + "' (" + file + ") not loaded: " + tooLarge);
            return nullptr;
        }
        // Decoded when first drawn (started on a worker as the frame that draws it begins): a
        // screen loads its pictures when it is built, most screens are not up at start-up, and
        // a 256 x 256 picture takes a millisecond or two to decode. A file that has gone bad by
        // then leaves the picture transparent, with a warning.
        // The first screen's pictures come decoded from the start-up cache when it has them.
        // Named by its content path, which is what sprites and screenshots report.
        CacheBlob decoded = StartupCache::find(kPictureEntry, file);
        if (decoded && decoded.size != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) decoded = {};
        t = Texture::deferred(
            w, h,
            [file, path, decoded](SDL_Surface* s) {
                if (decoded) {
                    unpackRows(decoded.data, s);
                    StartupCache::keep(kPictureEntry, file, decoded, {file});
                    return;
                }
                std::string error;
                if (!image::loadPngInto(file, s, &error)) {
                    Log::warning("Resources: picture '" + path + "' could not be decoded: " + error);
                    return;
                }
                if (StartupCache::active()) StartupCache::keep(kPictureEntry, file, CacheBlob::of(packRows(s)), {file});
            },
            path, /*ahead=*/!decoded);  // a copy is quicker here than a hand-over to a worker
        if (decoded)
            t->setPackedPixels([file, decoded] {
                StartupCache::keep(kPictureEntry, file, decoded, {file});  // shown again: kept again
                return decoded.data;
            });
    } else {
        // Not a PNG: decoded now, failing now.
        std::string error;
        t = Texture::fromSurface(image::load(file, &error), path);
        if (!t) {
            Log::warning("Resources: picture '" + path + "' could not be decoded: " + error);
            return nullptr;
        }
    }
    t->setSourceFile(file);
    remember(kind, path, t);
    return t;
}

std::shared_ptr<Sprite> Resources::loadSprite(const std::string& path) {
    std::type_index kind(typeid(Sprite));
    if (auto hit = cached(kind, path)) return std::static_pointer_cast<Sprite>(hit);
    auto t = loadTexture(path);
    if (!t) return nullptr;
    auto s = Sprite::whole(std::move(t));
    remember(kind, path, s);
    return s;
}

namespace {

// What the start of a file says about it as a WAV file SDL reads: whether it is one (RIFF or
// RF64, then WAVE) and, for plain integer or float samples, how long it plays. The length lets a
// clip answer "how long" without decoding; anything unusual (compressed samples, a data chunk
// longer than the file, RF64 sizes) leaves it unknown and the decode answers instead.
struct WavHead {
    bool wav = false;
    std::optional<double> seconds;
};

WavHead readWavHead(const std::string& file) {
    WavHead out;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return out;
    auto le = [](const unsigned char* p, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    };
    unsigned char head[12];
    if (std::fread(head, 1, sizeof head, f) == sizeof head &&
        (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0) &&
        std::memcmp(head + 8, "WAVE", 4) == 0) {
        out.wav = true;
        std::error_code ec;
        const auto fileSize = static_cast<std::uint64_t>(fs::file_size(file, ec));
        std::uint32_t tag = 0, channels = 0, rate = 0, blockAlign = 0, bits = 0;
        bool haveFormat = false;
        std::uint64_t at = 12;
        unsigned char chunk[8];
        // A handful of chunks before the samples is normal (LIST, fact, cue); more is not worth reading.
        for (int i = 0; i < 16 && !ec && std::memcmp(head, "RIFF", 4) == 0 && std::fread(chunk, 1, 8, f) == 8; ++i) {
            const std::uint64_t size = le(chunk + 4, 4);
            at += 8;
            if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
                unsigned char fmt[16];
                if (std::fread(fmt, 1, 16, f) != 16) break;
                tag = le(fmt, 2);
                channels = le(fmt + 2, 2);
                rate = le(fmt + 4, 4);
                blockAlign = le(fmt + 12, 2);
                bits = le(fmt + 14, 2);
                haveFormat = true;
                if (std::fseek(f, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR) != 0) break;
            } else if (std::memcmp(chunk, "data", 4) == 0) {
                const bool plain = (tag == 1 && (bits == 8 || bits == 16 || bits == 32)) || (tag == 3 && bits == 32);
                if (haveFormat && plain && channels > 0 && rate > 0 && blockAlign == channels * bits / 8 &&
                    at + size <= fileSize)
                    out.seconds = static_cast<double>(size / blockAlign) / rate;
                break;
            } else if (std::fseek(f, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
                break;
            }
            at += size + (size & 1);
        }
    }
    std::fclose(f);
    return out;
}

}  // namespace

std::shared_ptr<AudioClip> Resources::loadAudioClip(const std::string& path) {
    std::type_index kind(typeid(AudioClip));
    if (auto hit = cached(kind, path)) return std::static_pointer_cast<AudioClip>(hit);
    std::string file = locate("sound", path, {".wav", ".ogg"});
    if (file.empty()) return nullptr;
    if (fs::path(file).extension() == ".ogg") {
        Log::warning("Resources: sound '" + path + "' is Ogg Vorbis, which is not supported; use WAV");
        return nullptr;
    }
    std::string name = fs::path(path).filename().string();
    // Reads and decodes the file; false after a warning that says why.
    auto decodeFile = [file, path](SDL_AudioSpec& pcmSpec, std::vector<Uint8>& pcm) {
        std::string data, why;
        if (!readWholeFile(file, data)) {
            unreadable("sound", path);
            return false;
        }
        if (AudioClip::decodeWav(data.data(), data.size(), pcmSpec, pcm, &why)) return true;
        Log::warning("Resources: sound '" + path + "' could not be decoded: " + why);
        return false;
    };
    std::shared_ptr<AudioClip> clip;
    if (WavHead head = readWavHead(file); head.wav) {
        // Decoded when first played: a scene loads every sound it may play, and the music alone is
        // most of a megabyte of samples to copy. Its length comes from the header when it can.
        clip = AudioClip::deferred(name, decodeFile, head.seconds);
    } else {
        // Not a WAV file: fails now, saying why.
        SDL_AudioSpec pcmSpec{};
        std::vector<Uint8> pcm;
        if (!decodeFile(pcmSpec, pcm)) return nullptr;
        clip = AudioClip::fromPcm(name, pcmSpec, std::move(pcm));
    }
    remember(kind, path, clip);
    return clip;
}

std::string Resources::fontPath(const std::string& name) { return locate("font", "Fonts/" + name, {".ttf", ".otf"}); }

// --- templates ---

void Resources::registerTemplate(const std::string& path, std::unique_ptr<Object> tmpl) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.templates[path] = std::move(tmpl);
}

const Object* Resources::findTemplate(const std::string& path) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.templates.find(path);
    return it != s.templates.end() && it->second ? it->second.get() : nullptr;
}

namespace {
std::function<bool(const std::string&)>& templateFactory() {
    static std::function<bool(const std::string&)> f;
    return f;
}
}  // namespace

void Resources::setTemplateFactory(std::function<bool(const std::string& path)> factory) {
    templateFactory() = std::move(factory);
}

const Object* Resources::loadTemplate(const std::string& path) {
    if (const Object* t = findTemplate(path)) return t;
    if (auto& factory = templateFactory(); factory && factory(path))
        if (const Object* t = findTemplate(path)) return t;
    Log::warning("Resources: template '" + path + "' not found");
    return nullptr;
}

void Resources::clearTemplates() {
    auto& s = state();
    std::map<std::string, std::unique_ptr<Object>> gone;
    {
        std::lock_guard lock(s.mutex);
        gone.swap(s.templates);
    }
}

}  // namespace eng
