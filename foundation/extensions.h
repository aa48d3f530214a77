#pragma once
// Framework helpers: run timed routines from static code, string search with a comparison mode,
// template test and list refill.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"

// Host of the routines started through com::Tarvix::Common::Extensions.
class RoutineHost : public eng::ComponentT<RoutineHost> {};

namespace com::Tarvix::Common {

enum class StringComparison {
    CurrentCulture,
    CurrentCultureIgnoreCase,
    InvariantCulture,
    InvariantCultureIgnoreCase,
    Ordinal,
    OrdinalIgnoreCase,
};

class Extensions {
public:
    // The shared host, created on first use on a persistent object named after its class.
    static inline eng::Ref<RoutineHost> cHelper;

    static eng::RoutineHandle StartRoutine(eng::Routine routine, std::string name = {});
    static void StopRoutine(const eng::RoutineHandle& handle);
    static void StopRoutine(std::string_view name);

    // False when either text is missing (std::nullopt).
    static bool Contains(std::optional<std::string_view> source, std::optional<std::string_view> toCheck,
                         StringComparison comparison);

    // Whether the component's object is in no loaded scene (a template that was loaded, not placed).
    static bool IsTemplate(const eng::Component* component);

    template <typename T, typename Source>
    static void FillWith(std::vector<T>& target, const Source& source) {
        target.clear();
        for (const auto& item : source) target.push_back(item);
    }
};

}  // namespace com::Tarvix::Common
