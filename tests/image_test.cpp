#include "image.h"

#include <gtest/gtest.h>

#include "support.h"

namespace {

// A 3 x 2 picture with a different colour in each pixel.
Image asymmetric_picture() {
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_ARGB8888));
  auto* pixels = static_cast<Uint32*>(surface->pixels);
  const int stride = surface->pitch / 4;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      pixels[y * stride + x] = SDL_MapRGBA(surface->format, static_cast<Uint8>(40 + 60 * x),
                                           static_cast<Uint8>(50 + 100 * y), 7, 255);
    }
  }
  return Image(std::move(surface));
}

SDL_Color source_colour(int x, int y) {
  return {static_cast<Uint8>(40 + 60 * x), static_cast<Uint8>(50 + 100 * y), 7, 255};
}

// Quarter turns are exact: each drawn pixel is one source pixel, moved.
TEST(TurnedImage, QuarterTurnsRearrangePixelsExactly) {
  struct Case {
    int angle;
    int width, height;
    // Where source pixel (sx, sy) lands, counter-clockwise on screen.
    std::pair<int, int> (*place)(int sx, int sy);
  };
  const Case cases[] = {
      {0, 3, 2, [](int sx, int sy) { return std::pair{sx, sy}; }},
      {90, 2, 3, [](int sx, int sy) { return std::pair{sy, 2 - sx}; }},
      {180, 3, 2, [](int sx, int sy) { return std::pair{2 - sx, 1 - sy}; }},
      {270, 2, 3, [](int sx, int sy) { return std::pair{1 - sy, sx}; }},
      {360, 3, 2, [](int sx, int sy) { return std::pair{sx, sy}; }},
  };
  for (const auto& c : cases) {
    Canvas canvas(8, 8);
    canvas.clear({0, 0, 0, 255});
    const Image picture = asymmetric_picture();
    const TurnedImage turned(picture, c.angle);
    EXPECT_EQ(turned.width(), c.width) << c.angle;
    EXPECT_EQ(turned.height(), c.height) << c.angle;
    turned.draw(canvas.renderer(), 2, 3);
    for (int sy = 0; sy < 2; ++sy) {
      for (int sx = 0; sx < 3; ++sx) {
        const auto [dx, dy] = c.place(sx, sy);
        const SDL_Color seen = canvas.pixel(2 + dx, 3 + dy);
        const SDL_Color want = source_colour(sx, sy);
        EXPECT_TRUE(seen.r == want.r && seen.g == want.g && seen.b == want.b)
            << "angle " << c.angle << " source " << sx << "," << sy;
      }
    }
    EXPECT_EQ(count_pixels_near(canvas, {0, 0, 8, 8}, {0, 0, 0, 255}, 0), 64 - 6) << c.angle;
  }
}

TEST(TurnedImage, TiltFitsTheSmallestUprightBoxWithClearCorners) {
  for (const int angle : {30, -30}) {
    Canvas canvas(200, 200);
    SurfacePtr white(SDL_CreateRGBSurfaceWithFormat(0, 70, 100, 32, SDL_PIXELFORMAT_ARGB8888));
    SDL_FillRect(white.get(), nullptr, SDL_MapRGBA(white->format, 255, 255, 255, 255));
    const Image picture(std::move(white));
    const TurnedImage turned(picture, angle);
    // 70 cos 30 + 100 sin 30 = 110.6, 70 sin 30 + 100 cos 30 = 121.6
    EXPECT_EQ(turned.width(), 111);
    EXPECT_EQ(turned.height(), 122);
    canvas.clear({0, 0, 0, 255});
    turned.draw(canvas.renderer(), 10, 20);
    EXPECT_EQ(count_pixels_near(canvas, {10, 20, 4, 4}, {0, 0, 0, 255}, 0), 16) << "corner stays clear";
    EXPECT_EQ(canvas.pixel(10 + 55, 20 + 61).r, 255) << "centre is drawn";
    const int outside = count_pixels_near(canvas, {0, 0, 200, 200}, {255, 255, 255, 255}, 128) -
                        count_pixels_near(canvas, {10, 20, 111, 122}, {255, 255, 255, 255}, 128);
    EXPECT_EQ(outside, 0) << "nothing drawn outside the box";
  }
}

}  // namespace
