/*
 * Turns encoded pictures into RGBA32 surfaces and surfaces into PNG data, picking the decoder by
 * the leading bytes and not by the file name. PNG goes through a table of libpng functions,
 * anything else through SDL_image; each library is opened once, by the first call that needs it,
 * and its failure is remembered. File loads read the whole file into memory before decoding, while
 * the size query reads only the header. Errors inside libpng come back by longjmp to a single
 * clean-up point in the decoder, so the order of allocations there matters. Both decode paths
 * apply the same size limit, taken from the settings.
 */
#include "engine/assets/image_codec.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/assets/settings.h"
#include "engine/core/shared_library.h"

namespace eng::image {
namespace {

// Callers may pass null when they don't want the reason, so every failure goes through here
// instead of writing to the pointer directly.
void fail(std::string* error, const std::string& why) {
    if (error) *error = why;
}

// --- PNG through libpng, opened on the first PNG read or write ---
// Most starts decode none (the start-up cache serves the first screen's pictures, and decoding is
// done on workers): loaded with the program, libpng and zlib cost every start a third of a
// millisecond before main.

struct PngLibrary {
    // decltype takes the exact signature from png.h without evaluating the name, so the calls are
    // type-checked yet nothing here needs libpng at link time.
    decltype(&::png_create_read_struct) create_read_struct = nullptr;
    decltype(&::png_create_info_struct) create_info_struct = nullptr;
    decltype(&::png_destroy_read_struct) destroy_read_struct = nullptr;
    decltype(&::png_set_longjmp_fn) set_longjmp_fn = nullptr;
    decltype(&::png_longjmp) longjmp = nullptr;
    decltype(&::png_error) error = nullptr;
    decltype(&::png_get_error_ptr) get_error_ptr = nullptr;
    decltype(&::png_get_io_ptr) get_io_ptr = nullptr;
    decltype(&::png_set_read_fn) set_read_fn = nullptr;
    decltype(&::png_read_info) read_info = nullptr;
    decltype(&::png_get_IHDR) get_IHDR = nullptr;
    decltype(&::png_set_strip_16) set_strip_16 = nullptr;
    decltype(&::png_set_packing) set_packing = nullptr;
    decltype(&::png_get_valid) get_valid = nullptr;
    decltype(&::png_set_expand) set_expand = nullptr;
    decltype(&::png_set_gray_to_rgb) set_gray_to_rgb = nullptr;
    decltype(&::png_set_add_alpha) set_add_alpha = nullptr;
    decltype(&::png_set_interlace_handling) set_interlace_handling = nullptr;
    decltype(&::png_read_update_info) read_update_info = nullptr;
    decltype(&::png_get_rowbytes) get_rowbytes = nullptr;
    decltype(&::png_read_image) read_image = nullptr;
    decltype(&::png_read_end) read_end = nullptr;
    decltype(&::png_image_write_to_memory) image_write_to_memory = nullptr;
    decltype(&::png_image_write_to_file) image_write_to_file = nullptr;
    decltype(&::png_image_free) image_free = nullptr;
};

// The loading runs once even when several threads ask together; the others wait in call_once. A
// failed load is not tried again: every later call gets null and the same stored reason.
const PngLibrary* libpng(std::string* error) {
    static std::once_flag once;
    static PngLibrary lib;
    static bool ok = false;
    static std::string why;
    std::call_once(once, [] {
        // Static so that the handle outlives this lambda: the table's pointers lead into the
        // library and are used long after it returns.
        static SharedLibrary so("libpng16.so.16");
        so.bind(lib.create_read_struct, "png_create_read_struct");
        so.bind(lib.create_info_struct, "png_create_info_struct");
        so.bind(lib.destroy_read_struct, "png_destroy_read_struct");
        so.bind(lib.set_longjmp_fn, "png_set_longjmp_fn");
        so.bind(lib.longjmp, "png_longjmp");
        so.bind(lib.error, "png_error");
        so.bind(lib.get_error_ptr, "png_get_error_ptr");
        so.bind(lib.get_io_ptr, "png_get_io_ptr");
        so.bind(lib.set_read_fn, "png_set_read_fn");
        so.bind(lib.read_info, "png_read_info");
        so.bind(lib.get_IHDR, "png_get_IHDR");
        so.bind(lib.set_strip_16, "png_set_strip_16");
        so.bind(lib.set_packing, "png_set_packing");
        so.bind(lib.get_valid, "png_get_valid");
        so.bind(lib.set_expand, "png_set_expand");
        so.bind(lib.set_gray_to_rgb, "png_set_gray_to_rgb");
        so.bind(lib.set_add_alpha, "png_set_add_alpha");
        so.bind(lib.set_interlace_handling, "png_set_interlace_handling");
        so.bind(lib.read_update_info, "png_read_update_info");
        so.bind(lib.get_rowbytes, "png_get_rowbytes");
        so.bind(lib.read_image, "png_read_image");
        so.bind(lib.read_end, "png_read_end");
        so.bind(lib.image_write_to_memory, "png_image_write_to_memory");
        so.bind(lib.image_write_to_file, "png_image_write_to_file");
        so.bind(lib.image_free, "png_image_free");
        // Asked once after all the binds, so a reported error makes the whole table unavailable
        // and no caller has to test single pointers.
        ok = so.error().empty();
        if (!ok) why = "PNG pictures are unavailable: " + so.error();
    });
    if (!ok) {
        fail(error, why);
        return nullptr;
    }
    return &lib;
}

// Only reached through libpng, which is loaded by then.
const PngLibrary& png() { return *libpng(nullptr); }

// A read cursor over memory the caller owns. `at` never passes `size`, which pngRead relies on.
struct PngInput {
    const png_byte* data;
    size_t size;
    size_t at;
};

// A plain array and not a std::string, because libpng's errors leave by longjmp, which runs no
// destructors. It belongs to decodePng's caller, so the text is still there after the clean-up.
struct PngErrors {
    char message[200] = "";
};

// libpng requires that an error handler does not return. This one saves the message, cut to 199
// characters if longer, and jumps to the setjmp in decodePng, which releases everything.
void pngError(png_structp p, png_const_charp msg) {
    auto* e = static_cast<PngErrors*>(png().get_error_ptr(p));
    std::snprintf(e->message, sizeof e->message, "%s", msg ? msg : "PNG error");
    png().longjmp(p, 1);
}

// Warnings are dropped and decoding goes on; without a handler libpng would print them to stderr.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp p, png_bytep out, png_size_t n) {
    auto* in = static_cast<PngInput*>(png().get_io_ptr(p));
    // Subtracting cannot wrap because `at` is at most `size`. With size 100, at 90 and n 16, 10
    // bytes are left, so the error is raised; it does not return and the copy is never reached.
    if (in->size - in->at < n) png().error(p, "the picture is cut short");
    std::memcpy(out, in->data + in->at, n);
    in->at += n;
}

// Decodes into an RGBA32 surface made here, or into `into` (which must have the picture's size).
// The same expansions as SDL_image's PNG loader (palette and grey to RGB, transparency to alpha,
// 16 bits to 8, interlace), no gamma change, so a picture looks as it did through SDL_image. No
// C++ objects live across the setjmp.
SDL_Surface* decodePng(const void* data, size_t size, PngErrors& err, SDL_Surface* into = nullptr) {
    std::string why;
    const PngLibrary* lib = libpng(&why);
    if (!lib) {
        std::snprintf(err.message, sizeof err.message, "%s", why.c_str());
        return nullptr;
    }
    const PngLibrary& L = *lib;
    PngInput in{static_cast<const png_byte*>(data), size, 0};
    png_structp png = L.create_read_struct(PNG_LIBPNG_VER_STRING, &err, pngError, pngWarning);
    if (!png) {
        std::snprintf(err.message, sizeof err.message, "out of memory");
        return nullptr;
    }
    png_infop info = L.create_info_struct(png);
    // Both pointers change after setjmp and are read after a longjmp. Without volatile their
    // values would be indeterminate there, and the clean-up could leak or free the wrong thing.
    SDL_Surface* volatile surface = nullptr;
    png_bytep* volatile rows = nullptr;
    // setjmp returns 0 at first and decoding goes on below; each later error lands here again with
    // a nonzero value. A null `info` gets here without setjmp having run. What wasn't allocated
    // yet is still null, and a surface passed as `into` stays with its owner.
    if (!info || setjmp(*L.set_longjmp_fn(png, std::longjmp, sizeof(std::jmp_buf)))) {
        std::free(rows);
        if (surface && surface != into) SDL_FreeSurface(surface);
        L.destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        // An empty message means no handler ran, as when the info structure could not be made.
        if (!err.message[0]) std::snprintf(err.message, sizeof err.message, "out of memory");
        return nullptr;
    }
    L.set_read_fn(png, &in, pngRead);
    L.read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    L.get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    // Refused before anything is allocated for the pixels; the message string is gone before the jump.
    bool tooLarge = false;
    {
        std::string why = sizeProblem(w, h);
        if (!why.empty()) {
            std::snprintf(err.message, sizeof err.message, "%s", why.c_str());
            tooLarge = true;
        }
    }
    // The jump skips destructors, so it waits until the block above has destroyed its string. The
    // message is already filled in, so the clean-up keeps it.
    if (tooLarge) L.longjmp(png, 1);
    // From here to read_update_info the transformations are only requested. Together they bring
    // every colour type to four bytes a pixel: a 1-bit grey picture is unpacked to a byte per
    // pixel, scaled to 8 bits, tripled to RGB and given an alpha byte.
    L.set_strip_16(png);
    L.set_packing(png);
    if (type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY || L.get_valid(png, info, PNG_INFO_tRNS))
        L.set_expand(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) L.set_gray_to_rgb(png);
    // Adds opaque alpha only where there is none: pictures with their own alpha, or with
    // transparency expanded above, keep it.
    L.set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    L.set_interlace_handling(png);
    L.read_update_info(png, info);
    // The rows are written straight into the surface, so libpng's row size must match: 400 bytes
    // for a width of 100. Any other layout would write the wrong amount to each row.
    if (L.get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) L.error(png, "unexpected pixel layout");
    // A fixed ceiling of 32767 a side that the setting cannot lift: with maxPictureSide at 50000,
    // a width of 40000 passes sizeProblem and is stopped here.
    if (w > 0x7fff || h > 0x7fff) L.error(png, "the picture is too large");
    if (into) {
        // The target was made from a size read earlier and the file may have changed since.
        // Decoding a larger picture into it would write past its pixels.
        if (into->w != static_cast<int>(w) || into->h != static_cast<int>(h) ||
            into->format->format != SDL_PIXELFORMAT_RGBA32)
            L.error(png, "the picture is not the size its header gave before");
        surface = into;
    } else {
        surface =
            SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32, SDL_PIXELFORMAT_RGBA32);
    }
    if (!surface) L.error(png, "out of memory");
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (!rows) L.error(png, "out of memory");
    // Rows are placed by pitch, not by w * 4, since a surface may pad its rows.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = static_cast<png_bytep>(surface->pixels) + y * surface->pitch;
    L.read_image(png, rows);
    // Reads on to the end of the file, so one cut short after its pixel data still fails as a
    // whole.
    L.read_end(png, nullptr);
    std::free(rows);
    L.destroy_read_struct(&png, &info, nullptr);
    return surface;
}

