#include "app/scene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/layout_types.h"
#include "app/scene_dialogs.h"
#include "app/scene_game.h"
#include "app/scene_home.h"
#include "app/scene_language.h"
#include "app/scene_rate.h"
#include "app/scene_services.h"
#include "app/scene_settings.h"
#include "app/scene_share.h"
#include "app/scene_startup.h"
#include "audio/audio_controller.h"
#include "audio/bg_music.h"
#include "coins/currency_manager.h"
#include "engine/assets/resources.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/work_ahead.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/layout.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui.h"
#include "levels/episode_levels_list.h"
#include "levels/level_reader.h"
#include "levels/profile_manager.h"
#include "localization/localization_manager.h"
#include "platform/analytics.h"
#include "puzzle/game_play.h"
#include "puzzle/input_manager.h"
#include "screens/ui_controller.h"
#include "services/ad_manager.h"
#include "services/crosspromo_asset.h"
#include "services/firebase_analytics_handler.h"
#include "services/first_start.h"

namespace ws::app {

using namespace eng;
using namespace eng::ui;

namespace {

// Resident memory of this process in KiB (0 where /proc is missing).
long residentKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::char_traits<char>::length(field));
    return 0;
}

}  // namespace

// Plays the game by tapping what a player would tap: Play on the home screen, the tile that holds
// the next letter of the answer, Continue on the level-complete screen. One tap a frame, through the
// input dispatcher, so the game's own input lock and handlers decide what happens.
class AutoPlayer : public ComponentT<AutoPlayer> {
public:
    int target = 0;
    int solved = 0;

    void start() override {
        started_ = std::chrono::steady_clock::now();
        startFrame_ = engine().time().frameCount;
    }

    void update() override {
        engine().requestFrame();
        if (solved >= target) {
            finish();
            return;
        }
        UIController* ui = UIController::Instance();
        InputDispatcher* input = InputDispatcher::current();
        if (!input) return;
        // First run: the privacy gate comes before everything.
        if (Object* accept = engine().findPath("Canvas/ForcedPrivacyPolicy/Panel/Accept");
            accept && accept->activeInHierarchy()) {
            input->tap(accept);
            return;
        }
        // The rate-us offer after a run of wins: a player who says later, so the next level loads.
        if (ui->rateUsScreen && ui->rateUsScreen->activeInHierarchy()) {
            if (Object* later = ui->rateUsScreen->find("Panel/Later")) input->tap(later);
            return;
        }
        if (ui->levelCompleteScreen && ui->levelCompleteScreen->activeInHierarchy()) {
            if (Object* cont = ui->levelCompleteScreen->find("Card/Continue"); cont && input->tap(cont)) {
                ++solved;
                if (solved == 20) rssAt20_ = residentKiB("VmRSS:");
            }
            return;
        }
        if (ui->gameScreen && ui->gameScreen->activeInHierarchy()) {
            tapNextLetter(*input);
            return;
        }
        // Every level solved: the game offers the episode list; play on from the first level again.
        if (ui->levelScreen && ui->levelScreen->activeInHierarchy()) {
            if (Object* row = ui->levelScreen->find("List/Content/Level-1")) input->tap(row);
            return;
        }
        if (ui->episodeScreen && ui->episodeScreen->activeInHierarchy()) {
            if (Object* row = ui->episodeScreen->find("List/Content/episode-1")) input->tap(row);
            return;
        }
        if (ui->homeScreen && ui->homeScreen->activeInHierarchy()) {
            if (Object* play = ui->homeScreen->find("Play")) input->tap(play);
        }
    }

private:
    void tapNextLetter(InputDispatcher& input) {
        GamePlay* game = GamePlay::Instance();
        AnswerPanel* row = game->answerPanel;
        InputPanel* pool = game->inputPanel;
        if (!row || !pool || !GamePlay::thisLevel) return;
        const std::u32string& answer = pool->thisLevelAnswer();
        if (row->GetAnswerCharCount() != static_cast<int>(answer.size())) return;  // not laid out yet
        for (int i = 0; i < row->GetAnswerCharCount(); ++i) {
            AnswerChar* slot = row->GetAnswerChar(i);
            if (!slot) return;
            if (!slot->isEmpty()) {
                // A wrong letter (a hint or a stray tap put it there): send it back first.
                if (slot->GetCharacter() != answer[i]) {
                    input.tap(slot->object());
                    return;
                }
                continue;
            }
            for (int t = 0; t < pool->poolSize(); ++t) {
                InputChar* tile = pool->tile(t);
                if (tile && !tile->isEmpty() && tile->GetCharacter() == answer[i]) {
                    input.tap(tile->object());
                    return;
                }
            }
            return;
        }
    }

