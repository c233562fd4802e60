// The page's game with a way in for the browser tests, which the shipped
// page does not have: they set the score (and so the frame rate), keep
// obstacles away so that it stays set, set the arrow stack, and read the
// frames shown.
#include <emscripten.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "web_front_end.h"

namespace {
Game* game = nullptr;
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void seam_set_score(int score) {
  game->score_value = score;
  // No release until the tick count passes this: nothing to hit or escape.
  game->now_time = std::numeric_limits<std::int64_t>::max() / 2;
}
// Fills the stack past its limit: the next frame's check ends the game.
EMSCRIPTEN_KEEPALIVE void seam_fill_stack() {
  for (int above = 1; game->arrow_group.size() < 15; ++above) {
    game->arrow_group.add(std::make_shared<Arrow>(0, -100 * above, 1, "arrows"));
  }
}
// Leaves one arrow in the stack, pointing `direction`, resting on the floor.
EMSCRIPTEN_KEEPALIVE void seam_put_arrow(int direction) {
  for (const auto& arrow : game->arrow_group.snapshot()) arrow->kill();
  game->arrow_group.add(std::make_shared<Arrow>(0, Arrow::floor, direction, "arrows"));
}
EMSCRIPTEN_KEEPALIVE double seam_frames_presented() { return static_cast<double>(game->frames_presented); }
EMSCRIPTEN_KEEPALIVE int seam_fps() { return static_cast<int>(game->fps); }
}

int main() {
  return play_in_browser([](Game& started) { game = &started; });
}
