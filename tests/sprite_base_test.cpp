#include "sprite_base.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <vector>

#include "art_door.h"
#include "support.h"

namespace {

struct OverlapCase {
  Rect a;
  Rect b;
  bool overlap;
};

TEST(Rect, OverlapIsStrictAndSymmetric) {
  const OverlapCase cases[] = {
      {{0, 0, 10, 10}, {5, 5, 10, 10}, true},     // corners overlap
      {{0, 0, 10, 10}, {10, 0, 10, 10}, false},   // touching left-right edge
      {{0, 0, 10, 10}, {0, 10, 10, 10}, false},   // touching top-bottom edge
      {{0, 0, 10, 10}, {9, 9, 10, 10}, true},     // one pixel in common
      {{0, 0, 10, 10}, {2, 2, 3, 3}, true},       // inside
      {{0, 0, 10, 10}, {20, 20, 5, 5}, false},    // apart
      {{0, 0, 10, 10}, {-5, 3, 30, 2}, true},     // a bar across
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.overlaps(c.b), c.overlap) << c.b.x << "," << c.b.y;
    EXPECT_EQ(c.b.overlaps(c.a), c.overlap) << c.b.x << "," << c.b.y;
  }
}

TEST(Rect, CentringTruncatesTheHalves) {
  struct Case {
    int width, height, cx, cy, x, y;
  };
  for (const auto& c : {Case{70, 100, 300, 615, 265, 565}, Case{71, 33, 300, 37, 265, 21},
                        Case{1, 1, 0, 0, 0, 0}}) {
    Rect r{0, 0, c.width, c.height};
    r.centre_on(c.cx, c.cy);
    EXPECT_EQ(r, (Rect{c.x, c.y, c.width, c.height}));
  }
}

// Sprites with no frames: the groups never draw them.
const ArtDoor no_art(1, PictureBound{});

class Dummy final : public Sprite {
 public:
  explicit Dummy(Rect box, bool* freed = nullptr) : Sprite("", 0, no_art), freed_(freed) { rect = box; }
  ~Dummy() override {
    if (freed_ != nullptr) *freed_ = true;
  }
  [[nodiscard]] TurnedImage image() const override { throw std::logic_error("not drawn"); }
  void update() override { ++updates; }
  int updates = 0;

 private:
  bool* freed_;
};

TEST(SpriteGroup, KeepsOrderAndIgnoresRepeatedAdds) {
  SpriteGroup<Dummy> group;
  auto a = std::make_shared<Dummy>(Rect{});
  auto b = std::make_shared<Dummy>(Rect{});
  group.add(a);
  group.add(b);
  group.add(a);
  ASSERT_EQ(group.size(), 2U);
  EXPECT_EQ(group.snapshot()[0], a);
  EXPECT_EQ(group.snapshot()[1], b);
  group.remove(*a);
  EXPECT_EQ(group.snapshot(), (std::vector{b}));
  EXPECT_TRUE(a->alive() == false && b->alive());
}

TEST(SpriteGroup, KillLeavesEveryGroupButTheSpriteLivesWhileHeld) {
  bool freed = false;
  SpriteGroup<Dummy> first;
  SpriteGroup<Dummy> second;
  {
    auto sprite = std::make_shared<Dummy>(Rect{1, 2, 3, 4}, &freed);
    first.add(sprite);
    second.add(sprite);
    const auto copy = first.copy();
    EXPECT_EQ(copy.size(), 1U);
    sprite->kill();
    EXPECT_EQ(first.size(), 0U);
    EXPECT_EQ(second.size(), 0U);
    EXPECT_EQ(copy.size(), 0U);
    EXPECT_FALSE(freed);
    EXPECT_EQ(sprite->rect, (Rect{1, 2, 3, 4}));
  }
  EXPECT_TRUE(freed);
}

TEST(SpriteGroup, KilledByTheGroupAloneIsFreedAtOnce) {
  bool freed = false;
  SpriteGroup<Dummy> group;
  group.add(std::make_shared<Dummy>(Rect{}, &freed));
  group.snapshot().front()->kill();
  EXPECT_TRUE(freed);
}

TEST(SpriteGroup, PassesRunOverASnapshot) {
  SpriteGroup<Dummy> group;
  auto a = std::make_shared<Dummy>(Rect{});
  auto b = std::make_shared<Dummy>(Rect{});
  group.add(a);
  group.add(b);
  int seen = 0;
  for (const auto& sprite : group.snapshot()) {
    ++seen;
    if (sprite == a) {
      b->kill();  // still visited: the pass runs over what was there at its start
      group.add(std::make_shared<Dummy>(Rect{}));
    }
  }
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(group.size(), 2U);
  group.update();
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(b->updates, 0);
}

