// Start-up, the frame loop and shutdown.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <iostream>
#include <random>
#include <string_view>

#include "game.h"

namespace {

// Starts the media layer and shuts it down again, whatever way the game ends.
class MediaLayer {
 public:
  MediaLayer() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) fail_with_sdl_error("SDL_Init");
    if (TTF_Init() != 0) {
      SDL_Quit();
      fail_with_sdl_error("TTF_Init");
    }
  }
  ~MediaLayer() {
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
  }
  MediaLayer(const MediaLayer&) = delete;
  MediaLayer& operator=(const MediaLayer&) = delete;
};

void print_working_directory() { std::cout << std::filesystem::current_path().string() << std::endl; }

// Assets live beside the executable, wherever the game was started from.
void move_to_executable_directory() {
  const std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), &SDL_free);
  if (!base) fail_with_sdl_error("SDL_GetBasePath");
  std::filesystem::current_path(base.get());
}

// With no display SDL quietly falls back to a driver that draws nowhere:
// a game nobody can see is a failure to start.
void require_a_display() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view name = driver != nullptr ? driver : "";
  if (name == "offscreen" || name == "dummy" || name.empty()) {
    throw GameError("no display: SDL could only start the '" + std::string(name) + "' video driver");
  }
}

int play() {
  print_working_directory();
  move_to_executable_directory();
  print_working_directory();

  const MediaLayer media;
  require_a_display();
  SystemClock time;
  EngineRandom random(std::random_device{}());

  const WindowPtr window(SDL_CreateWindow(
      "Mowlark 1", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Game::WIDTH, Game::HEIGHT, 0));
  if (!window) fail_with_sdl_error("SDL_CreateWindow");
  // An accelerated renderer where there is one, and no vsync: the frame
  // limiter alone sets the game's speed.
  const RendererPtr screen(SDL_CreateRenderer(window.get(), -1, 0));
  if (!screen) fail_with_sdl_error("SDL_CreateRenderer");

  Game game(screen.get(), time, random, std::cout);
  while (game.run) game.frame();
  return 0;
}

}  // namespace

int main() {
  try {
    return play();
  } catch (const std::exception& error) {
    std::cerr << "mowlark: " << error.what() << std::endl;
    return 1;
  }
}