bool isPng(const void* data, size_t size) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

// --- anything else through SDL_image, loaded on first use ---

struct SdlImage {
    SDL_Surface* (*load)(SDL_RWops*, int freesrc) = nullptr;
};

// Same once-only pattern as libpng(). Only IMG_Load_RW is required; a missing IMG_Init just skips
// the early codec set-up.
const SdlImage* sdlImage(std::string* error) {
    static std::once_flag once;
    static SdlImage lib;
    static std::string why;
    std::call_once(once, [] {
        static SharedLibrary h("libSDL2_image-2.0.so.0");
        auto init = reinterpret_cast<int (*)(int)>(h.symbol("IMG_Init"));
        h.bind(lib.load, "IMG_Load_RW");
        if (!lib.load) {
            why = "SDL_image is not available: " + h.error();
            return;
        }
        if (init) init(0x3f);  // every codec it has (JPG, PNG, TIF, WEBP, JXL, AVIF)
    });
    if (!lib.load) {
        fail(error, why);
        return nullptr;
    }
    return &lib;
}

// Takes ownership of `s`: it is either returned as it is or freed after conversion, even when that
// fails and the result is null. Null passes through, so a failed load can be handed in directly.
SDL_Surface* toRgba(SDL_Surface* s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_RGBA32) return s;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return rgba;
}