    void finish() {
        if (done_) return;
        done_ = true;
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        auto frames = engine().time().frameCount - startFrame_;
        long rss = residentKiB("VmRSS:");
        char line[320];
        std::snprintf(line, sizeof line,
                      "autoplay: %d levels in %.2f s (%.1f levels/s), %llu frames (%.3f ms a frame); memory %ld KiB "
                      "after 20 levels, %ld KiB after %d, peak %ld KiB",
                      solved, secs, secs > 0 ? solved / secs : 0.0, static_cast<unsigned long long>(frames),
                      frames ? secs * 1000 / static_cast<double>(frames) : 0.0, rssAt20_, rss, solved,
                      residentKiB("VmHWM:"));
        Log::info(line);
        engine().requestExit();
    }

    std::chrono::steady_clock::time_point started_;
    std::uint64_t startFrame_ = 0;
    long rssAt20_ = 0;
    bool done_ = false;
};

namespace {

// What the game's preparation reads ahead for the scene (see registerGame).
struct AheadOfScene {
    std::shared_ptr<eng::ahead::Steps> services;  // the main thread helps with these
    std::shared_future<void> levels;
};
AheadOfScene& aheadOfScene() {
    static AheadOfScene a;
    return a;
}

// The back key's sound: read ahead, then given to the controller.
constexpr const char* kBackSound = "Sounds/back";

// The screens buildGameScene leaves for after the first frame; empty once they are built.
std::function<void()>& laterScreens() {
    static std::function<void()> build;
    return build;
}

}  // namespace

