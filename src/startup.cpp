#include "startup.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "game.h"
#include "utf8_path.h"

namespace {

// SDL's error is read before SDL_Quit can replace it.
[[noreturn]] void quit_and_fail(const std::string& what) {
  const std::string reason = SDL_GetError();
  SDL_Quit();
  throw GameError(what + ": " + reason);
}

}  // namespace

MediaLayer::MediaLayer() {
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) fail_with_sdl_error("SDL_Init");
  // Video is started on its own: started together, a driver's failure to
  // start is reported as the shutdown's "not initialized".
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) quit_and_fail("no display");
  if (TTF_Init() != 0) quit_and_fail("TTF_Init");
}

MediaLayer::~MediaLayer() {
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
}

void print_working_directory() { std::cout << utf8_of(std::filesystem::current_path()) << std::endl; }

void move_to_executable_directory() {
  const std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), &SDL_free);
  if (!base) fail_with_sdl_error("SDL_GetBasePath");
  std::filesystem::current_path(path_from_utf8(base.get()));
}

WindowPtr open_window() {
  WindowPtr window(SDL_CreateWindow("Mowlark 1", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Game::WIDTH,
                                    Game::HEIGHT, 0));
  if (!window) fail_with_sdl_error("SDL_CreateWindow");
  return window;
}

RendererPtr open_renderer(SDL_Window* window) {
  RendererPtr screen(SDL_CreateRenderer(window, -1, 0));
  if (!screen) fail_with_sdl_error("SDL_CreateRenderer");
  return screen;
}