// --- PNG writing ---

bool writePng(SDL_Surface* s, png_image& img, std::vector<png_byte>* mem, const char* path, std::string* error) {
    SDL_Surface* rgba = s;
    if (!s) {
        fail(error, "no picture");
        return false;
    }
    const PngLibrary* lib = libpng(error);
    if (!lib) return false;
    if (s->format->format != SDL_PIXELFORMAT_RGBA32) {
        rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        if (!rgba) {
            fail(error, std::string("cannot convert the picture: ") + SDL_GetError());
            return false;
        }
    }
    // libpng's simplified interface expects a zeroed structure with the version set before any
    // call.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(rgba->w);
    img.height = static_cast<png_uint_32>(rgba->h);
    img.format = PNG_FORMAT_RGBA;
    bool ok;
    if (mem) {
        png_alloc_size_t bytes = 0;
        // With a null buffer this call only reports the space needed; the second one writes. It
        // also sets `bytes` to the length really used, hence the second resize.
        ok = lib->image_write_to_memory(&img, nullptr, &bytes, 0, rgba->pixels, rgba->pitch, nullptr) != 0;
        if (ok) {
            mem->resize(bytes);
            ok = lib->image_write_to_memory(&img, mem->data(), &bytes, 0, rgba->pixels, rgba->pitch, nullptr) != 0;
            mem->resize(bytes);
        }
    } else {
        ok = lib->image_write_to_file(&img, path, 0, rgba->pixels, rgba->pitch, nullptr) != 0;
    }
    if (!ok) fail(error, img.message[0] ? img.message : "cannot write PNG");
    lib->image_free(&img);
    // Frees only the converted copy, never the caller's surface.
    if (rgba != s) SDL_FreeSurface(rgba);
    return ok;
}

}  // namespace

