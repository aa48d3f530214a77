/*
 * Simulates a consent flow whose status and form availability live in file-level variables shared
 * by all callers. The expected order is Update, Load, Show: Load reports an error until an update
 * has marked a form as available, and Show builds the panel whose answer is written to the
 * key-value store. Results pass through timers on one host object, so a callback runs after the
 * requesting call has returned. Failures arrive as a FormError with code 1 (update), 2 or 3 (load)
 * or 4 (show); a null error means success.
 */
#include "platform/consent.h"

#include <algorithm>

#include "engine/assets/settings.h"
#include "engine/core/engine.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/layout_schema.h"
#include "platform/sdk_host.h"

namespace platform::consent {

namespace {

constexpr int kSortOrder = 30100;  // above every screen and the house ads

struct Behaviour {
    bool required = false;
    bool formAvailable = true;
    bool updateFails = false;
    bool loadFails = false;
    bool showFails = false;
    double delaySeconds = 0.2;
    // Read afresh for each request, so a changed setting applies from the next call, while a
    // request already waiting keeps the copy it captured.
    static Behaviour fromSettings() {
        Behaviour b;
        b.required = eng::Settings::getBool("consent.required", false);
        b.formAvailable = eng::Settings::getBool("consent.formAvailable", true);
        b.updateFails = eng::Settings::getBool("consent.updateFails", false);
        b.loadFails = eng::Settings::getBool("consent.loadFails", false);
        b.showFails = eng::Settings::getBool("consent.showFails", false);
        // A negative delay is raised to zero, so -1 behaves like 0.
        b.delaySeconds = std::max(0.0, eng::Settings::getDouble("consent.delaySeconds", 0.2));
        return b;
    }
};

// Written by a successful Update, by an answer in the panel and by Reset; a failed update leaves
// it as it was.
ConsentStatus g_status = ConsentStatus::Unknown;
bool g_formAvailable = false;

eng::Ref<SdkHost> g_host;

SdkHost& host() { return SdkHost::get(g_host, "Consent", kSortOrder); }

// Logs the failure and builds the record handed to the callback. The log line comes first because
// the message is moved into the record afterwards.
std::shared_ptr<FormError> error(int code, std::string message) {
    eng::Log::warning("Consent: " + message + " (code " + std::to_string(code) + ")");
    return std::make_shared<FormError>(FormError{code, std::move(message)});
}

bool answered() { return eng::KeyValueStore::prefs().getInt(kAnsweredKey, 0) == 1; }

// The form on screen (Prefabs/UIScreens/ConsentForm): an answer or Close dismisses it.
class ConsentFormPanel : public eng::ComponentT<ConsentFormPanel> {
public:
    ConsentForm::DismissCallback onDismissed;

