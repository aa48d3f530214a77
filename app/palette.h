#pragma once
// The game's colours, shared by every screen so they stay one look.
#include "engine/core/math.h"

namespace ws::app::palette {

inline constexpr eng::Color kBackground = eng::Color::rgba8(24, 32, 58);
inline constexpr eng::Color kCard = eng::Color::rgba8(40, 52, 90);
inline constexpr eng::Color kAccent = eng::Color::rgba8(246, 166, 35);
inline constexpr eng::Color kAccentDark = eng::Color::rgba8(60, 40, 10);

}  // namespace ws::app::palette
