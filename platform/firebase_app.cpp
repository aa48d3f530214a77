/*
 * Answers the start-up dependency check from a setting and holds the single app object. The check
 * returns a pending task at once, and a job queued on the main thread completes it later through
 * the shared completion source.
 */
#include "platform/firebase_app.h"

#include "engine/assets/settings.h"

namespace platform::firebase {

const char* toString(DependencyStatus s) {
    switch (s) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators, which is reported as the general failure.
    return "UnavailableOther";
}

Task<DependencyStatus> App::CheckAndFixDependenciesAsync() {
    TaskCompletionSource<DependencyStatus> source;
    // Read the setting when the answer is given, as the real check looks at the device then.
    detail::runOnMainThread([source]() mutable {
        bool available = eng::Settings::getBool("remoteDependencyAvailable", true);
        source.setResult(available ? DependencyStatus::Available : DependencyStatus::UnavailableOther);
    });
    return source.task();
}

App& App::DefaultInstance() {
    // Built on the first call and kept until the program exits.
    static App app;
    return app;
}

}  // namespace platform::firebase
