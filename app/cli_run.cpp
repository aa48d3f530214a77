#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/cli.h"
#include "app/demo.h"
#include "app/script.h"
#include "engine/assets/resources.h"
#include "engine/assets/settings.h"
#include "engine/assets/startup_cache.h"
#include "engine/backend/backend.h"
#include "engine/backend/startup_trace.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_system.h"

namespace ws::app {
namespace {

void complain(const std::string& msg) { std::fprintf(stderr, "wordsight: %s\n", msg.c_str()); }

// Headless: exact frames, as many as the script needs (bounded by --frames when given).
void runScriptHeadless(eng::Backend& b, ScriptRunner& runner, int maxFrames) {
    long frames = 0;
    while (runner.poll() == ScriptRunner::State::Running) {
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

int runProgram(const Options& o) {
    // Data folder first: the log of everything after this goes there.
    std::string dataDir = o.dataDir.empty() ? eng::defaultDataDir() : o.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (!std::filesystem::is_directory(dataDir)) {
        complain("cannot use the data folder " + dataDir + (ec ? ": " + ec.message() : ""));
        return 1;
    }
    eng::Log::setFile((std::filesystem::path(dataDir) / "wordsight.log").string());

    if (!o.contentDir.empty()) {
        if (!std::filesystem::is_directory(o.contentDir)) {
            complain("no content folder at " + o.contentDir);
            return 1;
        }
        eng::Resources::setRoot(o.contentDir);
    }
    for (const auto& [key, value] : o.settings) eng::Settings::set(key, value);

    // A script with a mistake fails before any window opens.
    std::optional<ScriptRunner> runner;
    eng::Engine engine;
    if (!o.script.empty()) {
        ParsedScript parsed = loadScript(o.script);
        if (parsed.error) {
            std::fprintf(stderr, "%s\n", parsed.error->format().c_str());
            return 1;
        }
        runner.emplace(engine, std::move(parsed.commands));
    }
    if (o.autoplay > 0 && (!gameHooks().autoplay || o.demo)) {
        complain("--autoplay needs the game's levels, but no game is registered (only the demo scene is built in)");
        return 1;
    }

    eng::KeyValueStore::open(dataDir);
    eng::StartupCache::open(dataDir);
    if (eng::StartupCache::stats().loaded == 0 && !o.demo) eng::ui::Fonts::loadLibraryAhead();
    int code = 0;
    {
        eng::BackendConfig config;
        config.headless = o.headless;
        config.width = o.width;
        config.height = o.height;
        config.screenshotDir = dataDir;
        eng::App app(engine, config);
        if (!app.ok()) {
            complain(app.error());
            eng::KeyValueStore::close();
            return 1;
        }
        eng::ui::UiSystem ui(engine, app.backend().renderer());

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
        if (code == 0 && o.autoplay > 0) hooks.autoplay(o.autoplay);

        if (code == 0) {
            if (o.headless && runner) {
                runScriptHeadless(app.backend(), *runner, o.frames);
            } else if (o.headless) {
                // Without a script or autoplay a headless run shows one frame: a quick start-up check.
                long limit = o.frames > 0 ? o.frames : (o.autoplay > 0 ? -1 : 1);
                app.run(limit);
            } else {
                app.run(o.frames, [&] {
                    if (!runner || runner->state() != ScriptRunner::State::Running) return true;
                    // A script's waits count real frames: keep them coming instead of idling.
                    engine.requestFrame();
                    return runner->poll() != ScriptRunner::State::Failed;
                });
                if (runner && runner->state() == ScriptRunner::State::Running && o.frames > 0)
                    runner->abort("stopped by --frames " + std::to_string(o.frames) + " before the script ended");
            }
            if (runner && runner->state() == ScriptRunner::State::Failed) {
                std::fprintf(stderr, "%s\n", runner->error()->format().c_str());
                code = 1;
            }
        }
        engine.quit();
        // The UI (and its renderer) goes before the window it draws into.
    }
    eng::StartupCache::close();
    eng::KeyValueStore::close();
    eng::Log::setFile("");
    return code;
}

}  // namespace ws::app
