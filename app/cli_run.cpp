#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <future>
#include <system_error>

#include "app/cli.h"
#include "app/demo.h"
#include "app/script.h"
#include "engine/assets/resources.h"
#include "engine/assets/settings.h"
#include "engine/assets/startup_cache.h"
#include "engine/backend/backend.h"
#include "engine/backend/big_blocks.h"
#include "engine/backend/headless_backend.h"
#include "engine/backend/startup_trace.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/stop_signals.h"
#include "engine/core/work_ahead.h"
#include "engine/net/http_client.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/blend_rows.h"
#include "engine/ui/layout.h"
#include "engine/ui/scene_dump.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_system.h"
#include "platform/urls.h"

namespace ws::app {
namespace {

void complain(const std::string& msg) { std::fprintf(stderr, "wordsight: %s\n", msg.c_str()); }

// Paths given on the command line are made absolute once, here: they end up in addresses
// ("file://{content}/...") and in other components that must not depend on the working folder.
std::string absolutePath(const std::string& p) {
    if (p.empty()) return p;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(p, ec);
    return ec ? p : abs.lexically_normal().string();
}

// Ctrl-C and SIGTERM stop the loops at a frame's end; what follows is the normal way out.
bool keepGoing() {
    if (!eng::StopSignals::stopRequested()) return true;
    eng::Log::info(eng::StopSignals::signalNumber() == SIGINT ? "stopping: interrupted (SIGINT)"
                                                              : "stopping: asked to end (SIGTERM)");
    return false;
}

// Wakes the windowed loop out of its idle wait when a stop signal arrives.
void wakeEventLoop() {
    SDL_Event ev{};
    ev.type = SDL_USEREVENT;
    SDL_PushEvent(&ev);
}

// Headless: exact frames, as many as the script needs (bounded by --frames when given).
void runScriptHeadless(eng::Backend& b, ScriptRunner& runner, int maxFrames, const std::function<void()>& beforeFrame) {
    long frames = 0;
    while (runner.poll() == ScriptRunner::State::Running) {
        if (!keepGoing()) break;
        beforeFrame();
        if (b.engine().exitRequested()) {
            runner.abort("the game quit before the script ended");
            break;
        }
        if (maxFrames > 0 && frames >= maxFrames) {
            runner.abort("stopped by --frames " + std::to_string(maxFrames) + " before the script ended");
            break;
        }
        b.step(runner.nextFrameSeconds());
        ++frames;
    }
}

}  // namespace

int runProgram(const Options& given) {
    Options o = given;
    o.dataDir = absolutePath(o.dataDir);
    o.contentDir = absolutePath(o.contentDir);
    o.script = absolutePath(o.script);
    if (!o.contentDir.empty()) {
        if (!std::filesystem::is_directory(o.contentDir)) {
            complain("no content folder at " + o.contentDir);
            return 1;
        }
        eng::Resources::setRoot(o.contentDir);
    }
    // Data folder first: the log of everything after this goes there.
    std::string dataDir = o.dataDir.empty() ? eng::defaultDataDir() : o.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (!std::filesystem::is_directory(dataDir)) {
        complain("cannot use the data folder " + dataDir + (ec ? ": " + ec.message() : ""));
        return 1;
    }
    // The log goes there too, but its file is opened once the helpers below are on their way; what
    // they log before is held for it.
    eng::Log::holdForFile();
    for (const auto& [key, value] : o.settings) eng::Settings::set(key, value);
    eng::Log::setVerbose(o.verbose);
    // The saved game is read on a core of its own meanwhile.
    eng::KeyValueStore::openSoon(dataDir);
    // The game's start-up work for other cores (the first screen waits for its layouts).
    if (gameHooks().prepare && !o.demo) gameHooks().prepare(o);
    // The frame and the first textures come from pages mapped on another core meanwhile: enough
    // for a returning player's home screen, whose first frames upload the level's four pictures at
    // their full 512 x 512 while they zoom in (the frame's 2 MB and 4 MB for them; each page the
    // main thread maps itself costs it a few microseconds). The settings file is read there first:
    // the window's options come from it soon, and on the main thread its reading waited behind
    // the other helpers' changes to the memory map. Then the renderer's questions about how SDL
    // blends into the off-screen frame, which its first frame would ask.
    auto settingsRead = std::make_shared<std::promise<void>>();
    eng::BigBlocks::prefaultSdlAside(size_t{12} << 20, [settingsRead, headless = o.headless] {
        eng::Settings::preload();
        settingsRead->set_value();
        if (headless) eng::ui::askAhead(eng::HeadlessBackend::kFrameFormat);
    });
    eng::Log::setFile((std::filesystem::path(dataDir) / "wordsight.log").string());
    // Layout workers and work ahead end on every way out of here, while what they use is alive.
    struct StopPrebuilding {
        std::future<void> settingsRead;
        ~StopPrebuilding() {
            settingsRead.wait();
            eng::ui::stopPrebuilding();
            eng::ahead::wait();
        }
    } stopPrebuilding{settingsRead->get_future()};

    // A script with a mistake fails before any window opens.
    std::optional<ScriptRunner> runner;
    eng::Engine engine;
    if (!o.script.empty()) {
        ParsedScript parsed = loadScript(o.script);
        if (parsed.error) {
            std::fprintf(stderr, "%s\n", parsed.error->format().c_str());
            eng::KeyValueStore::close();
            return 1;
        }
        runner.emplace(engine, std::move(parsed.commands));
    }
    if (o.autoplay > 0 && (!gameHooks().autoplay || o.demo)) {
        complain("--autoplay needs the game's levels, but no game is registered (only the demo scene is built in)");
        eng::KeyValueStore::close();
        return 1;
    }

    // Our own handlers instead of SDL's (which turn the signal into a window close and exit 0).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    eng::StopSignals::install(o.headless ? std::function<void()>{} : std::function<void()>{wakeEventLoop});
    eng::StartupCache::open(dataDir);
    if (eng::StartupCache::stats().loaded == 0 && !o.demo) eng::ui::Fonts::loadLibraryAhead();
    int code = 0;
    {
        eng::BackendConfig config;
        config.headless = o.headless;
        config.width = o.width;
        config.height = o.height;
        config.screenshotDir = dataDir;
        // A window's choice only: headless does not wait here for the settings file, still being
        // read on its helper.
        if (!o.headless) config.renderer = eng::Settings::getString("render.renderer", "auto");
        config.windowPlaceFile = (std::filesystem::path(dataDir) / "window.json").string();
        config.sizeGiven = o.sizeGiven;
        eng::App app(engine, config);
        // Headless runs and tests record the addresses a button would open instead of opening them.
        platform::urls::setRecordOnly(o.headless);
        if (!app.ok()) {
            complain(app.error());
            eng::StopSignals::uninstall();
            eng::KeyValueStore::close();
            return 1;
        }
        eng::ui::UiSystem ui(engine, app.backend().renderer());
        if (ui.renderer()) ui.renderer()->drawInto(app.backend().frameSurface());
        // A window scales pictures to their drawn size on a worker; headless at once, for the same pixels.
        if (ui.renderer() && !o.headless) ui.renderer()->setScaleOffFrame(true);
        eng::Vec2 px = app.backend().outputSize();
        eng::Log::info(std::string("started: ") + (o.headless ? "headless" : "window") + ", " +
                       std::to_string(static_cast<int>(px.x)) + "x" + std::to_string(static_cast<int>(px.y)) +
                       " pixels, data in " + dataDir);

        auto& hooks = gameHooks();
        if (hooks.buildScene && !o.demo) {
            Options resolved = o;  // the game sees the data folder actually in use
            resolved.dataDir = dataDir;
            if (!hooks.buildScene(engine, resolved)) {
                complain("the game scene could not be built");
                code = 1;
            }
        } else {
            buildDemoScene(engine);
        }
        eng::startup::mark("scene built");
        // Read here, not before the scene: the scene's services are the first to need the settings
        // file, and it may still be on its helper when the renderer is made.
        ui.setPartialRedraw(app.backend().retainsFrame() && eng::Settings::getBool("render.dirtyRectangles", true));
        ui.setVerifyPartial(eng::Settings::getBool("render.verifyDirtyRectangles", false));
        const bool game = hooks.buildScene && !o.demo;
        auto completeScene = [&] {
            if (game && hooks.completeScene) hooks.completeScene();
        };
        // A script or the autoplay may tap any screen on the first frame: give them the whole scene.
        if (code == 0 && (runner || o.autoplay > 0)) completeScene();
        if (code == 0 && o.autoplay > 0) hooks.autoplay(o.autoplay);
        // Before each frame: once the first has been shown, the rest of the scene and the game's
        // deferred start-up work.
        bool shown = false;
        auto beforeFrame = [&] {
            if (shown || engine.time().frameCount == 0) return;
            shown = true;
            // The game's deferred work starts first: the layout files of the list rows and items
            // the later screens spawn are then built on workers while the main thread builds
            // those screens, instead of by it as it reaches them.
            if (hooks.firstFrameShown && game) hooks.firstFrameShown();
            completeScene();
        };

        if (code == 0) {
            if (o.headless && runner) {
                runScriptHeadless(app.backend(), *runner, o.frames, beforeFrame);
            } else if (o.headless) {
                // Without a script or autoplay a headless run shows one frame: a quick start-up check.
                long limit = o.frames > 0 ? o.frames : (o.autoplay > 0 ? -1 : 1);
                app.run(limit, [&] {
                    beforeFrame();
                    return keepGoing();
                });
            } else {
                app.run(o.frames, [&] {
                    if (!keepGoing()) return false;
                    beforeFrame();
                    if (!runner || runner->state() != ScriptRunner::State::Running) return true;
                    // A script's waits count real frames: keep them coming instead of idling.
                    engine.requestFrame();
                    return runner->poll() != ScriptRunner::State::Failed;
                });
                if (runner && runner->state() == ScriptRunner::State::Running && o.frames > 0 &&
                    !eng::StopSignals::stopRequested())
                    runner->abort("stopped by --frames " + std::to_string(o.frames) + " before the script ended");
            }
            if (runner && runner->state() == ScriptRunner::State::Failed && !eng::StopSignals::stopRequested()) {
                std::fprintf(stderr, "%s\n", runner->error()->format().c_str());
                code = 1;
            }
        }
        if (o.dumpTree) {
            completeScene();  // the whole tree, even of a run that ended on its first frame
            std::fputs(eng::ui::dumpScene(engine).c_str(), stdout);
        }
        engine.quit();
        // The UI (and its renderer) goes before the window it draws into.
    }
    // HTTP workers end here, in order, while everything they use is alive: left to the static
    // destructors at exit, a worker still starting libcurl (and OpenSSL) raced their clean-up.
    eng::HttpClient::shutdownShared();
    eng::StartupCache::close();
    eng::KeyValueStore::close();
    eng::StopSignals::uninstall();
    eng::Log::setFile("");
    return eng::StopSignals::exitCode(code);
}

}  // namespace ws::app
