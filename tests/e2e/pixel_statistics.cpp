#include "pixel_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace e2e {

double fine_detail(const Image& image, Box area) {
  double sum = 0;
  int blocks = 0;
  for (int y = std::max(area.y, 0); y + 1 < std::min(area.y + area.height, image.height()); y += 2) {
    for (int x = std::max(area.x, 0); x + 1 < std::min(area.x + area.width, image.width()); x += 2) {
      const std::array<Rgb, 4> block{image.at(x, y), image.at(x + 1, y), image.at(x, y + 1), image.at(x + 1, y + 1)};
      for (const auto channel : {&Rgb::r, &Rgb::g, &Rgb::b}) {
        double mean = 0;
        for (const Rgb& p : block) mean += p.*channel / 4.0;
        for (const Rgb& p : block) sum += std::abs(p.*channel - mean) / 12.0;
      }
      ++blocks;
    }
  }
  return blocks > 0 ? sum / blocks : 0;
}

PixelSpread spread_of(const Image& image, Box area, const std::function<bool(Rgb)>& wanted) {
  const int left = std::max(area.x, 0);
  const int top = std::max(area.y, 0);
  const int right = std::min(area.x + area.width, image.width());
  const int bottom = std::min(area.y + area.height, image.height());
  PixelSpread spread;
  double sum_x = 0;
  int min_x = right;
  int min_y = bottom;
  int max_x = left - 1;
  int max_y = top - 1;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!wanted(image.at(x, y))) continue;
      ++spread.count;
      sum_x += x;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  if (spread.count > 0) {
    spread.mean_x = sum_x / spread.count;
    spread.bounds = {min_x, min_y, max_x - min_x + 1, max_y - min_y + 1};
  }
  return spread;
}

bool shows_game_frame(const Image& image) {
  constexpr Rgb strip{50, 50, 50};
  constexpr int strip_width = 85;  // the game's grey strip covers x 0..84
  constexpr int arrow_width = 64;  // the stack's arrows fall inside it, from x 0
  if (image.width() < strip_width) return false;
  int grey_rows = 0;
  for (int y = 0; y < image.height(); ++y) {
    bool grey = true;
    for (int x = arrow_width + 2; x < strip_width - 1; x += 4) grey = grey && image.at(x, y) == strip;
    if (grey) ++grey_rows;
  }
  return grey_rows * 10 >= image.height() * 8;  // an obstacle may cross it
}

}  // namespace e2e
