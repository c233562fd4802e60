#include "image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "failure.h"

namespace e2e {

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  return out << "rgb(" << int{colour.r} << ", " << int{colour.g} << ", " << int{colour.b} << ")";
}

std::ostream& operator<<(std::ostream& out, const Size& size) { return out << size.width << " x " << size.height; }

Image::Image(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
  if (width <= 0 || height <= 0) fail("Image: empty size");
}

std::size_t Image::offset(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside the image");
  }
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
}

Rgb Image::at(int x, int y) const {
  const std::uint32_t pixel = pixels_[offset(x, y)];
  return {static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
          static_cast<std::uint8_t>(pixel)};
}

void Image::set(int x, int y, Rgb colour) {
  pixels_[offset(x, y)] = std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b;
}

void Image::save_png(const std::filesystem::path& path) const {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  // SDL only reads the pixels; its API takes them as writable.
  const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pixels_.data()), width_, height_, 32,
                                         width_ * 4, SDL_PIXELFORMAT_RGB888),
      &SDL_FreeSurface);
  if (!surface) fail(std::string("SDL_CreateRGBSurfaceWithFormatFrom: ") + SDL_GetError());
  if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
    fail("cannot save " + path.string() + ": " + SDL_GetError());
  }
}

Image Image::load_png(const std::filesystem::path& path) {
  const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> read(IMG_Load(path.c_str()), &SDL_FreeSurface);
  if (!read) fail("cannot read " + path.string() + ": " + SDL_GetError());
  const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgb(
      SDL_ConvertSurfaceFormat(read.get(), SDL_PIXELFORMAT_RGB888, 0), &SDL_FreeSurface);
  if (!rgb) fail("cannot convert " + path.string() + ": " + SDL_GetError());
  Image image(rgb->w, rgb->h);
  for (int y = 0; y < rgb->h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch);
    for (int x = 0; x < rgb->w; ++x) {
      const auto channel = [p = row[x]](int shift) { return static_cast<std::uint8_t>(p >> shift); };
      image.set(x, y, {channel(16), channel(8), channel(0)});
    }
  }
  return image;
}

Taken take_until(const std::function<Image()>& take, const std::function<bool(const Image&)>& shows,
                 Milliseconds timeout, Milliseconds pause) {
  const auto deadline = WaitClock::now() + timeout;
  for (;;) {
    Image picture = take();
    if (shows(picture)) return {std::move(picture), true};
    if (WaitClock::now() >= deadline) return {std::move(picture), false};
    sleep_for(pause);
  }
}

}  // namespace e2e