    void Agree() { answer(true); }
    void Disagree() { answer(true); }
    void Close() { answer(false); }

private:
    // Shared end of the three buttons. done_ makes the first press win, so a second press cannot
    // store an answer or report a dismissal again.
    void answer(bool answeredNow) {
        if (done_) return;
        done_ = true;
        if (answeredNow) {
            // Either answer is consent information the vendor keeps: the form is not asked again.
            g_status = ConsentStatus::Obtained;
            auto& prefs = eng::KeyValueStore::prefs();
            prefs.setInt(kAnsweredKey, 1);
            // Flushed at once so the answer does not wait for some later write of the store.
            prefs.flush();
        }
        // Taken out of the panel before the panel is destroyed, since the timer below must not
        // depend on the component's lifetime.
        auto cb = std::move(onDismissed);
        eng::destroy(object());
        // Close also reports a null error: dismissing without an answer is not a failure, and the
        // game has to read the status to tell the two apart.
        if (cb) host().after(0, [cb] { cb(nullptr); });
    }
    bool done_ = false;
};

// Set by Show and not cleared by hand, so the checks on it rely on the Ref testing false once the
// panel is gone.
eng::Ref<ConsentFormPanel> g_showing;

}  // namespace

const char* toString(ConsentStatus s) {
    switch (s) {
        case ConsentStatus::Unknown: return "Unknown";
        case ConsentStatus::NotRequired: return "NotRequired";
        case ConsentStatus::Required: return "Required";
        case ConsentStatus::Obtained: return "Obtained";
    }
    return "Unknown";
}

std::string FormError::ToString() const { return "platform::consent::FormError"; }

void RegisterLayoutTypes() {
    // The flag makes repeated calls harmless; Show calls this before building each form, whether
    // or not start-up code already did.
    static bool done = false;
    if (done) return;
    done = true;
    eng::ui::LayoutRegistry::instance().add<ConsentFormPanel>("ConsentFormPanel",
                                                              [](eng::ui::Schema<ConsentFormPanel>& s) {
                                                                  s.handler("Agree", &ConsentFormPanel::Agree)
                                                                      .handler("Disagree", &ConsentFormPanel::Disagree)
                                                                      .handler("Close", &ConsentFormPanel::Close);
                                                              });
}

std::string TestDeviceHashedId() { return eng::Settings::getString("consent.testDeviceHashedId", ""); }

eng::Object* SdkObject() { return host().object(); }

bool FormShowing() { return static_cast<bool>(g_showing); }

void ConsentInformation::Update(const ConsentRequestParameters& request, UpdateCallback onUpdated) {
    Behaviour b = Behaviour::fromSettings();
    const auto& ids = request.consentDebugSettings.testDeviceHashedIds;
    if (request.consentDebugSettings.debugGeography != DebugGeography::Disabled && !ids.empty())
        eng::Log::info("Consent: debug settings for " + std::to_string(ids.size()) + " test device(s)");
    // The switches were captured when the request was made, but the stored answer is looked up
    // when the timer fires, so an answer given in between counts.
    host().after(b.delaySeconds, [b, cb = std::move(onUpdated)] {
        if (b.updateFails) {
            if (cb) cb(error(1, "consent information update failed (consent.updateFails is set)"));
            return;
        }
        // The setting outranks the stored answer. With consent.required false the status is
        // NotRequired even if the store holds 1; with it true, a stored 1 gives Obtained and a
        // missing key gives Required.
        g_status = !b.required  ? ConsentStatus::NotRequired
                   : answered() ? ConsentStatus::Obtained
                                : ConsentStatus::Required;
        // Both globals are updated before the callback runs, so the game can query them or call
        // Load from inside it.
        g_formAvailable = b.formAvailable;
        if (cb) cb(nullptr);
    });
}

ConsentStatus ConsentInformation::GetConsentStatus() { return g_status; }

bool ConsentInformation::IsConsentFormAvailable() { return g_formAvailable; }

void ConsentInformation::Reset() {
    g_status = ConsentStatus::Unknown;
    g_formAvailable = false;
    // The store is touched only while an engine exists; without one, just the in-memory state is
    // reset.
    if (eng::Engine::hasCurrent()) eng::KeyValueStore::prefs().deleteKey(kAnsweredKey);
}

void ConsentForm::Load(LoadCallback onLoaded) {
    Behaviour b = Behaviour::fromSettings();
    // Form availability is tested when the timer fires, not when Load is called, so an update that
    // finishes during the delay is taken into account. A forced load failure (code 2) is reported
    // ahead of a missing form (code 3).
    host().after(b.delaySeconds, [b, cb = std::move(onLoaded)] {
        if (!cb) return;
        if (b.loadFails) {
            cb(nullptr, error(2, "the consent form could not be loaded (consent.loadFails is set)"));
        } else if (!g_formAvailable) {
            cb(nullptr, error(3, "no consent form is available"));
        } else {
            eng::Log::info(std::string("Consent: form loaded (status ") + toString(g_status) + ")");
            cb(std::make_shared<ConsentForm>(), nullptr);
        }
    });
}

void ConsentForm::Show(DismissCallback onDismissed) {
    std::string why;
    // The first reason that applies is kept; an empty text means the form may be built.
    if (shown_)
        why = "this consent form has already been shown";
    else if (g_showing)
        why = "another consent form is showing";
    else if (Behaviour::fromSettings().showFails)
        why = "the consent form could not be shown (consent.showFails is set)";
    // Marked even when showing fails, so a form object is used up by its first Show and a retry
    // needs a newly loaded one.
    shown_ = true;
    eng::Object* form = nullptr;
    if (why.empty()) {
        RegisterLayoutTypes();
        if (const eng::Object* t = eng::ui::layoutTemplate("Prefabs/UIScreens/ConsentForm"))
            form = eng::engine().instantiate(*t, host().object());
        // A layout without the panel component could never report a dismissal, so the partly built
        // object is destroyed and the case is treated as a failure.
        if (!form || !form->getComponent<ConsentFormPanel>()) {
            if (form) eng::destroy(form);
            form = nullptr;
            why = "the consent form could not be built";
        }
    }
    if (!why.empty()) {
        auto e = error(4, why);
        // Deferred like the successful path, so the caller never gets its callback from inside
        // Show.
        host().after(0, [e, cb = std::move(onDismissed)] {
            if (cb) cb(e);
        });
        return;
    }
    form->setName("Form");
    auto* panel = form->getComponent<ConsentFormPanel>();
    // Attached before the form is activated, so the callback is in place by the time a button can
    // be pressed.
    panel->onDismissed = std::move(onDismissed);
    form->setActive(true);
    g_showing.reset(panel);
    eng::Log::info("Consent: form shown");
    eng::engine().markDirty();
}

}  // namespace platform::consent