bool buildGameScene(Engine& e, const Options& options) {
    registerLayoutTypes();
    std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    platform::analytics::setOutputPath((std::filesystem::path(dataDir) / "analytics.jsonl").string());

    Object* canvasObj = e.createObject("Canvas");
    canvasObj->addComponent<Canvas>();
    auto* scaler = canvasObj->addComponent<CanvasScaler>();
    scaler->setReferenceResolution({1080, 1920});
    scaler->setMatchWidthOrHeight(0.5f);
    // Any window shape shows the whole portrait game, on the background colour around it.
    scaler->setMode(CanvasScaler::Mode::Letterbox);
    if (auto* ui = UiSystem::current()) ui->clearColor = Theme::current().paletteColor("background");
    Object* bg = e.createObject("Background", canvasObj);
    bg->rect.stretch();
    bg->addComponent<Image>()->setColor(Theme::current().paletteColor("background"));

    if (aheadOfScene().services) aheadOfScene().services->finish();
    // Services, in the order their creation steps depend on each other: the language first (the
    // progress keys carry its code), then the profile, the controller and the rest.
    Object* services = e.createObject("Services");
    services->setActive(false);
    services->addComponent<LocalizationManager>();
    services->addComponent<ProfileManager>();
    auto* ui = services->addComponent<UIController>();
    services->addComponent<LevelReader>();
    auto* input = services->addComponent<InputManager>();
    input->eventSystem = InputDispatcher::current();
    services->addComponent<FirebaseAnalyticsHandler>();
    services->addComponent<CurrencyManager>();
    services->addComponent<AdManager>();

    Object* sfx = e.createObject("Sound", services);
    auto* sfxSource = sfx->addComponent<AudioSource>();
    sfxSource->playOnAwake = false;
    auto* audio = sfx->addComponent<AudioController>();
    audio->source.reset(sfxSource);
    audio->assignDefaultClips();
    Object* music = e.createObject("Music", services);
    auto* musicSource = music->addComponent<AudioSource>();
    musicSource->playOnAwake = false;
    musicSource->loop = true;
    auto* bgm = music->addComponent<BGMusic>();
    bgm->bgAudio.reset(musicSource);
    bgm->assignDefaultClips();
    // The first tune plays from the start; screens may choose the other one.
    musicSource->clip = bgm->music1;

    ui->UICanvas = canvasObj;
    ui->escClip = Resources::loadAudioClip(kBackSound);

    // Screens, bottom to top. The first frame shows the home screen or, on a first run, the privacy
    // notice covering it: those are built now, the others once that frame is on screen (see
    // completeGameScene), in their places between these. A first run's home screen is one of the
    // others: its layout, the largest, is then off the path to that frame.
    // The screens that do not need the saved game (it may still be on its way from the disk) go in
    // first, a returning player's home screen, which does, after them. Where each ends up is the
    // start-up's to say: the screen it shows is brought to the top.
    auto privacyAccepted = std::make_shared<com::Tarvix::GameEvents::GameEvent>("PrivacyAccepted");
    Object* forcedPrivacy = buildForcedPrivacyScreen(canvasObj, privacyAccepted);
    // One list for the more-games screen and the start-up that overwrites it from remote data.
    auto crosspromo = CrosspromoAsset::Load();
    buildFadeOverlay(canvasObj);
    instantiateLayout("Prefabs/UIScreens/NoticeBanner", canvasObj);  // saved-game notices, over every screen
    if (FirstStart::PolicyAccepted()) ui->homeScreen = buildHomeScreen(canvasObj);
    buildPlatformServices(services, options, privacyAccepted);
    services->setActive(true);

    StartupWiring wiring;
    wiring.forcedPrivacyScreen = forcedPrivacy;
    wiring.homeScreen = ui->homeScreen;
    wiring.privacyAccepted = privacyAccepted;
    wiring.crosspromo = crosspromo;
    if (aheadOfScene().levels.valid()) aheadOfScene().levels.wait();
    wiring.levels = LevelInfo::Load(1);
    Ref<FirstStart> firstStart(buildFirstStart(nullptr, wiring));

    Ref<Object> canvasRef(canvasObj), bgRef(bg), homeRef(ui->homeScreen), privacyRef(forcedPrivacy),
        servicesRef(services);
    laterScreens() = [=] {
        Object* canvas = canvasRef.get();
        UIController* controller = UIController::Instance();
        if (!canvas || !controller) return;
        // Builds a group of screens (appended to the canvas) and moves them to just above `below`.
        auto placed = [canvas](Object* below, const std::function<void()>& build) {
            const size_t first = canvas->children().size();
            build();
            int at = below ? below->siblingIndex() + 1 : static_cast<int>(first);
            std::vector<Object*> added;
            for (size_t i = first; i < canvas->children().size(); ++i) added.push_back(canvas->children()[i].get());
            for (Object* o : added) o->setSiblingIndex(at++);
        };
        Object* home = homeRef.get();
        if (!home) {
            placed(bgRef.get(), [&] { home = buildHomeScreen(canvas); });
            controller->homeScreen = home;
            if (FirstStart* fs = firstStart.get()) fs->homeScreen.reset(home);
        }
        placed(home, [&] {
            buildGameScreen(canvas);
            buildEpisodeScreens(canvas, *controller);
            buildHintDialogs(canvas, *controller);
            buildRatingPrompts(canvas, servicesRef.get(), *controller);
            buildSettingsScreens(canvas, *controller);
            buildLanguageScreen(canvas, *controller);
        });
        placed(privacyRef.get(), [&] {
            controller->privacyPolicyScreen = buildPrivacyPolicyScreen(canvas);
            buildShareScreens(canvas, *controller, crosspromo);
        });
    };
    e.markDirty();
    return true;
}

bool completeGameScene() {
    auto build = std::move(laterScreens());
    laterScreens() = nullptr;
    if (!build) return false;
    build();
    return true;
}

void startAutoplay(int levels) {
    Object* o = engine().createObject("AutoPlayer");
    o->addComponent<AutoPlayer>()->target = levels;
}

