// Which renderer a window draws with: software GL is recognised by its name, the setting and
// WS_RENDERER choose, and a window always gets some renderer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/backend/renderer_choice.h"
#include "engine/core/log.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define WS_LEAKS_IGNORED_BEGIN() __lsan_disable()
#define WS_LEAKS_IGNORED_END() __lsan_enable()
#else
#define WS_LEAKS_IGNORED_BEGIN()
#define WS_LEAKS_IGNORED_END()
#endif

namespace {

TEST(RendererChoice, SoftwareRasterisersAreKnownByTheirGlRendererString) {
    struct Case {
        const char* gl;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI Intel(R) ... swrast", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"GDI Generic", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::isSoftwareGl(c.gl), c.software) << c.gl;
}

class RendererChoiceWindow : public ::testing::Test {
protected:
    // The video drivers SDL and the GL loader open here keep small allocations of their own for
    // the life of the process (seen by the leak checker from modules already unloaded): not ours.
    void SetUp() override {
        WS_LEAKS_IGNORED_BEGIN();
        eng::Log::setEcho(false);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("t", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        unsetenv("WS_RENDERER");
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        WS_LEAKS_IGNORED_END();
    }
    SDL_Window* window = nullptr;
};

TEST_F(RendererChoiceWindow, TheEnvironmentWinsOverTheSettingAndAWindowAlwaysGetsARenderer) {
    setenv("WS_RENDERER", "software", 1);
    eng::RendererChoice c = eng::createWindowRenderer(window, "accelerated");
    ASSERT_NE(c.renderer, nullptr) << c.reason;
    EXPECT_TRUE(c.software);
    EXPECT_NE(c.reason.find("WS_RENDERER"), std::string::npos) << c.reason;
    SDL_DestroyRenderer(c.renderer);

    // Asked for by the setting: the accelerated renderer, or where the video driver has none the
    // software one, and the reason says which happened.
    unsetenv("WS_RENDERER");
    c = eng::createWindowRenderer(window, "accelerated");
    ASSERT_NE(c.renderer, nullptr) << c.reason;
    EXPECT_NE(c.reason.find(c.software ? "no accelerated renderer" : "render.renderer setting"), std::string::npos)
        << c.reason;
    SDL_DestroyRenderer(c.renderer);

    // An unknown choice is chosen automatically.
    setenv("WS_RENDERER", "fastest", 1);
    c = eng::createWindowRenderer(window, "software");
    ASSERT_NE(c.renderer, nullptr) << c.reason;
    SDL_DestroyRenderer(c.renderer);
}

}  // namespace
