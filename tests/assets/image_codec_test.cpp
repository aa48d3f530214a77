// PNGs decode through libpng to the same pixels SDL_image gave; other formats still go through
// SDL_image (opened on first use); bad input is an error, never a crash.
#include "engine/assets/image_codec.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/assets/settings.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exactly as stored, and the empty braces stand for the end-of-stream
// iterator. A file that cannot be opened gives an empty string rather than an error.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// SDL_image's reading of the bytes, as RGBA32.
SDL_Surface* viaSdlImage(const std::string& bytes) {
    // The RWops only points into `bytes`, which must stay alive until the load returns; the final
    // 1 makes SDL_image close the RWops, even on failure.
    SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!s) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return rgba;
}

// Compares raw bytes, four per pixel, so both surfaces must share one 32-bit format, which is not
// checked here. A null surface on either side counts as a difference, so two failed decodes do not
// pass as equal.
bool samePixels(SDL_Surface* a, SDL_Surface* b) {
    if (!a || !b || a->w != b->w || a->h != b->h) return false;
    // Goes row by row because the pitch may include padding after the last pixel, and that padding
    // may differ between the two surfaces.
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<char*>(a->pixels) + y * a->pitch, static_cast<char*>(b->pixels) + y * b->pitch,
                        static_cast<size_t>(a->w) * 4) != 0)
            return false;
    return true;
}

// A small PNG in one of libpng's simple formats, with a gradient and some transparency.
std::string makePng(png_uint_32 format, int w, int h) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = format;
    // The size is in bytes, not pixels: a 6 x 3 picture in the 16-bit RGBA format takes 6 * 3 * 4
    // * 2 = 144.
    std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(img));
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 37 % 251);
    std::vector<std::uint8_t> colormap;
    if (format & PNG_FORMAT_FLAG_COLORMAP) {
        // The entry count has to be set before the colour map's size is computed from it. Sixteen
        // RGB entries take 48 bytes and sixteen RGBA entries take 64.
        img.colormap_entries = 16;
        colormap.resize(PNG_IMAGE_COLORMAP_SIZE(img));
        for (size_t i = 0; i < colormap.size(); ++i) colormap[i] = static_cast<std::uint8_t>(i * 53 % 256);
        // In a colour-mapped format each byte is an index, so it is brought into 0 to 15 to stay
        // inside the sixteen entries.
        for (auto& p : px) p %= 16;
    }
    // libpng is called twice: with no buffer it only reports the size needed, then it writes into
    // a buffer of that size. The zero row stride means rows are tightly packed, and the zero
    // before the pixels keeps 16-bit samples from being reduced to 8.
    png_alloc_size_t size = 0;
    EXPECT_TRUE(
        png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, colormap.empty() ? nullptr : colormap.data()));
    std::string out(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, px.data(), 0,
                                          colormap.empty() ? nullptr : colormap.data()));
    out.resize(size);
    return out;
}

TEST(ImageCodecTest, PngPixelsMatchSdlImage) {
    struct Case {
        std::string what;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"grey", makePng(PNG_FORMAT_GRAY, 7, 5)},
        {"grey+alpha", makePng(PNG_FORMAT_GA, 7, 5)},
        {"rgb", makePng(PNG_FORMAT_RGB, 9, 4)},
        {"rgba", makePng(PNG_FORMAT_RGBA, 9, 4)},
        {"16-bit rgba", makePng(PNG_FORMAT_LINEAR_RGB_ALPHA, 6, 3)},
        {"palette", makePng(PNG_FORMAT_RGB_COLORMAP, 8, 8)},
        {"palette+alpha", makePng(PNG_FORMAT_RGBA_COLORMAP, 8, 8)},
    };
    // And the game's own pictures of every kind the content has (palette with transparency, grey
    // with alpha), plus some plain RGBA ones.
    int rgba = 0;
    for (auto& e : fs::recursive_directory_iterator(WS_SOURCE_DIR "/content/Pictures")) {
        if (e.path().extension() != ".png") continue;
        std::string bytes = readAll(e.path());
        // In a PNG the 8-byte signature, the chunk length and type and the two 4-byte sides fill
        // bytes 0 to 23, so byte 24 is the bit depth and byte 25 the colour type, where 6 is RGBA.
        // The length test comes first so that both reads are in range.
        bool plain = bytes.size() > 25 && bytes[24] == 8 && bytes[25] == 6;
        // The counter moves only for plain pictures: the first eight are kept and the ninth onward
        // skipped. Directory order is unspecified, so which eight are kept can vary.
        if (plain && ++rgba > 8) continue;
        cases.push_back({e.path().filename().string(), std::move(bytes)});
    }
    // Seven generated cases and at most eight plain pictures make 15, so passing 15 needs at least
    // one content picture of another kind.
    ASSERT_GT(cases.size(), 15u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        SDL_Surface* ours = eng::image::decode(c.bytes.data(), c.bytes.size(), &error);
        SDL_Surface* theirs = viaSdlImage(c.bytes);
        ASSERT_NE(ours, nullptr) << error;
        ASSERT_NE(theirs, nullptr) << IMG_GetError();
        // The byte comparison below means something only when both surfaces have this layout; the
        // reference is converted to it in `viaSdlImage`.
        EXPECT_EQ(ours->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
        EXPECT_TRUE(samePixels(ours, theirs));
        SDL_FreeSurface(ours);
        SDL_FreeSurface(theirs);
    }
}

