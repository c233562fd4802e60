// The kinds of obstacle, a row each: everything in which a log and an ent
// differ. A change to a kind is an edit of its row; a new kind is a new row,
// with its frames in the art.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

// The frame's rolls that release a kind: from `lowest` to `highest`, both
// included.
struct Rolls {
  std::int64_t lowest;
  std::int64_t highest;

  [[nodiscard]] constexpr bool hold(std::int64_t roll) const { return lowest <= roll && roll <= highest; }
};

struct ObstacleKind {
  const char* folder;   // its name, and the folder of its frames in the art
  int image_length;     // its frames: "<folder>/0.png" on
  int fall_speed;       // pixels down the field a frame
  int points;           // added to the score when the mower hits it
  int reward_arrows;    // dropped into the arrow stack when the mower hits it
  Rolls released_by;    // the spawn step's rolls that release it
};

inline constexpr std::int64_t lowest_roll = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t highest_roll = std::numeric_limits<std::int64_t>::max();

// A roll of exactly 300 is in no row: it releases nothing.
inline constexpr std::array obstacle_kinds{
    ObstacleKind{.folder = "log", .image_length = 1, .fall_speed = 5, .points = 1, .reward_arrows = 2,
                 .released_by = {lowest_roll, 299}},
    ObstacleKind{.folder = "ent", .image_length = 4, .fall_speed = 5, .points = 2, .reward_arrows = 4,
                 .released_by = {301, highest_roll}},
};

// The kind a roll releases, or none.
constexpr const ObstacleKind* kind_released_by(std::int64_t roll) {
  for (const auto& kind : obstacle_kinds) {
    if (kind.released_by.hold(roll)) return &kind;
  }
  return nullptr;
}

// The kind whose folder is `folder`; one that is no kind's throws a GameError.
const ObstacleKind& obstacle_kind_named(std::string_view folder);
