// The pictures the tests look at (a grab of a window, a compositor's
// screenshot), as RGB pixels read from and written to PNG files, and the
// taking of them until one shows what a test waits for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

#include "waiting.h"

namespace e2e {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Size& size);

// An RGB picture, such as a grab of a window.
class Image {
 public:
  Image(int width, int height);

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] Rgb at(int x, int y) const;
  void set(int x, int y, Rgb colour);
  // Writes a PNG file; throws if it cannot.
  void save_png(const std::filesystem::path& path) const;
  // Reads one; throws if it cannot.
  static Image load_png(const std::filesystem::path& path);
  bool operator==(const Image&) const = default;

 private:
  [[nodiscard]] std::size_t offset(int x, int y) const;

  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;  // 0x00RRGGBB, row by row
};

// Pictures taken by `take`, `pause` apart, until one `shows` what is waited
// for or `timeout` has passed: the first that shows it, or else the last one
// taken, with whether it shows it. A busy machine draws fewer frames in a
// given time: a test waits for what it looks for, never a fixed time.
struct Taken {
  Image picture;
  bool shows = false;
};
Taken take_until(const std::function<Image()>& take, const std::function<bool(const Image&)>& shows,
                 Milliseconds timeout, Milliseconds pause);

}  // namespace e2e
