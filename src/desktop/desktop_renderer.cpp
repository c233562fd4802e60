#include "desktop_renderer.h"

#include <memory>

#include "startup.h"

namespace {

// SDL 2's software renderer draws a window in its points (the size of its
// surface): where a window has more pixels than points (Wayland at 2 x) it
// would draw the picture at 1 x.
bool has_more_pixels_than_points(SDL_Window* window) {
  int points = 0;
  int pixels = 0;
  SDL_GetWindowSize(window, &points, nullptr);
  SDL_GetWindowSizeInPixels(window, &pixels, nullptr);
  return pixels > points;
}

}  // namespace

RendererPtr open_renderer(SDL_Window* window) {
  RendererPtr screen(SDL_CreateRenderer(window, -1, 0));
  if (!screen) fail_with_sdl_error("SDL_CreateRenderer");
  draw_in_logical_pixels(screen.get());
  return screen;
}

std::optional<std::string> opengl_renderer_name() {
  const WindowPtr probe(SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN));
  if (!probe) return std::nullopt;
  const std::unique_ptr<void, Freeing<SDL_GL_DeleteContext>> context(SDL_GL_CreateContext(probe.get()));
  if (!context) return std::nullopt;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int gl_renderer = 0x1F01;  // GL_RENDERER
  const unsigned char* name = get_string != nullptr ? get_string(gl_renderer) : nullptr;
  if (name == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(name));
}

bool draws_best_without_opengl() {
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) return false;
  const auto name = opengl_renderer_name();
  return name && is_software_rasterizer(*name);
}

void draw_in_the_window_framebuffer(SDL_Window* window) {
  if (has_more_pixels_than_points(window)) return;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}
