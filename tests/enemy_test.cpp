#include "enemy.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The art at 1 x, the density the rules are written in.
const ArtDoor art(1, PictureBound{});

// The rules' own figures, written apart from the kinds' table as its oracle:
// a wrong row fails the tests below, each naming the rule.
struct KindRule {
  const char* folder;
  int frames;
  int fall;
  int points;
  int arrows;
};
constexpr KindRule kind_rules[] = {{"log", 1, 5, 1, 2}, {"ent", 4, 5, 2, 4}};

TEST(ObstacleKinds, AreTheRulesTwoEachWithItsFigures) {
  ASSERT_EQ(std::size(obstacle_kinds), std::size(kind_rules)) << "the rules have two kinds, the log and the ent";
  for (const auto& rule : kind_rules) {
    const ObstacleKind& kind = obstacle_kind_named(rule.folder);
    EXPECT_EQ(kind.image_length, rule.frames) << "the " << rule.folder << " has " << rule.frames << " frames";
    EXPECT_EQ(kind.fall_speed, rule.fall) << "the " << rule.folder << " falls " << rule.fall << " a frame";
    EXPECT_EQ(kind.points, rule.points) << "the " << rule.folder << " scores " << rule.points;
    EXPECT_EQ(kind.reward_arrows, rule.arrows) << "the " << rule.folder << " drops " << rule.arrows << " arrows";
  }
  EXPECT_THROW((void)obstacle_kind_named("arrows"), GameError);
}

TEST(Enemy, KindsLoadTheirFramesAndSitAtTheirCorner) {
  for (const auto& rule : kind_rules) {
    const Enemy enemy(120, -100, obstacle_kind_named(rule.folder), art);
    EXPECT_EQ(enemy.images.size(), static_cast<std::size_t>(rule.frames)) << rule.folder;
    EXPECT_EQ(enemy.folder, rule.folder);
    EXPECT_EQ(enemy.rect, (Rect{120, -100, enemy.images[0].width(), enemy.images[0].height()})) << rule.folder;
  }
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
    EXPECT_EQ(ent.rect.y, -100 + 5 * step.updates) << "an ent falls 5 a frame";
    EXPECT_EQ(log.rect.y, -100 + 5 * step.updates) << "a log falls 5 a frame";
  }
}

}  // namespace
