#pragma once
// Stand-in for a user-consent SDK: consent information update, form availability, form load,
// consent status and a form shown in the game (a small dialog the player answers: Agree, Disagree
// or Close), drawn like the house ads on its own canvas above every screen.
//
// Behaviour comes from the settings, so every path of the game can be played:
//   consent.required (bool)           the player is where consent is required
//   consent.formAvailable (bool)      the update reports a form to load
//   consent.updateFails (bool)        the consent information update fails
//   consent.loadFails (bool)          loading the form fails
//   consent.showFails (bool)          showing the form fails (the dismissal reports an error)
//   consent.delaySeconds (number)     time from a request to its result (real seconds)
//   consent.testDeviceHashedId (text) the test device the game's debug settings name
//
// Agree and Disagree are answers: the status becomes obtained and stays so (kept in the store);
// Close dismisses the form unanswered, so the status stays required. Callbacks reach the game on
// the main thread on a later frame, never inside the call that caused them. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Object;
}

namespace platform::consent {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
const char* toString(ConsentStatus s);

enum class DebugGeography { Disabled, EEA, NotEEA };

struct FormError {
    int ErrorCode = 0;
    std::string Message;
    // The record's text form names its type only, like the vendor's; the code and message are in
    // the fields (and in the SDK's own warning line).
    std::string ToString() const;
};

struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings consentDebugSettings;
};

class ConsentInformation {
public:
    using UpdateCallback = std::function<void(std::shared_ptr<FormError>)>;
    static void Update(const ConsentRequestParameters& request, UpdateCallback onUpdated);
    // Unknown until an update has succeeded.
    static ConsentStatus GetConsentStatus();
    static bool IsConsentFormAvailable();
    // Forgets the answer and the status (the store key goes too).
    static void Reset();
};

class ConsentForm {
public:
    using LoadCallback = std::function<void(std::shared_ptr<ConsentForm>, std::shared_ptr<FormError>)>;
    using DismissCallback = std::function<void(std::shared_ptr<FormError>)>;
    // Delivers a form or an error, on a later frame.
    static void Load(LoadCallback onLoaded);
    // `onDismissed` runs once the player has closed the form (an error when it could not show).
    // A form shows once.
    void Show(DismissCallback onDismissed);

private:
    bool shown_ = false;
};

// Store key of the player's answer (1 once answered).
inline constexpr const char* kAnsweredKey = "consentAnswered";

// The test-device identifier of the settings ("" when none).
std::string TestDeviceHashedId();

// For tests and automation: the scene object the form is drawn on (created on first use) and
// whether a form is on screen.
eng::Object* SdkObject();
bool FormShowing();

// Registers the form's component with the layout loader (done on first use as well).
void RegisterLayoutTypes();

}  // namespace platform::consent
