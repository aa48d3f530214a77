#pragma once
// Stand-in for the analytics/remote-configuration SDK's app object and its start-up dependency
// check. The check answers asynchronously, like the vendor's: the task is pending when returned and
// finishes at the start of the next frame. Its answer is the setting "remoteDependencyAvailable"
// (default true), so a device without the services can be played through by setting it to false.
#include <string>

#include "platform/task.h"

namespace platform::firebase {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdaterequired,
    UnavailableUpdating,
    UnavailableOther,
};

// The status name as the SDK prints it ("Available", "UnavailableOther", ...).
const char* toString(DependencyStatus s);

class App {
public:
    // Pending until the next frame; then Available, or UnavailableOther when the setting says the
    // services are missing on this device.
    static Task<DependencyStatus> CheckAndFixDependenciesAsync();

    // The default app instance; always the same object.
    static App& DefaultInstance();

    const std::string& name() const { return name_; }

private:
    App() = default;
    std::string name_ = "__FIRAPP_DEFAULT";
};

}  // namespace platform::firebase
