// Makes the game's window and screen on the desktop as the game's start-up
// does (Wayland first), and prints four lines: the display's OpenGL
// renderer (or "none"), the name of the renderer chosen,
// SDL_FRAMEBUFFER_ACCELERATION as SDL then reads it (or "unset"), and what
// hands the frame over. For the end-to-end tests of that choice.
#include <SDL.h>

#include <exception>
#include <iostream>

#include "desktop_renderer.h"
#include "desktop_scale.h"
#include "desktop_screen.h"
#include "startup.h"
#include "windowing_choice.h"

int main() {
  try {
    choose_video_drivers(requested_video_drivers());
    const MediaLayer media;
    const auto opengl = opengl_renderer_name();
    const WindowPtr window = open_window(SDL_WINDOW_ALLOW_HIGHDPI, desktop_scale());
    const DesktopScreen screen(window.get());
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(screen.renderer(), &info) != 0) fail_with_sdl_error("SDL_GetRendererInfo");
    const char* framebuffer = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    std::cout << opengl.value_or("none") << '\n' << info.name << '\n' << (framebuffer ? framebuffer : "unset") << '\n'
              << screen.presenter() << '\n';
  } catch (const std::exception& error) {
    std::cerr << "renderer_probe: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
