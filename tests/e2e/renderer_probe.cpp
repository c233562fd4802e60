// Makes the game's window and renderer on the display as the game's
// start-up does, and prints three lines: the display's OpenGL renderer (or
// "none"), the name of the renderer chosen, and SDL_FRAMEBUFFER_ACCELERATION
// as SDL then reads it (or "unset"). For the end-to-end tests of that choice.
#include <SDL.h>

#include <exception>
#include <iostream>

#include "desktop_scale.h"
#include "startup.h"

int main() {
  try {
    const MediaLayer media;
    const auto opengl = opengl_renderer_name();
    const WindowPtr window = open_window(SDL_WINDOW_ALLOW_HIGHDPI, desktop_scale());
    prefer_software_drawing_without_a_gpu(window.get());
    const RendererPtr renderer = open_renderer(window.get());
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer.get(), &info) != 0) fail_with_sdl_error("SDL_GetRendererInfo");
    const char* framebuffer = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    std::cout << opengl.value_or("none") << '\n' << info.name << '\n' << (framebuffer ? framebuffer : "unset") << '\n';
  } catch (const std::exception& error) {
    std::cerr << "renderer_probe: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
