#include "enemy.h"

#include <gtest/gtest.h>

namespace {

// The art at 1 x, the density the rules are written in.
const ArtDoor art(1, PictureBound{});

TEST(Enemy, KindsLoadTheirFramesAndSitAtTheirCorner) {
  const Enemy log(120, -100, obstacle_kind_named("log"), art);
  const Enemy ent(50, -100, obstacle_kind_named("ent"), art);
  EXPECT_EQ(log.image_length, 1);
  EXPECT_EQ(ent.image_length, 4);
  EXPECT_EQ(log.rect, (Rect{120, -100, log.images[0].width(), log.images[0].height()}));
  EXPECT_EQ(ent.folder, "ent");
}

TEST(Enemy, FallsFiveAndWalksEveryEightUpdates) {
  Enemy log(100, -100, obstacle_kind_named("log"), art);
  Enemy ent(100, -100, obstacle_kind_named("ent"), art);
  struct Step {
    int updates;
    int ent_index;
  };
  int done = 0;
  for (const auto& step : {Step{1, 0}, Step{7, 0}, Step{8, 1}, Step{15, 1}, Step{16, 2}, Step{24, 3},
                           Step{31, 3}, Step{32, 0}, Step{40, 1}}) {
    for (; done < step.updates; ++done) {
      log.update();
      ent.update();
    }
    EXPECT_EQ(ent.index, step.ent_index) << "after " << step.updates;
    EXPECT_EQ(log.index, 0);
    EXPECT_EQ(ent.rect.y, -100 + 5 * step.updates);
    EXPECT_EQ(log.rect.y, -100 + 5 * step.updates);
  }
}

}  // namespace
