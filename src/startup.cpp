#include "startup.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "logical_size.h"
#include "session_bus.h"
#include "utf8_path.h"

namespace {

// SDL's error is read before SDL_Quit can replace it.
[[noreturn]] void quit_and_fail(const std::string& what) {
  const std::string reason = SDL_GetError();
  SDL_Quit();
  throw GameError(what + ": " + reason);
}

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

MediaLayer::MediaLayer() {
  // Windows stretches the window of a program that does not say it draws at
  // its display's density as a bitmap, which blurs it. The game says so, for
  // each monitor, and sizes its window in pixels, as on X11 (SDL's DPI
  // scaling stays off): in points, SDL's software renderer would draw only
  // the window's top-left 600 x 750 pixels. Other systems have no such hints.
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

void print_working_directory() { std::cout << utf8_of(std::filesystem::current_path()) << std::endl; }

void move_to_executable_directory() {
  const std::unique_ptr<char, Freeing<SDL_free>> base(SDL_GetBasePath());
  if (!base) fail_with_sdl_error("SDL_GetBasePath");
  std::filesystem::current_path(path_from_utf8(base.get()));
}

WindowPtr open_window(Uint32 flags, double scale) {
  const auto scaled = [scale](int side) { return static_cast<int>(std::lround(side * scale)); };
  WindowPtr window(SDL_CreateWindow(window_caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    scaled(logical_width), scaled(logical_height), flags));
  if (!window) fail_with_sdl_error("SDL_CreateWindow");
  return window;
}

RendererPtr open_renderer(SDL_Window* window) {
  RendererPtr screen(SDL_CreateRenderer(window, -1, 0));
  if (!screen) fail_with_sdl_error("SDL_CreateRenderer");
  draw_in_logical_pixels(screen.get());
  return screen;
}

void draw_in_logical_pixels(SDL_Renderer* renderer) {
  if (SDL_RenderSetLogicalSize(renderer, logical_width, logical_height) != 0) fail_with_sdl_error("SDL_RenderSetLogicalSize");
}

void fill_output_with_logical_pixels(SDL_Renderer* renderer) {
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) fail_with_sdl_error("SDL_GetRendererOutputSize");
  const double height_for_width = static_cast<double>(width) * logical_height / logical_width;
  if (std::abs(height - height_for_width) > 1) {
    draw_in_logical_pixels(renderer);
    return;
  }
  if (SDL_RenderSetLogicalSize(renderer, 0, 0) != 0) fail_with_sdl_error("SDL_RenderSetLogicalSize");
  // Each scale a hair above the quotient: SDL takes the viewport's pixels
  // as the floor of the logical size times the scale, which at the quotient
  // itself can round down and leave the last row unfilled (1313 at 1.75 x).
  const auto scale_over = [](int pixels, int logical) {
    const float quotient = static_cast<float>(pixels) / static_cast<float>(logical);
    return std::nextafter(quotient, std::numeric_limits<float>::infinity());
  };
  const float scale_x = scale_over(width, logical_width);
  const float scale_y = scale_over(height, logical_height);
  if (SDL_RenderSetScale(renderer, scale_x, scale_y) != 0) fail_with_sdl_error("SDL_RenderSetScale");
  const SDL_Rect whole{0, 0, logical_width, logical_height};
  if (SDL_RenderSetViewport(renderer, &whole) != 0) fail_with_sdl_error("SDL_RenderSetViewport");
}

bool is_software_rasterizer(std::string_view opengl_renderer) {
  std::string name(opengl_renderer);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
         name.find("software rasterizer") != std::string::npos;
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