SDL_Surface* decode(const void* data, size_t size, std::string* error) {
    if (!data || size == 0) {
        fail(error, "empty picture");
        return nullptr;
    }
    if (isPng(data, size)) {
        PngErrors err;
        SDL_Surface* s = decodePng(data, size, err);
        if (!s) fail(error, std::string("bad PNG: ") + err.message);
        return s;
    }
    const SdlImage* lib = sdlImage(error);
    if (!lib) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    // The 1 makes the loader close `rw`, also on failure. `rw` only borrows `data`, which must
    // stay valid until the load returns.
    SDL_Surface* s = rw ? toRgba(lib->load(rw, 1)) : nullptr;
    // Covers a failed stream, load or conversion alike; each leaves its reason in SDL_GetError.
    if (!s) {
        fail(error, SDL_GetError());
        return nullptr;
    }
    // Other formats are sized by SDL_image as it decodes; the limit still keeps them off the screen.
    if (std::string tooLarge = sizeProblem(s->w, s->h); !tooLarge.empty()) {
        SDL_FreeSurface(s);
        fail(error, tooLarge);
        return nullptr;
    }
    return s;
}

namespace {

// Appends in blocks of up to 64 KB: a 150000-byte file arrives as 65536, 65536 and 18928. An empty
// file counts as read, and decode() then rejects it as an empty picture.
bool readAll(const std::string& path, std::vector<unsigned char>& bytes, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        fail(error, "cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    unsigned char buf[65536];
    while (size_t n = std::fread(buf, 1, sizeof buf, f)) bytes.insert(bytes.end(), buf, buf + n);
    // fread returns 0 both at the end and on an error, so only this tells them apart, and it must
    // be asked before the file is closed.
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) fail(error, "cannot read " + path);
    return !bad;
}

}  // namespace

