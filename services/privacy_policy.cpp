/*
 * Handles the buttons of the privacy notice, the fading first-run overlay and the copying of
 * remote values into fields. Declining leads through an optional question to quit(), which saves
 * the preferences before asking the engine to exit. The overlay is driven by the stored acceptance
 * value and a delayed call: the call sets a flag, and update then advances the fade each frame
 * until the object is removed. The remote values are read only after
 * GameSystems::FirebaseInitialized turns true.
 */
#include "services/privacy_policy.h"

#include <algorithm>

#include "audio/audio_controller.h"
#include "engine/assets/settings.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/graphic.h"
#include "foundation/application.h"
#include "foundation/ui_extentions.h"
#include "platform/remote_config.h"
#include "platform/urls.h"
#include "puzzle/input_manager.h"
#include "services/ad_manager.h"

// --- PrivacyPolicy ---

void PrivacyPolicy::OnCloseButtonPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    AudioController::Instance()->PlayButtonClickSound();
    UIExtentions::Deactivate(object());
}

// With a confirmDecline object this only opens the question, and OnDeclineConfirmed does the
// quitting; without one it quits directly.
void PrivacyPolicy::OnDecline() {
    if (confirmDecline) {
        // A stray tap must not end the game: the player confirms first.
        if (!InputManager::Instance()->canInput(0, true)) return;
        AudioController::Instance()->PlayButtonClickSound();
        confirmDecline->setActive(true);
        eng::engine().markDirty();
        return;
    }
    quit();
}

void PrivacyPolicy::OnDeclineConfirmed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    quit();
}

void PrivacyPolicy::quit() {
    eng::Log::info("Privacy terms declined; quitting");
    // Written out before the exit is requested, so preference changes still held in memory are
    // stored.
    eng::KeyValueStore::prefs().flush();
    // The loop ends and the application quits as it does when its window is closed.
    eng::engine().requestExit();
}

void PrivacyPolicy::OnDeclineCancelled() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    AudioController::Instance()->PlayButtonClickSound();
    if (confirmDecline) confirmDecline->setActive(false);
    eng::engine().markDirty();
}

void PrivacyPolicy::update() {
    // The null test must come first. The back key acts here only while the question is switched
    // on; otherwise it is left alone.
    if (!confirmDecline || !confirmDecline->activeSelf() || !eng::engine().input().backKeyDown()) return;
    // The screen controller has already taken the input lock for this key press (the notice has no
    // row of its own in its back table), so it is not asked again here.
    AudioController::Instance()->PlayButtonClickSound();
    confirmDecline->setActive(false);
    eng::engine().markDirty();
}

void PrivacyPolicy::OnPrivacyLinkPressed() {
    if (!InputManager::Instance()->canInput(0, true)) return;
    AudioController::Instance()->PlayButtonClickSound();
    std::string url = eng::Settings::getString("privacyPolicyUrl", "");
    if (url.empty()) {
        eng::Log::warning("No privacy policy address in the settings (privacyPolicyUrl)");
        return;
    }
    platform::urls::open(url);
}

// --- Desaparece ---

int Desaparece::privacy() const { return eng::KeyValueStore::prefs().getInt(KeyPolicy, 0); }

void Desaparece::awake() {
    // With no target set, the component removes its own object; the later steps rely on this
    // fallback.
    if (!objetoDesaparece) objetoDesaparece.reset(object());
    // Remembers that the target was visible, which update requires before it removes the overlay
    // on acceptance.
    if (objetoDesaparece->activeInHierarchy()) objetoActivo = true;
    if (auto* image = getComponent<eng::ui::Image>()) {
        eng::Color c = image->color();
        // Only an alpha of exactly 0 is raised to 1, so an image authored as invisible can be
        // seen; an alpha of 0.5 stays.
        if (c.a == 0) {
            c.a = 1;
            image->setColor(c);
        }
        colorActivo = image->color();
    }
    // An absent key reads as 0 and keeps the overlay. Here only the value 1 removes it, while
    // start() removes it for any value other than 0.
    if (privacy() == 1) eng::destroy(objetoDesaparece.get());
}

void Desaparece::start() {
    if (privacy() != 0) {
        eng::destroy(objetoDesaparece.get());
    } else {
        // This 3 s wait comes on top of the fade: with tiempoDesaparece at its default of 3, the
        // overlay lasts about 6 s.
        invoke("EmpiezaTiempoDisolve", 3, [this] { EmpiezaTiempoDisolve(); });
    }
}

void Desaparece::update() {
    if (empiezaTiempo) DisolveColor();
    // objetoActivo is cleared after the removal, so it is not repeated in a later frame.
    if (privacy() == 1 && objetoActivo && objetoDesaparece && objetoDesaparece->activeInHierarchy()) {
        DesapareceObjeto();
        objetoActivo = false;
    }
}

void Desaparece::DisolveColor() {
    // timer is the faded share, not seconds, and its last step can pass 1, hence the clamp. With
    // tiempoDesaparece = 3 a frame of 0.3 s adds 0.1.
    float t = std::clamp(timer, 0.f, 1.f);
    eng::Color c{eng::lerp(colorA.r, colorB.r, t), eng::lerp(colorA.g, colorB.g, t), eng::lerp(colorA.b, colorB.b, t),
                 eng::lerp(colorA.a, colorB.a, t)};
    if (auto* image = getComponent<eng::ui::Image>()) image->setColor(c);
    colorActivo = c;
    // The frame that brings timer to 1 does not remove anything yet: the next update sets the full
    // colorB first and then takes this branch's other side.
    if (timer < 1) {
        // A fade of no length ends at once.
        timer = tiempoDesaparece > 0 ? timer + static_cast<float>(eng::time().deltaTime) / tiempoDesaparece : 1.f;
        eng::engine().requestFrame();
    } else {
        DesapareceObjeto();
        empiezaTiempo = false;
    }
}

void Desaparece::DesapareceObjeto() {
    // Hides this object at once, also when the target to destroy is a different one.
    object()->setActive(false);
    if (objetoDesaparece) eng::destroy(objetoDesaparece.get());
}

// --- RemoteConfigMain ---

void RemoteConfigMain::awake() {
    GameSystems::AdsInitialized = false;
    startRoutine(WaitForRemoteConfig(), "WaitForRemoteConfig");
}

// Looks at the flag once a frame with no time limit; until it is set, the fields keep their
// defaults.
eng::Routine RemoteConfigMain::WaitForRemoteConfig() {
    while (!GameSystems::FirebaseInitialized) co_await eng::next_frame();
    auto& rc = platform::firebase::RemoteConfig::DefaultInstance();
    test = rc.GetValue("use_test_ads").StringValue();
    std::string freq = rc.GetValue("ads_freq_interstitial").StringValue();
    if (!AdManager::ParseLevelsForInterstitial(freq, frecuenciaAnuncios)) {
        eng::Log::warning("Remote value ads_freq_interstitial \"" + freq + "\" is not a decimal integer; using " +
                          std::to_string(AdManager::kDefaultLevelsForInterstitial));
        // Assigned explicitly, so the field does not depend on what a failed parse left in it.
        frecuenciaAnuncios = AdManager::kDefaultLevelsForInterstitial;
    }
    version = rc.GetValue("version").StringValue();
}
