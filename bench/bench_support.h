// What the benchmarks share: a clock that never waits, a random source that
// always answers the same, and the scenes they measure.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"
#include "replay.h"

namespace bench {

// The top of every range: the highest roll, the rightmost release, arrows
// pointing up.
class HighRandom final : public Random {
 public:
  int between(int /*low*/, int high) override { return high; }
};

// A game on the benchmark's renderer with its own clock and random source.
struct BenchGame {
  explicit BenchGame(SDL_Renderer* screen) : game(screen, clock, random, events, out) {}

  FakeClock clock;
  HighRandom random;
  QueuedEvents events;
  std::ostringstream out;
  Game game;
};

// Keeps a game as it starts: the first arrow near its start, the mower idle,
// nothing on the field and no release due.
inline void hold_start_up_scene(Game& game) {
  if (!game.arrow_group.empty()) game.arrow_group.snapshot().front()->rect.y = 100;
  game.now_time = std::numeric_limits<std::int64_t>::max();
}

// The busiest the game gets before it ends: 14 arrows in the stack (which
// puts GAME OVER on every frame), 20 obstacles in play and the mower steering,
// so drawn tilted. The obstacles are put back at their places before each
// frame, away from the mower, so that the scene holds for any number of
// frames; no obstacle is released.
class BusyScene {
 public:
  static constexpr int arrows = 14;
  static constexpr int obstacles = 20;

  BusyScene(Game& game, int settling_frames) : game_(game) {
    for (int i = 1; i < arrows; ++i) {
      game.arrow_group.add(std::make_shared<Arrow>(0, 100 - 70 * i, static_cast<Direction>(1 + i % 4), game.art));
    }
    for (int i = 0; i < obstacles; ++i) {
      const ObstacleKind& kind = obstacle_kind_named(i % 2 == 0 ? "ent" : "log");
      auto obstacle = std::make_shared<Enemy>(150 + (i * 83) % 350, -90 + i * 28, kind, game.art);
      places_.push_back(obstacle->rect.y);
      game.enemy_group.add(obstacle);
      obstacles_.push_back(std::move(obstacle));
    }
    game.mower->move_left = true;
    game.now_time = std::numeric_limits<std::int64_t>::max();
    // The stack settles and the mower reaches its left bound.
    for (int i = 0; i < settling_frames; ++i) frame();
  }

  void frame() {
    hold();
    game_.frame();
  }

  void hold() {
    for (std::size_t i = 0; i < obstacles_.size(); ++i) obstacles_[i]->rect.y = places_[i];
  }

 private:
  Game& game_;
  std::vector<std::shared_ptr<Enemy>> obstacles_;
  std::vector<int> places_;
};

}  // namespace bench
