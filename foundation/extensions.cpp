/*
 * Lets code that has no component of its own run timed routines by lending it a shared host
 * component, which is created by the first start. The text search and the template test are
 * independent of that host.
 */
#include "foundation/extensions.h"

#include "foundation/text.h"

namespace com::Tarvix::Common {

eng::RoutineHandle Extensions::StartRoutine(eng::Routine routine, std::string name) {
    if (!cHelper) {
        eng::Object* host = eng::engine().createObject("RoutineHost");
        // Persistence keeps the host, and the routines running on it, across scene loads.
        host->setPersistent(true);
        cHelper.reset(host->addComponent<RoutineHost>());
    }
    return cHelper->startRoutine(std::move(routine), std::move(name));
}

void Extensions::StopRoutine(const eng::RoutineHandle& handle) {
    // Without a host, no routine has been started through this class, so there is nothing to stop.
    if (cHelper) cHelper->stopRoutine(handle);
}

void Extensions::StopRoutine(std::string_view name) {
    if (cHelper) cHelper->stopRoutine(name);
}

bool Extensions::Contains(std::optional<std::string_view> source, std::optional<std::string_view> toCheck,
                          StringComparison comparison) {
    if (!source || !toCheck) return false;
    switch (comparison) {
        case StringComparison::CurrentCultureIgnoreCase:
        case StringComparison::InvariantCultureIgnoreCase:
        case StringComparison::OrdinalIgnoreCase:
            // Both sides lower-cased code point by code point, then searched as plain text.
            return text::FoldCase(*source).find(text::FoldCase(*toCheck)) != std::string::npos;
        // The remaining modes compare bytes exactly: "Tarvix" does not contain "tar". An empty
        // search text is found in any source.
        default: return source->find(*toCheck) != std::string_view::npos;
    }
}

bool Extensions::IsTemplate(const eng::Component* component) {
    return component && component->object() && component->object()->sceneName().empty();
}

}  // namespace com::Tarvix::Common
