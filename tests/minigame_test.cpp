#include "minigame.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "utf8_path.h"

namespace {

// The art at 1 x, the density the rules are written in.
const ArtDoor art(1, PictureBound{});

namespace fs = std::filesystem;

// Arrow frames of a 40 x 24 picture, in art of their own.
class NonSquareArrows : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder / Arrow::frames_folder);
    SurfacePtr frame(SDL_CreateRGBSurfaceWithFormat(0, 40, 24, 32, SDL_PIXELFORMAT_ARGB8888));
    for (const char* name : {"0.png", "1.png"}) {
      ASSERT_EQ(IMG_SavePNG(frame.get(), utf8_of(folder / Arrow::frames_folder / name).c_str()), 0);
    }
  }
  void TearDown() override { fs::remove_all(folder); }

  const fs::path folder = "test-art-arrows-40x24";
  const ArtDoor non_square_art{1, PictureBound{}, utf8_of(folder)};
};

TEST_F(NonSquareArrows, BoxIsFrameZeroTurnedByTheDirection) {
  struct Case {
    int direction, angle, width, height;
  };
  for (const auto& c : {Case{1, 90, 24, 40}, Case{2, 180, 40, 24}, Case{3, 270, 24, 40}, Case{4, 360, 40, 24}}) {
    const Arrow arrow(0, 100, static_cast<Direction>(c.direction), non_square_art);
    EXPECT_EQ(arrow.angle, c.angle);
    EXPECT_EQ(arrow.rect, (Rect{0, 100, c.width, c.height})) << "direction " << c.direction;
  }
}

TEST(Arrow, TestsTheFloorBeforeMoving) {
  Arrow arrow(0, 665, Direction::up, art);
  arrow.velocity = 15;
  arrow.update();
  EXPECT_EQ(arrow.rect.y, 680);
  arrow.update();
  EXPECT_EQ(arrow.rect.y, 680);
}

TEST(Arrow, StandingStillItStillAlternatesFrames) {
  Arrow arrow(0, 300, Direction::down, art);
  arrow.velocity = 0;
  for (int update = 1; update <= 48; ++update) {
    arrow.update();
    ASSERT_EQ(arrow.index, (update / 16) % 2) << update;
  }
  EXPECT_EQ(arrow.rect.y, 300);
}

}  // namespace
