// Bytes opened as the game's font at both of its sizes, then the score and
// GAME OVER rendered and drawn with them where the game draws them.
#include <SDL_ttf.h>

#include "game.h"
#include "target.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (TTF_Init() != 0) fail_with_sdl_error("TTF_Init");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  try {
    TextLabel score;
    TextLabel game_over;
    const Font font = open_font(file_over(data, size), "Assets/OpenSans-Bold.ttf", 30, fuzz_bound());
    const Font font2 = open_font(file_over(data, size), "Assets/OpenSans-Bold.ttf", 50, fuzz_bound());
    score.draw(fuzz_screen(), font, "Score: 123", {255, 255, 255, 255}, Game::WIDTH / 2, 37);
    game_over.draw(fuzz_screen(), font2, "GAME OVER", {0, 0, 0, 255}, Game::WIDTH / 2, Game::HEIGHT / 2);
  } catch (const GameError&) {
    // The game refusing bad bytes with its one line is the answer wanted.
  }
  return 0;
}
