#include "media.h"

#include <SDL_image.h>

#include "session_bus.h"

namespace {

// SDL's error is read before SDL_Quit can replace it.
[[noreturn]] void quit_and_fail(const std::string& what) {
  const std::string reason = SDL_GetError();
  SDL_Quit();
  throw GameError(what + ": " + reason);
}

}  // namespace

void fail_with_sdl_error(const std::string& what) { throw GameError(what + ": " + SDL_GetError()); }

MediaLayer::MediaLayer() {
  // Windows stretches the window of a program that does not say it draws at
  // its display's density as a bitmap, which blurs it. The game says so, for
  // each monitor, and sizes its window in pixels, as on X11 (SDL's DPI
  // scaling stays off): in points, SDL's software renderer would draw only
  // the window's top-left logical size in pixels. Other systems have no
  // such hints.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  session_bus::use_none_unless_the_session_names_one();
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
