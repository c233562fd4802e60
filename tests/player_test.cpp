#include "player.h"

#include <gtest/gtest.h>

namespace {

// The art at 1 x, the density the rules are written in.
const ArtDoor art(1, PictureBound{});

Player made_mower() { return Player(300, 615, art); }

TEST(Player, StartsCentredOnItsPlaceWithFrameZerosSize) {
  const Player mower = made_mower();
  const int width = mower.images[0].width();
  const int height = mower.images[0].height();
  EXPECT_EQ(mower.rect, (Rect{300 - width / 2, 615 - height / 2, width, height}));
  EXPECT_EQ(mower.folder, "player");
  EXPECT_EQ(mower.image().width(), width);
}

TEST(Player, IdleUpdateDropsTheTopEdgeTo615) {
  Player mower = made_mower();
  mower.update();
  EXPECT_EQ(mower.rect.y, 615);
  EXPECT_EQ(mower.angle, 0);
}

TEST(Player, SteeringTiltsLiftsAndStopsAtItsBounds) {
  struct Case {
    bool left, right;
    int angle, top;
    int min_x, max_x;  // where x comes to rest after many updates
  };
  const Case cases[] = {
      {true, false, 30, 605, 56, 60},
      {false, true, -30, 605, 500, 504},
      {true, true, -30, 605, -1, -1},  // both: x stays where it started
  };
  for (const auto& c : cases) {
    Player mower = made_mower();
    const int start_x = mower.rect.x;
    mower.move_left = c.left;
    mower.move_right = c.right;
    for (int i = 0; i < 200; ++i) mower.update();
    EXPECT_EQ(mower.angle, c.angle);
    EXPECT_EQ(mower.rect.y, c.top);
    if (c.min_x < 0) {
      EXPECT_EQ(mower.rect.x, start_x);
    } else {
      EXPECT_GE(mower.rect.x, c.min_x);
      EXPECT_LE(mower.rect.x, c.max_x);
    }
    EXPECT_EQ(mower.rect.width, mower.images[0].width()) << "tilting never changes the box";
    mower.move_left = mower.move_right = false;
    mower.update();
    EXPECT_EQ(mower.angle, 0);
    EXPECT_EQ(mower.rect.y, 615);
  }
}

TEST(Player, MovesFivePixelsAnUpdate) {
  Player mower = made_mower();
  const int start_x = mower.rect.x;
  mower.move_left = true;
  mower.update();
  EXPECT_EQ(mower.rect.x, start_x - 5);
}

TEST(Player, FrameChangesEverySixteenUpdates) {
  Player mower = made_mower();
  for (int update = 1; update <= 64; ++update) {
    mower.update();
    const int expected = (update / 16) % 2;
    ASSERT_EQ(mower.index, expected) << "after update " << update;
  }
}

TEST(Player, TiltedPictureIsLargerThanItsBox) {
  Player mower = made_mower();
  mower.move_right = true;
  mower.update();
  EXPECT_GT(mower.image().width(), mower.rect.width);
  EXPECT_GT(mower.image().height(), mower.rect.height);
}

}  // namespace
