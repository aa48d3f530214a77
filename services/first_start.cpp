/*
 * Takes the game from launch to a configured state along two independent paths. The privacy path
 * shows either the home screen or the forced notice, and swaps them when PrivacyAcceptedEvt is
 * raised. The configuration path begins with the Firebase dependency check, whose answer launches
 * doConfigFirebase; that routine loads remote values, applies the level order and the
 * cross-promotion list, and then sets GameSystems::FirebaseInitialized. Neither path waits for the
 * other, so the home screen can be up before remote changes are applied.
 */
#include "services/first_start.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/assets/settings.h"
#include "engine/store/key_value_store.h"
#include "foundation/application.h"
#include "foundation/ui_extentions.h"
#include "platform/firebase_app.h"
#include "platform/remote_config.h"

namespace fb = platform::firebase;

namespace {

const char* kTag = " Firebase RemoteConfig: ";

std::string infoUrl() {
    return eng::Settings::getString("infoUrl", eng::Settings::getString("storeUrl", "https://example.com/wordsight"));
}

std::string storeName() {
    std::string n = com::Tarvix::Common::ShortTypeName(typeid(eng::KeyValueStore));
    for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

const char* trueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

bool FirstStart::PolicyAccepted(const std::string& key) {
    auto& prefs = eng::KeyValueStore::prefs();
    return prefs.hasKey(key) && prefs.getInt(key) == 1;
}

void FirstStart::awake() {
    GameSystems::FirebaseInitialized = false;
    eng::engine().setMultiTouch(false);
    crashlyticsDone = false;
    hasPolicy = PolicyAccepted(privacyPolicyKey);
    if (hasPolicy) {
        if (homeScreen) UIExtentions::Activate(homeScreen.get());
    } else {
        PrivacyAcceptedEvt.AddEventListener(this, &FirstStart::HandlePrivacyAccepted);
        if (forcedPrivacyPolicyScreen) UIExtentions::Activate(forcedPrivacyPolicyScreen.get());
    }

    eng::Ref<FirstStart> self(this);
    fb::App::CheckAndFixDependenciesAsync().ContinueWith([self](const platform::Task<fb::DependencyStatus>& task) {
        FirstStart* me = self.get();
        if (!me) return;
        // A faulted or cancelled check has no result to read and is treated as unavailable.
        fb::DependencyStatus status =
            task.isCompletedSuccessfully() ? task.result() : fb::DependencyStatus::UnavailableOther;
        if (status == fb::DependencyStatus::Available) {
            (void)fb::App::DefaultInstance();
            me->startRoutine(me->doConfigFirebase(), "doConfigFirebase");
        } else {
            // This branch starts no routine, so FirebaseInitialized stays false unless
            // ConfigFirebase is called.
            eng::Log::error(std::string("Could not resolve all Firebase dependencies: ") + fb::toString(status));
        }
        // Set on failure too: it means that the check has answered, not that it succeeded. The
        // routine started above waits for it before it reports the end.
        me->crashlyticsDone = true;
    });
}

void FirstStart::remap(const eng::CloneMap& m) {
    m.remap(forcedPrivacyPolicyScreen);
    m.remap(homeScreen);
}

void FirstStart::EmpiezaPolitica() {
    PrivacyAcceptedEvt.AddEventListener(this, &FirstStart::HandlePrivacyAccepted);
    if (forcedPrivacyPolicyScreen) UIExtentions::Activate(forcedPrivacyPolicyScreen.get());
}

void FirstStart::ConfigFirebase() { startRoutine(doConfigFirebase(), "doConfigFirebase"); }

void FirstStart::HandlePrivacyAccepted() {
    PrivacyAcceptedEvt.RemoveEventListener(this, &FirstStart::HandlePrivacyAccepted);
    if (forcedPrivacyPolicyScreen) UIExtentions::Deactivate(forcedPrivacyPolicyScreen.get());
    auto& prefs = eng::KeyValueStore::prefs();
    // PolicyAccepted looks for this 1 at the next start. Under the default key it is also the
    // value BannerControl::update polls, so accepting opens the banner gate in the running
    // session.
    prefs.setInt(privacyPolicyKey, 1);
    prefs.flush();
    if (homeScreen) UIExtentions::Activate(homeScreen.get());
}

eng::Routine FirstStart::doConfigFirebase() {
    auto& rc = fb::RemoteConfig::DefaultInstance();
    eng::Log::info(std::string(kTag) + "Start");
    std::vector<std::pair<std::string, fb::DefaultValue>> defaults = {
        {"ads_freq_interstitial", 4}, {"levels_order_change", std::string()}, {"crosspromotion", std::string()},
        {"info_url", infoUrl()},      {"use_test_ads", std::string("false")},
    };
    auto setDefaults = rc.SetDefaultsAsync(defaults);
    co_await platform::waitFor(setDefaults);

    eng::Log::info(std::string(kTag) + "set Defaults");
    eng::Log::info(std::string(kTag) + "Getting remote data");
    auto fetch = rc.FetchAsync(0);
    co_await platform::waitFor(fetch);

    // The outcome of the fetch is only logged. Activation and the steps after it run even when it
    // failed, with whatever values the SDK then holds.
    eng::Log::info(std::string(kTag) + "Activating fetched data -> completed:" + trueFalse(fetch.isCompleted()) +
                   " | faulted:" + trueFalse(fetch.isFaulted()) + " | iscanceled: " + trueFalse(fetch.isCanceled()) +
                   " | Exception: " + fetch.error());
    auto activate = rc.ActivateAsync();
    co_await platform::waitFor(activate);

    auto& prefs = eng::KeyValueStore::prefs();
    // Must precede ChangeLevelsOrder, which reads the text back from the store. It is written even
    // when empty, so a withdrawn re-ordering does not survive from an earlier run.
    prefs.setString(kLevelsOrderKey, rc.GetValue(kLevelsOrderKey).StringValue());
    prefs.flush();
    eng::Log::info(std::string(kTag) + "Saving remote level change data to " + storeName());
    ChangeLevelsOrder();
    ConfigCrossPromo();

    co_await eng::wait_until([this] { return crashlyticsDone; });
    eng::Log::info(std::string(kTag) + "Ended");
    GameSystems::FirebaseInitialized = true;
}

void FirstStart::ConfigCrossPromo() {
    crosspromodata = fb::RemoteConfig::DefaultInstance().GetValue("crosspromotion").StringValue();
    if (crosspromodata.empty()) return;
    eng::Log::info(std::string(kTag) + " found crosspromo data:\n " + crosspromodata);
    if (!crosspromo) return;
    // With exceptions switched off, bad text gives a discarded value instead of a throw.
    nlohmann::json j = nlohmann::json::parse(crosspromodata, nullptr, false);
    if (j.is_discarded()) {
        eng::Log::warning("Remote crosspromotion is not valid JSON; the cross-promotion list is kept");
        return;
    }
    // "[]" is how an empty remote list is usually written: nothing to apply.
    if (j.is_array() && j.empty()) return;
    // Overwrite takes only an object, so a non-empty bare list ends in the warning below, whereas
    // LevelChangeData::FromJson accepts one.
    std::string error;
    if (!crosspromo->Overwrite(j, true, error))
        eng::Log::warning("Remote crosspromotion is not usable (" + error + "); the cross-promotion list is kept");
}