SDL_Surface* load(const std::string& path, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!readAll(path, bytes, error)) return nullptr;
    return decode(bytes.data(), bytes.size(), error);
}

bool loadPngInto(const std::string& path, SDL_Surface* target, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!readAll(path, bytes, error)) return false;
    // Checked again because the file may have been replaced since its size was read. Failing here,
    // or on reading, leaves the target's pixels as they were.
    if (!isPng(bytes.data(), bytes.size())) {
        fail(error, "not a PNG any more");
        return false;
    }
    PngErrors err;
    // On success decodePng returns `target` itself, so the result is only a success flag and there
    // is nothing to free.
    if (decodePng(bytes.data(), bytes.size(), err, target)) return true;
    if (target && target->pixels)  // no half-decoded picture: all transparent
        std::memset(target->pixels, 0, static_cast<size_t>(target->pitch) * static_cast<size_t>(target->h));
    fail(error, std::string("bad PNG: ") + err.message);
    return false;
}

// The first 24 bytes are enough: 8 of signature, 4 of chunk length, "IHDR" at 12, width at 16 and
// height at 20. `w` and `h` are left alone when the answer is false.
bool pngSize(const std::string& path, int& w, int& h) {
    unsigned char head[24];
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    if (!ok || !isPng(head, sizeof head) || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    // PNG stores numbers high byte first: 00 00 01 00 gives 256. Each byte is widened before the
    // shift, because a byte of 0x80 or more shifted by 24 would not fit a signed int.
    auto be32 = [&](int at) {
        return (std::uint32_t(head[at]) << 24) | (std::uint32_t(head[at + 1]) << 16) |
               (std::uint32_t(head[at + 2]) << 8) | std::uint32_t(head[at + 3]);
    };
    std::uint32_t pw = be32(16), ph = be32(20);
    // PNG allows sides from 1 to 2^31 - 1, which is also what fits the int results.
    if (pw == 0 || ph == 0 || pw > 0x7fffffff || ph > 0x7fffffff) return false;
    w = static_cast<int>(pw);
    h = static_cast<int>(ph);
    return true;
}

// Zero or a negative setting falls back to the default, so a bad value cannot refuse every
// picture.
int maxPictureSide() {
    int limit = Settings::getInt("maxPictureSide", kDefaultMaxPictureSide);
    return limit > 0 ? limit : kDefaultMaxPictureSide;
}

// long long holds both libpng's unsigned sizes and SDL's ints without wrapping. The limit itself
// is allowed: by default 4096 x 4096 passes and 4097 x 10 is refused.
std::string sizeProblem(long long w, long long h) {
    const int limit = maxPictureSide();
    if (w <= limit && h <= limit) return {};
    return "it is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, larger than the limit of " +
           std::to_string(limit) + " pixels a side (setting maxPictureSide)";
}

bool savePng(SDL_Surface* s, const std::string& path, std::string* error) {
    png_image img;
    return writePng(s, img, nullptr, path.c_str(), error);
}

// Replaces whatever `out` held. On failure it ends up empty, so a partly written PNG never reaches
// the caller.
bool encodePng(SDL_Surface* s, std::string& out, std::string* error) {
    png_image img;
    std::vector<png_byte> mem;
    bool ok = writePng(s, img, &mem, nullptr, error);
    out.assign(mem.begin(), mem.end());
    if (!ok) out.clear();
    return ok;
}

}  // namespace eng::image
