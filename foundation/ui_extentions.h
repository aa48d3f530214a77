#pragma once
// Every screen and dialog is shown and hidden through here, so the screen controller's stack of
// open screens stays in step with what is visible.
#include <chrono>
#include <cstdint>
#include <random>
#include <utility>

#include "engine/core/engine.h"

class UIExtentions {
public:
    // Shows the screen above its siblings and records it as open.
    static void Activate(eng::Object* target);
    // Hides the screen: with a "Close" state on its own animator, plays it and hides 0.3 s later
    // (still visible and recorded meanwhile); otherwise at once.
    static void Deactivate(eng::Object* target);
    // Finishes an animated Deactivate; runs on the screen controller, which outlives the screen.
    static eng::Routine DisableWindow(eng::Ref<eng::Object> target);
    // Destroys every direct child (at the end of the frame: they are still counted until then).
    static void ClearAllChild(eng::Object* obj);

    // In-place unbiased Fisher-Yates with a fresh generator per call.
    template <typename List>
    static void Shuffle(List& list) {
        std::mt19937 rng(freshSeed());
        auto n = static_cast<std::int64_t>(list.size());
        while (n > 1) {
            std::uniform_int_distribution<std::int64_t> pick(0, n - 1);
            std::int64_t k = pick(rng);
            --n;
            using std::swap;
            swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(n)]);
        }
    }

    static constexpr double kCloseSeconds = 0.3;

private:
    // The millisecond tick mixed with a call counter: two shuffles in the same millisecond must not
    // repeat the same permutation.
    static std::uint32_t freshSeed();
};
