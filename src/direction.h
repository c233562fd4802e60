// The four ways an arrow of the stack points, and the key that clears each:
// the one map from keys to directions.
#pragma once

#include <SDL.h>

#include <array>
#include <optional>

// Numbered as the game prints them; an arrow is turned 90 degrees times the
// number from the way it is drawn (up).
enum class Direction : int { left = 1, down = 2, right = 3, up = 4 };

[[nodiscard]] constexpr int number_of(Direction direction) { return static_cast<int>(direction); }

struct ArrowKey {
  SDL_Keycode key;
  Direction clears;
};

inline constexpr std::array<ArrowKey, 4> arrow_keys{{
    {SDLK_a, Direction::left},
    {SDLK_s, Direction::down},
    {SDLK_d, Direction::right},
    {SDLK_w, Direction::up},
}};

// The direction a key clears, or none for a key that is not an arrow key.
[[nodiscard]] constexpr std::optional<Direction> direction_of_key(SDL_Keycode key) {
  for (const auto& arrow_key : arrow_keys) {
    if (arrow_key.key == key) return arrow_key.clears;
  }
  return std::nullopt;
}

// The key that clears arrows pointing `direction`.
[[nodiscard]] constexpr SDL_Keycode key_of(Direction direction) {
  for (const auto& arrow_key : arrow_keys) {
    if (arrow_key.clears == direction) return arrow_key.key;
  }
  return SDLK_UNKNOWN;
}
