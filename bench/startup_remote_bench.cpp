// Start-up to the first presented frame with the start-up object running its remote configuration:
// served from 127.0.0.1, with nothing listening (no network), and with a server that never answers.
// The fetch runs on the HTTP workers, so none of them may delay the first frame; the served case
// also reports how long the remote values take to be applied (counter "applied_ms").
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "app/scene_startup.h"
#include "engine/assets/settings.h"
#include "engine/backend/backend.h"
#include "engine/core/log.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui.h"
#include "foundation/application.h"
#include "levels/level.h"
#include "platform/remote_config.h"
#include "tests/support/http_stub_server.h"

using wstest::StubServer;

namespace {

// The value of levels_order_change is JSON held as a string inside the outer JSON. The raw literal
// keeps the backslashes, so the inner quotes reach the client still escaped. It names level B, one
// of the three that runStartup builds.
const char* kServed = R"({"ads_freq_interstitial":"5","use_test_ads":"false",
  "levels_order_change":"{\"items\":[{\"levelResult\":\"B\",\"newIdx\":1}]}","crosspromotion":""})";

enum class Remote { Unavailable, NoNetwork, Served, Silent };

// Times one start per iteration, from the engine's construction to the first presented frame, with
// the resets and the wait for remote values kept off the clock.
void runStartup(benchmark::State& state, Remote mode) {
    eng::Log::setEcho(false);
    StubServer server({{"/config.json", {200, kServed}}, {"/silent", {200, "", 0, true}}});
    // Settings outlive a single benchmark, so each mode starts from none and clears its own at the
    // end.
    eng::Settings::clearOverrides();
    eng::Settings::set("remoteConfigTimeoutSeconds", "1");
    // Each mode changes one setting besides the timeout. The stub server runs in all four, even
    // where nothing calls it, so its presence weighs on them equally.
    switch (mode) {
        case Remote::Unavailable: eng::Settings::set("remoteDependencyAvailable", "false"); break;
        case Remote::NoNetwork: eng::Settings::set("remoteConfigUrl", StubServer::closedPortUrl()); break;
        case Remote::Served: eng::Settings::set("remoteConfigUrl", server.url("/config.json")); break;
        case Remote::Silent: eng::Settings::set("remoteConfigUrl", server.url("/silent")); break;
    }
    double appliedMs = 0;
    int applied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The store, the remote configuration and the flag outlive the engine. With the flag still
        // true from the last start, the wait below would end at once and applied_ms would show
        // little more than the first frame.
        eng::KeyValueStore::close();
        platform::firebase::RemoteConfig::DefaultInstance().ResetForTesting();
        GameSystems::FirebaseInitialized = false;
        // Made anew each time, so a reordering in one start cannot carry over into the next.
        auto levels = std::make_shared<LevelInfo>();
        for (const char* a : {"A", "B", "C"}) {
            Level l;
            l.defaultAnswer = a;
            levels->allLevels.push_back(l);
        }
        state.ResumeTiming();

        auto t0 = std::chrono::steady_clock::now();
        eng::Engine e;
        eng::App app(e, eng::BackendConfig::offscreen(540, 960));
        eng::ui::UiSystem ui(e, app.backend().renderer());
        eng::Object* canvas = e.createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        canvas->addComponent<eng::ui::CanvasScaler>();
        eng::Object* home = e.createObject("HomeScreen", canvas);
        // An empty, hidden object is enough for the wiring, which keeps the cost of building a
        // home screen out of the figure.
        home->setActive(false);
        // The privacy screen and the start-up wiring must share this one event object.
        auto accepted = std::make_shared<com::Tarvix::GameEvents::GameEvent>("PrivacyAccepted");
        ws::app::StartupWiring w;
        w.forcedPrivacyScreen = ws::app::buildForcedPrivacyScreen(canvas, accepted);
        w.homeScreen = home;
        w.privacyAccepted = accepted;
        w.levels = levels;
        ws::app::buildFadeOverlay(canvas);
        ws::app::buildFirstStart(nullptr, w);
        app.backend().step(1.0 / 60);
        if (app.backend().framesPresented() != 1) state.SkipWithError("no frame presented");

        state.PauseTiming();
        if (mode == Remote::Served) {
            // Until the values are in (bounded), for the second figure and a clean next start.
            auto end = t0 + std::chrono::seconds(5);
            // The limit counts from t0, not from here. The step and the short sleep set how finely
            // applied_ms can resolve.
            while (!GameSystems::FirebaseInitialized && std::chrono::steady_clock::now() < end) {
                app.backend().step(1.0 / 60);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (!GameSystems::FirebaseInitialized) state.SkipWithError("remote values never arrived");
            appliedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            ++applied;
        }
        // The clock runs again before the scope closes, so destroying ui, app and e, in that
        // order, is part of the figure.
        state.ResumeTiming();
    }
    // A mean over the served starts: 60 of them adding up to 1,200 ms give 20. The other modes
    // leave applied at 0, so they show no counter.
    if (applied) state.counters["applied_ms"] = appliedMs / applied;
    eng::Settings::clearOverrides();
    eng::KeyValueStore::close();
}

void BM_StartupFirstFrame_RemoteUnavailable(benchmark::State& s) { runStartup(s, Remote::Unavailable); }
void BM_StartupFirstFrame_NoNetwork(benchmark::State& s) { runStartup(s, Remote::NoNetwork); }
void BM_StartupFirstFrame_Served127(benchmark::State& s) { runStartup(s, Remote::Served); }
void BM_StartupFirstFrame_ServerSilent(benchmark::State& s) { runStartup(s, Remote::Silent); }

// A fixed count keeps the silent case from piling up unanswered connections.
BENCHMARK(BM_StartupFirstFrame_RemoteUnavailable)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_StartupFirstFrame_NoNetwork)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_StartupFirstFrame_Served127)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_StartupFirstFrame_ServerSilent)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
