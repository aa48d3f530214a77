#pragma once
// The in-app review prompt: counts launches in the store and, from the seventh on and until one
// review flow has finished without error, asks the store's review service for its rating flow five
// seconds after start. A failed flow stores nothing, so the next launch asks again.
#include <memory>
#include <optional>

#include "engine/core/engine.h"
#include "platform/review.h"

class AppReview : public eng::ComponentT<AppReview> {
public:
    std::shared_ptr<platform::review::ReviewManager> m_ReviewManager;
    std::optional<platform::review::ReviewInfo> m_ReviewInfo;
    int launchCount = 0;
    // Launches that must be exceeded before asking.
    int minimoValorar = 6;

    static constexpr const char* kTimesLaunchedKey = "TimesLaunched";
    static constexpr const char* kRatedKey = "YaValorado";
    static constexpr float kCheckDelay = 5.f;
    static constexpr double kFlowDelay = 1.0;

    void awake() override;
    void start() override;

    // Counts this launch and asks for a review when one is due.
    void CompruebaValorar();
    void MostrarReview();
    eng::Routine ReviewOperation();
};
