#include "game.h"

#include <gtest/gtest.h>

#include <limits>

#include "support.h"

namespace {

// The figures in these tests are the rules' own, written apart from the code
// as its oracle: a wrong rule fails them.

std::shared_ptr<Arrow> first_arrow(const TestGame& t) { return t.game.arrow_group.snapshot().front(); }

// ---- pacing and the frame rate ----

TEST(GameFrame, IdleGameStaysAtSixtyFramesASecond) {
  TestGame t;
  t.game.now_time = 1'000'000;  // keep obstacles away
  t.frames(30);
  EXPECT_EQ(t.game.score_value, 0);
  EXPECT_EQ(t.game.fps, 60);
  ASSERT_EQ(t.clock.sleeps.size(), 30U);
  for (const double sleep : t.clock.sleeps) EXPECT_DOUBLE_EQ(sleep, 16);
  EXPECT_EQ(t.game.frames_presented, 30);
  EXPECT_TRUE(t.out.str().empty()) << "plain frames write nothing";
}

TEST(GameFrame, FrameRateFollowsTheScoreAtTheTopOfEachFrame) {
  struct Case {
    std::int64_t score, fps;
    double period;
  };
  constexpr auto top = std::numeric_limits<std::int64_t>::max();
  for (const auto& c : {Case{1, 70, 14}, Case{4, 100, 10}, Case{94, 1000, 1}, Case{95, 1010, 0},
                        Case{top / 10, top, 0}, Case{top, top, 0}}) {
    TestGame t;
    t.game.now_time = top;
    t.game.score_value = c.score;
    t.clock.sleeps.clear();
    t.frames(1);
    EXPECT_EQ(t.game.fps, c.fps) << "saturates instead of wrapping";
    const double slept = t.clock.sleeps.empty() ? 0 : t.clock.sleeps.front();
    EXPECT_DOUBLE_EQ(slept, c.period) << c.score;
  }
}

// ---- the field and the score ----

TEST(Field, ScrollsThreeAFrameAndWrapsAfterDrawingZero) {
  TestGame t;
  t.game.now_time = 1'000'000;
  t.frames(250);
  EXPECT_EQ(t.game.field_scroll, 0);
  t.frames(1);  // draws the picture at 0, then jumps back
  EXPECT_EQ(t.game.field_scroll, -750);
  t.frames(1);
  EXPECT_EQ(t.game.field_scroll, -747);
}

// The box around every pixel near a colour, in a region.
SDL_Rect bounds_of(const Canvas& canvas, SDL_Rect region, SDL_Color colour, int tolerance) {
  int left = region.x + region.w, right = -1, top = region.y + region.h, bottom = -1;
  for (int y = region.y; y < region.y + region.h; ++y) {
    for (int x = region.x; x < region.x + region.w; ++x) {
      if (count_pixels_near(canvas, {x, y, 1, 1}, colour, tolerance) == 1) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

// A field of one plain green, so that only the text is white.
void plain_field(TestGame& t) {
  SurfacePtr green(SDL_CreateRGBSurfaceWithFormat(0, 600, 1500, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_FillRect(green.get(), nullptr, SDL_MapRGBA(green->format, 60, 140, 50, 255));
  t.game.bg = Image(std::move(green));
}

TEST(Field, StripAndScoreTextSitWhereTheyBelong) {
  TestGame t;
  t.game.now_time = 1'000'000;
  plain_field(t);
  t.frames(1);
  EXPECT_EQ(count_pixels_near(t.canvas, {0, 0, 85, 90}, {50, 50, 50, 255}, 0), 85 * 90 - 0)
      << "the strip covers the left 85 pixels (the arrow starts lower down)";
  EXPECT_NE(count_pixels_near(t.canvas, {85, 200, 1, 1}, {50, 50, 50, 255}, 0), 1);

  int text_width = 0;
  int text_height = 0;
  TTF_SizeUTF8(t.game.font.face.get(), "Score: 0", &text_width, &text_height);
  const SDL_Rect ink = bounds_of(t.canvas, {85, 0, 515, 100}, {255, 255, 255, 255}, 40);
  const int left = 300 - text_width / 2;
  const int top = 37 - text_height / 2;
  EXPECT_GE(ink.x, left);
  EXPECT_LE(ink.x + ink.w, left + text_width);
  EXPECT_GE(ink.y, top);
  EXPECT_LE(ink.y + ink.h, top + text_height);
  EXPECT_NEAR(ink.x + ink.w / 2, 300, 3) << "centred across";
  EXPECT_GT(ink.w, 100) << "\"Score: 0\" at size 30 is wide";
}

bool same_pixels(const Canvas& a, const Canvas& b, SDL_Rect box) {
  for (int y = box.y; y < box.y + box.h; ++y) {
    for (int x = box.x; x < box.x + box.w; ++x) {
      const SDL_Color pa = a.pixel(x, y);
      const SDL_Color pb = b.pixel(x, y);
      if (pa.r != pb.r || pa.g != pb.g || pa.b != pb.b) return false;
    }
  }
  return true;
}

TEST(Field, ScoreShownIsTheOneBeforeThisFramesHits) {
  TestGame hit;
  TestGame idle;
  for (TestGame* t : {&hit, &idle}) {
    t->game.now_time = 1'000'000;
    plain_field(*t);
  }
  hit.place_enemy("log", hit.game.mower->rect.x, 615);
  const SDL_Rect score_area{85, 0, 515, 80};
  hit.frames(1);
  idle.frames(1);
  EXPECT_EQ(hit.game.score_value, 1);
  EXPECT_TRUE(same_pixels(hit.canvas, idle.canvas, score_area)) << "both still show \"Score: 0\"";
  hit.frames(1);
  idle.frames(1);
  EXPECT_FALSE(same_pixels(hit.canvas, idle.canvas, score_area)) << "\"Score: 1\" from the next frame";
}

// ---- events ----

TEST(Events, CloseAndSteeringInOnePassAreBothHandled) {
  TestGame t;
  t.events.quit();
  t.press(SDLK_LEFT);
  t.frames(1);
  EXPECT_FALSE(t.game.run);
  EXPECT_TRUE(t.game.mower->move_left);
  EXPECT_EQ(t.game.frames_presented, 1) << "the frame still completes";
}

TEST(Events, EachArrowKeyOfTheMowerHasItsOwnFlag) {
  TestGame t;
  t.press(SDLK_LEFT);
  t.press(SDLK_RIGHT);
  t.frames(1);
  EXPECT_TRUE(t.game.mower->move_left && t.game.mower->move_right);
  t.release(SDLK_RIGHT);
  t.frames(1);
  EXPECT_TRUE(t.game.mower->move_left);
  EXPECT_FALSE(t.game.mower->move_right);
}

TEST(Events, AreTakenOldestFirst) {
  for (const bool released_last : {true, false}) {
    TestGame t;
    if (released_last) {
      t.press(SDLK_LEFT);
      t.release(SDLK_LEFT);
    } else {
      t.release(SDLK_LEFT);
      t.press(SDLK_LEFT);
    }
    t.frames(1);
    EXPECT_EQ(t.game.mower->move_left, !released_last) << (released_last ? "down, then up" : "up, then down");
  }
}

TEST(Events, AutoRepeatedKeyDownsAreIgnored) {
  TestGame t;
  t.events.key(SDL_KEYDOWN, SDLK_LEFT, 1);
  t.events.key(SDL_KEYDOWN, SDLK_a, 1);
  t.frames(1);
  EXPECT_FALSE(t.game.mower->move_left);
  EXPECT_TRUE(t.out.str().empty());
}

// ---- releasing obstacles ----

TEST(Spawning, FirstReleaseComesAfterFifteenHundredMillisecondsAndIsALog) {
  TestGame t;
  while (t.game.enemy_group.empty()) {
    const std::uint64_t ticks_at_spawn = t.clock.ticks();
    t.frames(1);
    if (!t.game.enemy_group.empty()) {
      EXPECT_GT(ticks_at_spawn, 1500U);
      EXPECT_LE(ticks_at_spawn, 1516U);
      EXPECT_EQ(t.game.now_time, static_cast<std::int64_t>(ticks_at_spawn));
    }
  }
  const auto first = t.game.enemy_group.snapshot().front();
  EXPECT_EQ(first->folder, "log");
  EXPECT_EQ(first->rect.x, 50) << "the low end of 50..550";
  EXPECT_EQ(first->rect.y, -100) << "it first moves in the next frame";
}

TEST(Spawning, RollOfExactlyThreeHundredReleasesNothingAndTheNextFrameRetries) {
  TestGame t;
  t.game.score_value = 3;
  t.clock.advance(5000);
  t.random.queued = {100};
  t.game.spawn_step();
  EXPECT_EQ(t.game.difficulty, 300);
  EXPECT_TRUE(t.game.enemy_group.empty());
  EXPECT_EQ(t.game.now_time, 0);
  t.random.queued = {99, 550};
  t.game.spawn_step();
  ASSERT_EQ(t.game.enemy_group.size(), 1U);
  EXPECT_EQ(t.game.enemy_group.snapshot().front()->folder, "log");
  EXPECT_EQ(t.game.enemy_group.snapshot().front()->rect.x, 550);
  EXPECT_EQ(t.game.now_time, 5000);
}

TEST(Spawning, KindFollowsTheRoll) {
  struct Case {
    std::int64_t score;
    int draw;
    const char* kind;  // nullptr: nothing released
  };
  for (const auto& c : {Case{4, 76, "ent"}, Case{4, 75, nullptr}, Case{4, 74, "log"}, Case{0, 100, "log"},
                        Case{301, 1, "ent"}}) {
    TestGame t;
    t.game.score_value = c.score;
    t.clock.advance(5000);
    t.random.queued = {c.draw};
    t.game.spawn_step();
    if (c.kind == nullptr) {
      EXPECT_TRUE(t.game.enemy_group.empty()) << c.score << " x " << c.draw;
    } else {
      ASSERT_EQ(t.game.enemy_group.size(), 1U) << c.score << " x " << c.draw;
      EXPECT_EQ(t.game.enemy_group.snapshot().front()->folder, c.kind)
          << "a roll above 300 releases an ent, one below a log: " << c.score << " x " << c.draw;
    }
  }
}

TEST(Spawning, RollIsDrawnEveryFrameFromOneToAHundred) {
  TestGame t;
  t.game.now_time = 1'000'000;
  t.random.asked.clear();
  t.frames(5);
  EXPECT_EQ(t.random.asked, (std::vector<std::pair<int, int>>(5, {1, 100})));
}

TEST(Spawning, ReleaseIntervalShrinksWithTheScore) {
  struct Case {
    std::int64_t score;
    std::int64_t wait;  // a release needs more than this many ms since the last
  };
  constexpr auto top = std::numeric_limits<std::int64_t>::max();
  for (const auto& c : {Case{0, 1500}, Case{3, 1494}, Case{100, 1300}, Case{749, 2}, Case{750, 0}}) {
    TestGame t;
    t.game.score_value = c.score;
    t.clock.advance(100'000);
    t.game.now_time = 100'000 - c.wait;
    t.game.spawn_step();
    EXPECT_TRUE(t.game.enemy_group.empty()) << c.score;
    t.clock.advance(1);
    t.game.spawn_step();
    EXPECT_EQ(t.game.enemy_group.size(), 1U) << c.score;
  }
  // Past 750 the interval is negative: a release every frame, time or not.
  for (const std::int64_t score : {std::int64_t{751}, std::int64_t{1'000'000}, top / 2, top}) {
    TestGame t;
    t.game.score_value = score;
    t.clock.advance(100'000);
    for (int frame = 0; frame < 3; ++frame) t.game.spawn_step();
    EXPECT_EQ(t.game.enemy_group.size(), 3U) << score;
  }
}

// ---- the obstacle pass ----

TEST(ObstaclePass, TwoHitsInOneFrameBothScoreInGroupOrder) {
  TestGame t;
  const Rect mower = t.game.mower->rect;
  t.random.queued = {3, 2, 4, 1, 2, 3};  // log's arrows, then the ent's
  auto log = t.place_enemy("log", mower.x, mower.y);
  auto ent = t.place_enemy("ent", mower.x + 5, mower.y + 5);
  t.game.obstacle_pass();
  EXPECT_EQ(t.game.score_value, 3) << "a log scores 1 and an ent 2";
  EXPECT_TRUE(t.game.enemy_group.empty());
  EXPECT_FALSE(log->alive());
  EXPECT_EQ(log->rect.x, mower.x) << "a killed obstacle stays readable while held";
  const auto arrows = t.game.arrow_group.snapshot();
  ASSERT_EQ(arrows.size(), 7U) << "the first arrow, then a log's 2 and an ent's 4";
  const int heights[] = {100, -100, -200, -100, -200, -300, -400};
  const int directions[] = {1, 3, 2, 4, 1, 2, 3};
  for (std::size_t i = 0; i < arrows.size(); ++i) {
    EXPECT_EQ(arrows[i]->rect.y, heights[i]) << i;
    EXPECT_EQ(arrows[i]->rect.x, 0) << i;
    EXPECT_EQ(number_of(arrows[i]->direction), directions[i]) << i;
  }
}

TEST(ObstaclePass, TouchingTheMowerIsNoHit) {
  TestGame t;
  const Rect mower = t.game.mower->rect;
  auto log = t.place_enemy("log", mower.x + mower.width, mower.y);
  t.game.obstacle_pass();
  EXPECT_EQ(t.game.score_value, 0);
  EXPECT_TRUE(log->alive());
}

TEST(ObstaclePass, StackSpeedsAreSetOnlyWhenThereAreObstacles) {
  TestGame t;
  first_arrow(t)->velocity = 7;
  t.game.obstacle_pass();
  EXPECT_EQ(first_arrow(t)->velocity, 7) << "no obstacle, no stacking pass";
  t.place_enemy("log", 300, 0);
  t.game.obstacle_pass();
  EXPECT_EQ(first_arrow(t)->velocity, 15);
}

int game_over_ink(const TestGame& t) {
  return count_pixels_near(t.canvas, {100, 330, 400, 90}, {0, 0, 0, 255}, 10);
}

TEST(ObstaclePass, EscapeFlashesGameOverForOneFrameAndCostsNothing) {
  TestGame t;
  t.game.now_time = 1'000'000;
  t.game.score_value = 2;
  auto escaping = t.place_enemy("log", 300, 996);
  t.frames(1);
  EXPECT_FALSE(escaping->alive());
  EXPECT_GT(game_over_ink(t), 500) << "GAME OVER in this frame";
  t.frames(1);
  EXPECT_EQ(game_over_ink(t), 0) << "and not in the next";
  EXPECT_EQ(t.game.score_value, 2);
  EXPECT_TRUE(t.game.run);
}

// ---- the arrow stack ----

TEST(ArrowStack, FirstArrowStartsAtItsPlaceWithADrawnDirection) {
  TestGame t;
  EXPECT_EQ(t.random.asked.front(), (std::pair{1, 4}));
  EXPECT_EQ(first_arrow(t)->rect.x, 0);
  EXPECT_EQ(first_arrow(t)->rect.y, 100);
  EXPECT_EQ(t.game.arrow_group.size(), 1U);
}

TEST(ArrowStack, LoneFirstArrowReachesTheFloorOnItsHundredFourteenthUpdate) {
  TestGame t;
  t.game.now_time = 1'000'000;
  t.frames(113);
  EXPECT_EQ(first_arrow(t)->rect.y, 665);
  t.frames(1);
  EXPECT_EQ(first_arrow(t)->rect.y, 670);
  t.frames(5);
  EXPECT_EQ(first_arrow(t)->rect.y, 670);
}

TEST(ArrowStack, LowestArrowDropsFastOnceAStackingPassHasRun) {
  TestGame t;
  t.game.now_time = 1'000'000;
  t.place_enemy("log", 300, 0);
  t.frames(1);
  EXPECT_EQ(first_arrow(t)->velocity, 15);
  t.frames(1);
  EXPECT_EQ(first_arrow(t)->rect.y, 105 + 15);
}

TEST(ArrowStack, EqualTopEdgesGoToTheEarlierArrow) {
  TestGame t;
  first_arrow(t)->kill();
  auto earlier = t.place_arrow(300, 2);
  auto later = t.place_arrow(300, 3);
  t.game.stacking_pass();
  EXPECT_EQ(earlier->velocity, 15);
  EXPECT_EQ(later->velocity, 0);
  t.game.match_key(Direction::right);
  EXPECT_EQ(t.output_lines(), (std::vector<std::string>{"2"}));
  EXPECT_EQ(t.game.arrow_group.size(), 2U) << "3 does not match the earlier arrow's 2";
  t.game.match_key(Direction::down);
  EXPECT_FALSE(earlier->alive());
  EXPECT_TRUE(later->alive());
}

TEST(ArrowStack, SpeedsFollowWhatEachArrowRestsOn) {
  TestGame t;
  first_arrow(t)->kill();
  auto lowest = t.place_arrow(600, 1);
  auto resting = t.place_arrow(560, 1);   // overlaps the lowest
  auto falling = t.place_arrow(300, 1);   // overlaps nothing
  auto floor = t.place_arrow(680, 1);     // below every other: the new lowest
  floor->velocity = 9;
  t.game.stacking_pass();
  EXPECT_EQ(floor->velocity, 15);
  EXPECT_EQ(lowest->velocity, 0) << "it overlaps the one above";
  EXPECT_EQ(resting->velocity, 0);
  EXPECT_EQ(falling->velocity, 5);

  floor->kill();
  t.game.stacking_pass();
  EXPECT_EQ(lowest->velocity, 15) << "the lowest falls on even while the one above overlaps it";
}

TEST(ArrowStack, KeysReportTheBottomArrowAndClearItOnAMatch) {
  struct Case {
    SDL_Keycode key;
    int direction;
  };
  for (const auto& c : {Case{SDLK_a, 1}, Case{SDLK_s, 2}, Case{SDLK_d, 3}, Case{SDLK_w, 4}}) {
    TestGame t;
    t.game.now_time = 1'000'000;
    first_arrow(t)->kill();
    auto bottom = t.place_arrow(600, c.direction);
    auto above = t.place_arrow(400, c.direction % 4 + 1);  // never the same direction
    t.press(c.key);
    t.press(c.key);  // judged against the next arrow, which does not match
    t.frames(1);
    EXPECT_FALSE(bottom->alive()) << c.direction;
    EXPECT_TRUE(above->alive()) << c.direction;
    EXPECT_EQ(t.game.score_value, 1);
    const std::string mine = std::to_string(c.direction);
    const std::string next = std::to_string(c.direction % 4 + 1);
    EXPECT_EQ(t.output_lines(), (std::vector<std::string>{mine, next}));
  }
}

TEST(ArrowStack, EmptyStackTakesKeysSilently) {
  TestGame t;
  t.game.now_time = 1'000'000;
  first_arrow(t)->kill();
  for (const SDL_Keycode key : {SDLK_a, SDLK_s, SDLK_d, SDLK_w}) t.press(key);
  t.frames(1);
  EXPECT_TRUE(t.out.str().empty());
  EXPECT_EQ(t.game.score_value, 0);
}

// Fills the stack to `arrows` (the first arrow included) high in the strip.
void stack_up(TestGame& t, int arrows) {
  for (int i = 1; i < arrows; ++i) t.place_arrow(100 - 70 * i, 1);
}

TEST(Overflow, FourteenArrowsSlowTheGameUnderGameOver) {
  TestGame t;
  t.game.now_time = 1'000'000;
  stack_up(t, 12);
  t.place_enemy("log", t.game.mower->rect.x, 615);
  t.clock.sleeps.clear();
  t.frames(1);
  EXPECT_EQ(t.game.arrow_group.size(), 14U);
  EXPECT_EQ(t.clock.sleeps, (std::vector<double>{300}))
      << "a 300 ms pause, which leaves the frame period long past";
  EXPECT_GT(game_over_ink(t), 500);
  EXPECT_TRUE(t.game.run);
  t.frames(1);
  EXPECT_EQ(t.clock.sleeps.size(), 2U);
  EXPECT_EQ(t.game.frames_presented, 2);

  t.game.match_key(first_arrow(t)->direction);  // the first arrow is the lowest
  t.clock.sleeps.clear();
  t.frames(1);
  EXPECT_EQ(t.clock.sleeps, (std::vector<double>{12})) << "score 2: a 12 ms frame and no pause";
  EXPECT_EQ(game_over_ink(t), 0) << "below 14 the pace comes back";
}

TEST(Overflow, FifteenArrowsEndTheGameWithoutShowingTheFrame) {
  struct Case {
    int before;
    const char* kind;
  };
  for (const auto& c : {Case{13, "log"}, Case{11, "ent"}}) {
    TestGame t;
    t.game.now_time = 1'000'000;
    stack_up(t, c.before);
    t.place_enemy(c.kind, t.game.mower->rect.x, 615);
    t.clock.sleeps.clear();
    t.frames(1);
    EXPECT_EQ(t.game.arrow_group.size(), 15U) << c.kind;
    EXPECT_EQ(t.clock.sleeps, (std::vector<double>{300, 3000})) << c.kind;
    EXPECT_FALSE(t.game.run);
    EXPECT_EQ(t.game.frames_presented, 0);
  }
}

}  // namespace
