/*
 * Walks a content folder, picks a size limit for each file by its extension, and looks inside
 * those that pass. WAV files go through a chunk-by-chunk header check, while JSON and XML files
 * are parsed and walked recursively for overlong strings. Findings are gathered in one list of
 * problems, with paths relative to the folder. Files that fail to parse are passed over here. The
 * helpers return a reason on failure and nothing on success, so a true result means trouble.
 */
#include "tools/validate/file_limits.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <system_error>

namespace ws::content_check {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Reads n bytes, at most 4, as a little-endian number by starting from the last one: bytes 44 AC
// (hex) give 0xAC44, or 44100. The caller must make sure that at + n lies within b.
std::uint32_t le(const std::string& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Rounds up, so a file one byte over a 1 MiB limit shows as 1025 KB against 1024 KB, not as two
// equal numbers.
std::string kib(std::uintmax_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

std::optional<std::string> readAll(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return "cannot be read";
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return std::nullopt;
}

// A short look at a text too long to quote whole.
std::string head(const std::string& s) {
    std::string h = s.substr(0, 24);
    // Line breaks and other control characters become spaces, which keeps the message on one line.
    for (char& c : h)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "\"" + h + "...\"";
}

}  // namespace

std::optional<std::string> wavProblem(const std::string& b) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return "is not a WAV file (no RIFF/WAVE header)";
    // The RIFF size leaves out its own 8-byte header. Widening to 64 bits before adding 8 keeps a
    // size near 2^32 from wrapping to a small number.
    std::uint64_t riffEnd = static_cast<std::uint64_t>(le(b, 4, 4)) + 8;
    if (riffEnd > b.size())
        return "is cut short: its header promises " + std::to_string(riffEnd) + " bytes, the file has " +
               std::to_string(b.size());
    bool haveFmt = false;
    std::uint32_t blockAlign = 0;
    std::size_t at = 12;
    // riffEnd is at most b.size() here, so an 8-byte chunk header that fits below it can be read.
    // Bytes after riffEnd are ignored.
    while (at + 8 <= riffEnd) {
        std::string id = b.substr(at, 4);
        std::uint64_t size = le(b, at + 4, 4);
        std::size_t body = at + 8;
        if (body + size > riffEnd) return "chunk \"" + id + "\" runs past the end of the file";
        if (id == "fmt ") {
            // The fields read below end at body + 16, so a shorter chunk would send le() past its
            // end.
            if (size < 16) return "has a \"fmt \" chunk too short to describe the sound";
            std::uint32_t format = le(b, body, 2), channels = le(b, body + 2, 2), rate = le(b, body + 4, 4),
                          byteRate = le(b, body + 8, 4), bits = le(b, body + 14, 2);
            blockAlign = le(b, body + 12, 2);
            // PCM, IEEE float, or the extensible header that wraps them.
            if (format != 1 && format != 3 && format != 0xFFFE)
                return "is not PCM (format " + std::to_string(format) + "); the game plays PCM WAV files";
            if (channels < 1 || channels > 8) return "has " + std::to_string(channels) + " channels (1 to 8 expected)";
            if (rate < 8000 || rate > 192000)
                return "has a sample rate of " + std::to_string(rate) + " Hz (8000 to 192000 expected)";
            if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return "has " + std::to_string(bits) + " bits per sample (8, 16, 24 or 32 expected)";
            // For 16-bit stereo at 44100 Hz the block is 2 * 16 / 8 = 4 bytes and the rate 176400
            // bytes/s. The range checks above keep these products small and blockAlign above zero.
            if (blockAlign != channels * bits / 8 || byteRate != rate * blockAlign)
                return "has a \"fmt \" chunk whose sizes do not agree (block " + std::to_string(blockAlign) +
                       ", bytes/s " + std::to_string(byteRate) + ")";
            haveFmt = true;
        } else if (id == "data") {
            // The frame check below divides by blockAlign, which is still 0 until a "fmt " chunk
            // has been accepted.
            if (!haveFmt) return "has its \"data\" chunk before the \"fmt \" chunk";
            if (size == 0) return "holds no sound (empty \"data\" chunk)";
            if (size % blockAlign != 0) return "has a \"data\" chunk that does not hold whole sample frames";
            // The first "data" chunk settles the result; chunks after it are not examined.
            return std::nullopt;
        }
        // A 5-byte chunk with its body at 20 is followed by a pad byte, so the next header starts
        // at 26.
        at = body + static_cast<std::size_t>(size) + (size & 1);  // chunks are padded to even sizes
    }
    return haveFmt ? "has no \"data\" chunk" : "has no \"fmt \" chunk";
}

std::vector<Problem> checkFiles(const fs::path& dir, const FileLimits& limits) {
    std::vector<Problem> out;
    std::error_code ec;
    // A path that is missing or not a directory yields an empty list, not a problem.
    if (!fs::is_directory(dir, ec)) return out;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    // Directory iteration has no specified order; sorting keeps the report the same from run to
    // run.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::string rel = p.lexically_relative(dir).generic_string();
        std::string ext = lower(p.extension().string());
        std::uintmax_t size = fs::file_size(p, ec);
        if (ec) continue;
        // Zero stands for an extension without a limit, so setting a limit to 0 in FileLimits
        // skips that kind of file altogether.
        std::uintmax_t limit = ext == ".json"                     ? limits.jsonBytes
                               : ext == ".xml"                    ? limits.xmlBytes
                               : ext == ".png"                    ? limits.pngBytes
                               : ext == ".wav"                    ? limits.wavBytes
                               : (ext == ".ttf" || ext == ".otf") ? limits.fontBytes
                                                                  : 0;
        if (limit == 0) continue;  // not content the game reads (notes, licences)
        // A file of exactly the limit still passes.
        if (size > limit) {
            out.push_back(
                {rel, "",
                 "is " + kib(size) + ", more than the " + kib(limit) + " a " + ext.substr(1) + " file may be"});
            continue;  // not read any further
        }
        if (ext == ".wav") {
            std::string bytes;
            if (auto why = readAll(p, bytes))
                out.push_back({rel, "", *why});
            else if (auto bad = wavProblem(bytes))
                out.push_back({rel, "", *bad});
        } else if (ext == ".json") {
            std::string text;
            if (readAll(p, text)) continue;
            // The false argument turns exceptions off, so bad JSON comes back as a discarded
            // value.
            json doc = json::parse(text, nullptr, false);
            if (doc.is_discarded()) continue;  // reported as invalid JSON by the file's own check
            // A std::function gives the lambda a name it can call itself by. The second argument
            // is the path so far: in {"a":["x"]} the text is at "/a/0".
            std::function<void(const json&, const std::string&)> walk = [&](const json& v, const std::string& at) {
                if (v.is_string()) {
                    const auto& s = v.get_ref<const std::string&>();
                    if (s.size() > limits.stringBytes)
                        out.push_back({rel, at,
                                       "text " + head(s) + " is " + std::to_string(s.size()) + " bytes, more than " +
                                           std::to_string(limits.stringBytes)});
                } else if (v.is_object()) {
                    for (const auto& [k, child] : v.items()) {
                        if (k.size() > limits.stringBytes)
                            out.push_back({rel, at,
                                           "key " + head(k) + " is longer than " + std::to_string(limits.stringBytes) +
                                               " bytes"});
                        // Keys are cut to 40 bytes in the path, so an overlong key does not swell
                        // the location of everything beneath it.
                        walk(child, at + "/" + k.substr(0, 40));
                    }
                } else if (v.is_array()) {
                    for (std::size_t i = 0; i < v.size(); ++i) walk(v[i], at + "/" + std::to_string(i));
                }
            };
            walk(doc, "");
        } else if (ext == ".xml") {
            pugi::xml_document doc;
            if (!doc.load_file(p.c_str())) continue;  // reported by the string-table check
            std::function<void(const pugi::xml_node&)> walk = [&](const pugi::xml_node& n) {
                std::string where = n.attribute("name") ? std::string("tag ") + n.attribute("name").value() : "";
                for (const auto& a : n.attributes()) {
                    std::size_t len = std::char_traits<char>::length(a.value());
                    if (len > limits.stringBytes)
                        out.push_back({rel, where,
                                       std::string("attribute ") + a.name() + " " + head(a.value()) + " is " +
                                           std::to_string(len) + " bytes, more than " +
                                           std::to_string(limits.stringBytes)});
                }
                // pugixml keeps an element's text in child nodes of these two types, so it is
                // measured when the walk reaches them.
                if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
                    std::size_t len = std::char_traits<char>::length(n.value());
                    if (len > limits.stringBytes)
                        out.push_back({rel, where,
                                       "text " + head(n.value()) + " is " + std::to_string(len) + " bytes, more than " +
                                           std::to_string(limits.stringBytes)});
                }
                for (const auto& child : n.children()) walk(child);
            };
            walk(doc);
        }
    }
    return out;
}

}  // namespace ws::content_check
