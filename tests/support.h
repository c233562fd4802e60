// What the tests share: a clock, a random source and the input they steer,
// and a game drawing with SDL's software renderer into a surface whose pixels
// they read.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "game.h"
#include "queued_events.h"

// Hands out the queued numbers in turn, then the low end of each range; a
// number outside the range asked for fails the test.
class ScriptedRandom final : public Random {
 public:
  int between(int low, int high) override {
    asked.push_back({low, high});
    if (queued.empty()) return low;
    const int value = queued.front();
    queued.pop_front();
    if (value < low || value > high) {
      throw std::out_of_range("scripted " + std::to_string(value) + " outside " + std::to_string(low) +
                              ".." + std::to_string(high));
    }
    return value;
  }

  std::deque<int> queued;
  std::vector<std::pair<int, int>> asked;
};

// A software renderer drawing into a 600 x 750 surface.
class Canvas {
 public:
  Canvas(int width = Game::WIDTH, int height = Game::HEIGHT);
  // The game's 600 x 750 logical pixels drawn at `density` times as many
  // pixels each way, as on a denser screen.
  static Canvas dense(int density);
  [[nodiscard]] SDL_Renderer* renderer() const { return renderer_.get(); }
  [[nodiscard]] SDL_Color pixel(int x, int y) const;
  void clear(SDL_Color colour);

 private:
  SurfacePtr surface_;
  RendererPtr renderer_;
};

// A whole game on a canvas, a fake clock, a scripted random source and
// events queued by the test.
struct TestGame {
  explicit TestGame(int density = 1)
      : canvas(Canvas::dense(density)), game(canvas.renderer(), clock, random, events, out) {}

  void frames(int count) {
    for (int i = 0; i < count; ++i) game.frame();
  }
  void press(SDL_Keycode key) { events.key(SDL_KEYDOWN, key); }
  void release(SDL_Keycode key) { events.key(SDL_KEYUP, key); }
  // Puts an obstacle of the kind named `kind` with its top-left corner at (x, y).
  std::shared_ptr<Enemy> place_enemy(const std::string& kind, int x, int y);
  // Puts an arrow pointing `direction` (1 to 4) at the strip's left edge.
  std::shared_ptr<Arrow> place_arrow(int y, int direction);
  [[nodiscard]] std::vector<std::string> output_lines() const;

  Canvas canvas;
  FakeClock clock;
  ScriptedRandom random;
  QueuedEvents events;
  std::ostringstream out;
  Game game;
};

// Counts pixels in a box that are close to a colour.
int count_pixels_near(const Canvas& canvas, SDL_Rect box, SDL_Color colour, int tolerance = 8);
