// The page's game with a way in for the browser tests, which the shipped
// page does not have: they set the score (and so the frame rate), keep
// obstacles away so that it stays set, set the arrow stack, and read the
// frames shown and the last frame drawn.
#include <emscripten.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "web_front_end.h"

namespace {
Game* game = nullptr;
std::vector<Uint8> drawn;  // the last frame drawn, as the seam read it
}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void seam_set_score(int score) {
  game->score_value = score;
  // No release until the tick count passes this, and none falling or
  // stacked already (a slow round trip may come seconds after the first
  // frame): nothing to hit or escape, and the strip empty.
  game->now_time = std::numeric_limits<std::int64_t>::max() / 2;
  for (const auto& enemy : game->enemy_group.snapshot()) enemy->kill();
  for (const auto& arrow : game->arrow_group.snapshot()) arrow->kill();
}
// Fills the stack past its limit: the next frame's check ends the game.
EMSCRIPTEN_KEEPALIVE void seam_fill_stack() {
  for (int above = 1; game->arrow_group.size() < 15; ++above) {
    game->arrow_group.add(std::make_shared<Arrow>(0, -100 * above, Direction::left, game->art));
  }
}
// Leaves one arrow in the stack, pointing `direction`, resting on the floor.
EMSCRIPTEN_KEEPALIVE void seam_put_arrow(int direction) {
  for (const auto& arrow : game->arrow_group.snapshot()) arrow->kill();
  game->arrow_group.add(std::make_shared<Arrow>(0, rules::floor, static_cast<Direction>(direction), game->art));
}
EMSCRIPTEN_KEEPALIVE double seam_frames_presented() { return static_cast<double>(game->frames_presented); }
// The game's own time in ms, which moves on with each frame by the frame
// limiter's period, or by the frame's own length if it ran longer.
EMSCRIPTEN_KEEPALIVE double seam_game_time() { return game->time.now(); }
EMSCRIPTEN_KEEPALIVE int seam_fps() { return static_cast<int>(game->fps); }
EMSCRIPTEN_KEEPALIVE int seam_art_density() { return game->art.density(); }
// The picture the game last drew, read back through SDL in RGBA bytes, row
// after row: where it is in the page's memory. On the GPU the canvas keeps
// no copy of a frame once it is shown: the game draws one more, in full,
// read back before the browser shows it.
EMSCRIPTEN_KEEPALIVE const Uint8* seam_read_frame() {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(game->screen, &info) != 0) return nullptr;
  if ((info.flags & SDL_RENDERER_SOFTWARE) == 0) {
    if (SDL_RenderSetClipRect(game->screen, nullptr) != 0) return nullptr;
    game->frame();
  }
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(game->screen, &width, &height) != 0) return nullptr;
  drawn.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (SDL_RenderReadPixels(game->screen, nullptr, SDL_PIXELFORMAT_ABGR8888, drawn.data(), width * 4) != 0) return nullptr;
  return drawn.data();
}
}

int main() {
  return play_in_browser([](Game& started) { game = &started; });
}
