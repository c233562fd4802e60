// What the tests judge a picture by: where the pixels of a colour lie, how
// much fine detail it holds, and whether it shows a frame of the game.
#pragma once

#include <functional>

#include "image.h"

namespace e2e {

// Where, within `area`, the pixels that `wanted` picks lie.
struct PixelSpread {
  int count = 0;
  double mean_x = 0;
  Box bounds;  // empty when no pixel was picked
};
PixelSpread spread_of(const Image& image, Box area, const std::function<bool(Rgb)>& wanted);

// The part of the picture within `area` that one at half its density cannot
// hold: how far each pixel is from the mean of its 2 x 2 block, on average
// over the channels. Art drawn at 1 x and stretched has little of it.
double fine_detail(const Image& image, Box area);
// The game's field has about 0.8 of it at 2 x with the 2 x art, about 0.5
// with the 1 x art stretched by linear filtering (and 0 by nearest): above
// this, it is drawn with the denser art.
inline constexpr double dense_field_detail = 0.66;

// True when a grab shows a frame the game has drawn: its grey strip down the left.
bool shows_game_frame(const Image& image);

}  // namespace e2e