TEST(ImageCodecTest, BadInputIsAnError) {
    std::string png = makePng(PNG_FORMAT_RGBA, 20, 20);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The slices come from a valid picture: the first half holds a good start with data missing,
    // and the first 8 bytes are exactly the PNG signature with no chunk after it.
    const Case cases[] = {
        {"empty", ""},
        {"cut short", png.substr(0, png.size() / 2)},
        {"signature only", png.substr(0, 8)},
        {"not a picture", "certainly not a picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_EQ(eng::image::decode(c.bytes.data(), c.bytes.size(), &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_EQ(eng::image::load("/nonexistent/picture.png", &error), nullptr);
    // An error from loading a file has to carry the path, since that is what tells the reader
    // which picture failed.
    EXPECT_NE(error.find("/nonexistent/picture.png"), std::string::npos);
}

TEST(ImageCodecTest, WrittenPngsReadBackTheSame) {
    std::string bytes = makePng(PNG_FORMAT_RGBA, 13, 11);
    SDL_Surface* src = eng::image::decode(bytes.data(), bytes.size());
    ASSERT_NE(src, nullptr);
    std::string encoded;
    ASSERT_TRUE(eng::image::encodePng(src, encoded));
    SDL_Surface* back = eng::image::decode(encoded.data(), encoded.size());
    EXPECT_TRUE(samePixels(src, back));
    // Freed here because `back` is reused for the second round trip.
    SDL_FreeSurface(back);

    // A surface in another format is converted on the way out.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
    // The process id keeps test processes running at the same time from writing over each other's
    // file.
    fs::path file = fs::temp_directory_path() / ("ws-codec-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(eng::image::savePng(argb, file.string()));
    back = eng::image::load(file.string());
    // The comparison is with `src`, not `argb`: on a little-endian machine ARGB8888 stores blue
    // first and RGBA32 stores red first, so saving without conversion would show up as swapped
    // channels.
    EXPECT_TRUE(samePixels(src, back));
    fs::remove(file);
    SDL_FreeSurface(back);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(src);
}

// JPEG is lossy, so only the size and the pixel format are checked, not the pixels.
TEST(ImageCodecTest, OtherFormatsGoThroughSdlImage) {
    std::string bytes = makePng(PNG_FORMAT_RGB, 16, 8);
    SDL_Surface* src = eng::image::decode(bytes.data(), bytes.size());
    ASSERT_NE(src, nullptr);
    fs::path file = fs::temp_directory_path() / ("ws-codec-" + std::to_string(::getpid()) + ".jpg");
    ASSERT_EQ(IMG_SaveJPG(src, file.c_str(), 90), 0);
    std::string error;
    SDL_Surface* jpg = eng::image::load(file.string(), &error);
    ASSERT_NE(jpg, nullptr) << error;
    EXPECT_EQ(jpg->w, 16);
    EXPECT_EQ(jpg->h, 8);
    EXPECT_EQ(jpg->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_RGBA32));
    fs::remove(file);
    SDL_FreeSurface(jpg);
    SDL_FreeSurface(src);
}

// A real PNG whose header is patched to claim another size (CRC mended, so only the size is wrong).
std::string claimingSize(std::string png, std::uint32_t w, std::uint32_t h) {
    auto put32 = [&](size_t at, std::uint32_t v) {
        // PNG integers are big-endian, so the highest byte goes first: 23200 is 0x5AA0 and is
        // written as 00 00 5A A0.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put32(16, w);
    put32(20, h);
    // Must follow both size writes. The checksum covers the chunk type and its 13 data bytes, 17
    // in all from byte 12, but not the length before them; a stale one would give the decoder a
    // different reason to fail.
    put32(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
}

TEST(ImageCodecTest, PicturesClaimingMoreThanTheSizeLimitAreRefusedBeforeDecoding) {
    const std::string small = makePng(PNG_FORMAT_RGBA, 16, 16);
    struct Case {
        const char* what;
        std::string bytes;
        int limit;  // 0: the default
        bool refused;
    };
    // The limit is inclusive and applies to each side: 4096 passes and 4097 does not, even in a
    // picture one pixel high. At four bytes a pixel, 23200 x 23200 would need 2,152,960,000 bytes,
    // more than a signed 32-bit integer can hold.
    const Case cases[] = {
        {"a header claiming 23200 x 23200", claimingSize(small, 23200, 23200), 0, true},
        {"a header claiming a million wide", claimingSize(small, 1000000, 16), 0, true},
        {"one side over the limit", makePng(PNG_FORMAT_GRAY, 4097, 1), 0, true},
        {"exactly the limit", makePng(PNG_FORMAT_GRAY, 4096, 1), 0, false},
        {"the content's largest", makePng(PNG_FORMAT_GRAY, 512, 512), 0, false},
        {"a lower limit from the settings", makePng(PNG_FORMAT_GRAY, 65, 8), 64, true},
        {"within a lower limit", makePng(PNG_FORMAT_GRAY, 64, 64), 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Overrides are shared by the whole process, so each case starts without them and a limit
        // of 0 really means the default.
        eng::Settings::clearOverrides();
        if (c.limit) eng::Settings::set("maxPictureSide", std::to_string(c.limit));
        std::string error;
        SDL_Surface* s = eng::image::decode(c.bytes.data(), c.bytes.size(), &error);
        EXPECT_EQ(s == nullptr, c.refused) << error;
        if (c.refused) {
            // The patched pictures hold too little data for the size they claim and could fail
            // later anyway; the wording shows that the size check refused them.
            EXPECT_NE(error.find("larger than the limit"), std::string::npos) << error;
        }
        // SDL accepts a null surface here, so refused cases need no branch.
        SDL_FreeSurface(s);
    }
    eng::Settings::clearOverrides();
}

TEST(ImageCodecTest, AContentPictureClaimingAHugeSizeIsRefusedWithAWarningNamingTheFile) {
    // The resource loader reads only the header before it sizes the picture: the crash was there.
    std::string tmpl = (fs::temp_directory_path() / "ws-bigpng-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so `root` can be taken from the string only
    // after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path root = tmpl;
    fs::create_directories(root / "Pictures");
    std::ofstream(root / "Pictures/huge.png", std::ios::binary)
        << claimingSize(makePng(PNG_FORMAT_RGBA, 16, 16), 23200, 23200);
    std::ofstream(root / "Pictures/fine.png", std::ios::binary) << makePng(PNG_FORMAT_RGBA, 16, 16);
    std::ofstream(root / "settings.json") << "{}";
    const std::string oldRoot = eng::Resources::root();
    eng::Resources::setRoot(root.string());
    {
        eng::LogCapture log;
        EXPECT_EQ(eng::Resources::loadTexture("Pictures/huge"), nullptr);
        EXPECT_EQ(eng::Resources::loadSprite("Pictures/huge"), nullptr);
        EXPECT_TRUE(log.contains(eng::LogLevel::Warning,
                                 (root / "Pictures/huge.png").string() + ") not loaded: it is 23200 x 23200 pixels"));
        // An ordinary picture from the same directory still loads, which ties the refusal to the
        // claimed size and not to the temporary root.
        auto fine = eng::Resources::loadTexture("Pictures/fine");
        ASSERT_NE(fine, nullptr);
        EXPECT_EQ(fine->width(), 16);
    }
    eng::Resources::setRoot(oldRoot);
    fs::remove_all(root);
}

}  // namespace
