#include "sprite_base.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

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

}  // namespace