TEST(SpriteGroup, FirstOverlappingGoesInOrder) {
  SpriteGroup<Dummy> group;
  auto far = std::make_shared<Dummy>(Rect{100, 100, 10, 10});
  auto near1 = std::make_shared<Dummy>(Rect{0, 0, 10, 10});
  auto near2 = std::make_shared<Dummy>(Rect{5, 5, 10, 10});
  for (const auto& s : {far, near1, near2}) group.add(s);
  EXPECT_EQ(group.first_overlapping(Dummy(Rect{8, 8, 2, 2})), near1);
  EXPECT_EQ(group.first_overlapping(Dummy(Rect{10, 6, 5, 5})), near2);  // touches near1 only
  EXPECT_EQ(group.first_overlapping(Dummy(Rect{50, 50, 5, 5})), nullptr);
}

TEST(SpriteGroup, DestroyedGroupLeavesItsSprites) {
  auto sprite = std::make_shared<Dummy>(Rect{});
  SpriteGroup<Dummy> keeper;
  keeper.add(sprite);
  {
    SpriteGroup<Dummy> passing;
    passing.add(sprite);
  }
  sprite->kill();  // must not reach the group that is gone
  EXPECT_EQ(keeper.size(), 0U);
}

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

TEST(Image, MissingFileNamesItInTheError) {
  try {
    (void)load_image("Assets/none-such.png", PictureBound{});
    FAIL() << "expected a GameError";
  } catch (const GameError& error) {
    EXPECT_NE(std::string(error.what()).find("Assets/none-such.png"), std::string::npos);
  }
}

// A blank picture of the given size, encoded as PNG in memory.
std::vector<Uint8> png_of_size(int width, int height) {
  const SurfacePtr blank(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  std::vector<Uint8> bytes(1 << 20);
  const FilePtr out(SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size())));
  if (!blank || !out || IMG_SavePNG_RW(blank.get(), out.get(), 0) != 0) fail_with_sdl_error("png_of_size");
  bytes.resize(static_cast<std::size_t>(SDL_RWtell(out.get())));
  return bytes;
}

TEST(Image, LoadsUpToTheLargestSideAndRefusesOneMoreNamingBothSizes) {
  constexpr int most = largest_picture_side;
  struct Case {
    int width, height;
    const char* refusal;  // empty where the picture loads
  };
  for (const auto& c : {Case{most, 1, ""}, Case{1, most, ""}, Case{most + 1, 1, "is 4097 x 1 pixels"},
                        Case{1, most + 1, "is 1 x 4097 pixels"}}) {
    const auto bytes = png_of_size(c.width, c.height);
    const FilePtr file(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
    try {
      const Image picture = read_image(file.get(), "odd.png", PictureBound{});
      EXPECT_STREQ(c.refusal, "") << "loaded " << picture.width() << " x " << picture.height();
    } catch (const GameError& error) {
      const std::string line = error.what();
      ASSERT_STRNE(c.refusal, "") << line;
      EXPECT_EQ(line.rfind("odd.png: ", 0), 0U) << line;
      EXPECT_NE(line.find(c.refusal), std::string::npos) << line;
      EXPECT_NE(line.find("than the 4096 x 4096 allowed"), std::string::npos) << line;
    }
  }
}

// A picture at 2 x is twice its logical size each way, so a side of an odd
// number of pixels is a picture of another set, refused before it is decoded.
TEST(Image, AtTwoXGivesHalfItsSidesAndRefusesAnOddSideNamingTheFile) {
  struct Case {
    int width, height;
    bool loads;
  };
  for (const auto& c : {Case{140, 200, true}, Case{141, 200, false}, Case{140, 201, false}}) {
    const auto bytes = png_of_size(c.width, c.height);
    const FilePtr file(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
    try {
      const Image picture = read_image(file.get(), "2x/odd.png", PictureBound{}, {.density = 2});
      EXPECT_TRUE(c.loads) << c.width << " x " << c.height;
      EXPECT_EQ(picture.width(), c.width / 2);
      EXPECT_EQ(picture.height(), c.height / 2);
    } catch (const GameError& error) {
      EXPECT_FALSE(c.loads) << error.what();
      EXPECT_EQ(std::string(error.what()).rfind("2x/odd.png: ", 0), 0U) << error.what();
    }
  }
}

}  // namespace
