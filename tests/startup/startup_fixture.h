#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/scene_startup.h"
#include "engine/assets/settings.h"
#include "engine/core/engine.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/ui.h"
#include "foundation/application.h"
#include "levels/level.h"
#include "platform/remote_config.h"
#include "puzzle/input_manager.h"
#include "services/crosspromo_asset.h"
#include "services/first_start.h"

// A scene with the start-up pieces: a canvas, a home screen, the forced privacy screen and the
// privacy-accepted event. Each test starts from an empty store and no remote values.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::setEcho(false);
        eng::KeyValueStore::close();
        eng::Settings::clearOverrides();
        platform::firebase::RemoteConfig::DefaultInstance().ResetForTesting();
        GameSystems::FirebaseInitialized = false;
        GameSystems::AdsInitialized = false;
        canvas = e.createObject("Canvas");
        canvas->addComponent<eng::ui::Canvas>();
        canvas->addComponent<eng::ui::CanvasScaler>();
        home = e.createObject("HomeScreen", canvas);
        home->setActive(false);
        privacyAccepted = std::make_shared<com::Tarvix::GameEvents::GameEvent>("PrivacyAccepted");
        forced = ws::app::buildForcedPrivacyScreen(canvas, privacyAccepted);
        // The input lock is process-wide; an earlier test may have left it closed.
        InputManager::Instance()->EnableTouch();
    }
    void TearDown() override {
        eng::Settings::clearOverrides();
        platform::firebase::RemoteConfig::DefaultInstance().ResetForTesting();
        GameSystems::FirebaseInitialized = false;
        eng::KeyValueStore::close();
    }

    FirstStart* start(std::shared_ptr<LevelInfo> levels = nullptr, std::shared_ptr<CrosspromoAsset> promo = nullptr) {
        ws::app::StartupWiring w;
        w.forcedPrivacyScreen = forced;
        w.homeScreen = home;
        w.privacyAccepted = privacyAccepted;
        w.crosspromo = std::move(promo);
        w.levels = std::move(levels);
        return ws::app::buildFirstStart(nullptr, w);
    }

    // Frames until `done` holds, for answers that come from another thread; false after `wallSeconds`.
    bool stepUntil(const std::function<bool()>& done, double wallSeconds = 5) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (std::chrono::steady_clock::now() < end) {
            e.step(1.0 / 60);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // An episode whose levels have these default answers, numbered 1..N.
    static std::shared_ptr<LevelInfo> episode(const std::vector<std::string>& answers) {
        auto info = std::make_shared<LevelInfo>();
        info->episodeNumber = 1;
        for (size_t i = 0; i < answers.size(); ++i) {
            Level l;
            l.defaultAnswer = answers[i];
            l.levelNumber = std::to_string(i + 1);
            info->allLevels.push_back(l);
        }
        return info;
    }
    static std::vector<std::string> answersOf(const LevelInfo& info) {
        std::vector<std::string> out;
        for (auto& l : info.allLevels) out.push_back(l.defaultAnswer);
        return out;
    }
    static std::vector<std::string> numbersOf(const LevelInfo& info) {
        std::vector<std::string> out;
        for (auto& l : info.allLevels) out.push_back(l.levelNumber);
        return out;
    }

    // Lines of the start-up routine and the level re-ordering, in order.
    static std::vector<std::string> routineLines(const eng::LogCapture& cap) {
        std::vector<std::string> out;
        for (auto& l : cap.texts(eng::LogLevel::Info))
            if (l.rfind(" Firebase RemoteConfig:", 0) == 0 || l.rfind("Level Order Change:", 0) == 0) out.push_back(l);
        return out;
    }

    eng::Engine e;
    eng::ui::UiSystem ui{e};
    eng::Object* canvas = nullptr;
    eng::Object* home = nullptr;
    eng::Object* forced = nullptr;
    std::shared_ptr<com::Tarvix::GameEvents::GameEvent> privacyAccepted;
};
