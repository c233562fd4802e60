#include "startup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "logical_size.h"
#include "utf8_path.h"

namespace {

void print_working_directory() { std::cout << utf8_of(std::filesystem::current_path()) << std::endl; }

void move_to_executable_directory() {
  const std::unique_ptr<char, Freeing<SDL_free>> base(SDL_GetBasePath());
  if (!base) fail_with_sdl_error("SDL_GetBasePath");
  std::filesystem::current_path(path_from_utf8(base.get()));
}

}  // namespace

void enter_executable_directory() {
  print_working_directory();
  move_to_executable_directory();
  print_working_directory();
}

WindowPtr open_window(Uint32 flags, double scale) {
  const auto scaled = [scale](int side) { return static_cast<int>(std::lround(side * scale)); };
  WindowPtr window(SDL_CreateWindow(window_caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    scaled(logical_width), scaled(logical_height), flags));
  if (!window) fail_with_sdl_error("SDL_CreateWindow");
  return window;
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