namespace {

// The layout files the scene builds at start, in the order it asks for them: read on workers while
// SDL starts.
const std::vector<std::string>& sceneLayoutFiles() {
    static const std::vector<std::string> paths = {
        // The first frame's (the privacy notice alone on a first run)
        "Prefabs/UIScreens/ForcedPrivacyPolicy",
        kHomeLayout,
        "Prefabs/UIScreens/FadeOverlay",
        "Prefabs/UIScreens/NoticeBanner",
        // and the rest of the scene's, built once that frame is shown
        "Prefabs/UIScreens/GameScreen",
        "Prefabs/UIScreens/LevelComplete",
        "Prefabs/Items/LetterTile",
        "Prefabs/UIScreens/EpisodeScreen",
        "Prefabs/UIScreens/LevelScreen",
        "Prefabs/UIScreens/RevealCharacterPopup",
        "Prefabs/UIScreens/RemoveLettersPopup",
        "Prefabs/UIScreens/GetMoreCoins",
        "Prefabs/UIScreens/RateUs",
        "Prefabs/UIScreens/Settings",
        "Prefabs/UIScreens/ResetProgressConfirmation",
        "Prefabs/UIScreens/QuitGame",
        "Prefabs/UIScreens/CommonPopup",
        "Prefabs/UIScreens/SelectLanguage",
        "Prefabs/UIScreens/PrivacyPolicy",
        "Prefabs/UIScreens/MoreGames",
        "Prefabs/UIScreens/SharePanel",
    };
    return paths;
}

// Every other layout file (list rows and items spawned while playing): built on workers once the
// first frame is shown, off the path to it, and ready before a screen spawns them.
std::vector<std::string> laterLayoutFiles() {
    const auto& scene = sceneLayoutFiles();
    std::vector<std::string> paths;
    std::error_code ec;
    for (const char* folder : {"Prefabs/UIScreens", "Prefabs/Items"}) {
        std::vector<std::string> found;
        for (auto it = std::filesystem::directory_iterator(std::filesystem::path(Resources::root()) / folder, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".json")
                found.push_back(std::string(folder) + "/" + it->path().stem().string());
        std::sort(found.begin(), found.end());
        for (auto& f : found)
            if (std::find(scene.begin(), scene.end(), f) == scene.end()) paths.push_back(f);
    }
    return paths;
}

}  // namespace

void registerGame() {
    GameHooks& hooks = gameHooks();
    // The workers register the component types themselves: that is off the main thread too.
    hooks.prepare = [](const Options&) {
        // Two workers: each thread started now changes the memory map that every other thread's
        // first touch of a page may wait behind, and the first frame needs few files. The rest
        // get more once it is shown.
        prebuildLayouts(sceneLayoutFiles(), registerLayoutTypes, 2);
        // What the scene reads first, parsed into the resource cache on other cores while the main
        // thread makes the frame; buildGameScene waits for each just before it reads it.
        // One thread for both (a thread's start costs the main thread too): the services' data
        // first, which the scene needs first, then the levels list.
        auto services = std::make_shared<eng::ahead::Steps>(std::vector<std::function<void()>>{
            [] { (void)Theme::current(); },  // while the layout workers register the component types
            [] { LocalizationInfo::Load(); },
            [] { AudioController::preloadDefaultClips(); },
            [] { BGMusic::preloadDefaultClips(); },
            [] { Resources::loadAudioClip(kBackSound); },
            [] { CrosspromoAsset::Load(); },
        });
        aheadOfScene().services = services;
        aheadOfScene().levels = eng::ahead::start([services] {
            services->run();
            LevelInfo::Load(1);
            EpisodeLevelsList::Load();  // the home screen's level line reads it
        });
    };
    hooks.firstFrameShown = [] { prebuildLayouts(laterLayoutFiles()); };
    hooks.buildScene = buildGameScene;
    hooks.completeScene = completeGameScene;
    hooks.topOfStack = [] { return UIController::TopOfStack(); };
    hooks.autoplay = startAutoplay;
}

}  // namespace ws::app
