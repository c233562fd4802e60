// Runs the tests where the game runs: beside the built Assets, on SDL's dummy
// video driver, with the media layer started once for the whole run.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "utf8_path.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), &SDL_free);
  std::filesystem::current_path(path_from_utf8(base.get()));
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0 || TTF_Init() != 0) {
    std::cerr << "cannot start SDL: " << SDL_GetError() << '\n';
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  TTF_Quit();
  SDL_Quit();
  return result;
}
