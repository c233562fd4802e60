#include "browser_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support.h"

namespace {

// A page's real time, its animation frames, and frames that take a set time
// and are paced by the game's frame limiter.
struct Page {
  double real = 5000;  // a page has been open a while before the game starts
  BrowserClock time{[this] { return real; }};
  FrameLimiter limiter{time};
  double work = 0.25;  // what one frame costs, in ms
  std::int64_t fps = 60;
  int frames = 0;

  bool frame() {
    real += work;
    limiter.tick(fps);
    ++frames;
    return true;
  }
  // Browser ticks every `refresh` ms for `span` ms of real time.
  void play(double span, double refresh = 1000.0 / 60) {
    for (const double end = real + span; real < end; real += refresh) {
      time.run_due_frames([this] { return frame(); });
    }
  }
};

TEST(BrowserClock, FramesFollowTheLimiterWhateverTheRefresh) {
  for (const std::int64_t fps : {60, 260, 510, 1000}) {
    for (const double refresh : {1000.0 / 60, 1000.0 / 144, 1000.0 / 30}) {
      Page page;
      page.fps = fps;
      page.play(10'000, refresh);
      const auto period = static_cast<double>(1000 / fps);
      // The last tick comes up to one refresh before the span ends.
      EXPECT_NEAR(page.frames, 10'000 / period, refresh / period + 2) << fps << " fps at a refresh of " << refresh << " ms";
    }
  }
}

TEST(BrowserClock, TimeFlowsWhileAFrameRunsAndWaitsNeverBlock) {
  Page page;
  EXPECT_EQ(page.time.ticks(), 0U);
  page.time.sleep_until(40);  // outside a frame: a jump, and no real time passes
  EXPECT_DOUBLE_EQ(page.time.now(), 40);
  page.real += 500;
  EXPECT_DOUBLE_EQ(page.time.now(), 40) << "between frames the game's time stands still";

  // Frames back to back (fps 1010 and up): the release timer still runs, on
  // the time the frames take.
  page.fps = 1010;
  page.work = 0.5;
  page.time.run_due_frames([&] { return page.frame(); });
  EXPECT_GT(page.frames, 20);
  EXPECT_NEAR(page.time.now(), 40 + page.frames * page.work, 1e-9);
  EXPECT_EQ(page.time.ticks(), static_cast<std::uint64_t>(page.time.now()));
}

TEST(BrowserClock, SlowFramesLetThePageDrawBetweenTicks) {
  Page page;
  page.fps = 1000;
  page.work = 5;  // five times the period
  page.real += 50;
  page.time.run_due_frames([&] { return page.frame(); });
  EXPECT_EQ(page.frames, static_cast<int>(std::ceil(BrowserClock::most_per_tick / page.work)));
}

TEST(BrowserClock, AfterAStallTheBacklogIsCapped) {
  Page steady;
  Page stalled;
  for (Page* page : {&steady, &stalled}) {
    page->fps = 1000;
    page->play(1000);
  }
  stalled.real += 2000;  // a busy page
  steady.time.run_due_frames([&] { return steady.frame(); });
  stalled.time.run_due_frames([&] { return stalled.frame(); });
  EXPECT_LE(stalled.frames - steady.frames, BrowserClock::most_per_tick / stalled.work) << "one tick's worth";
  for (Page* page : {&steady, &stalled}) page->play(1000);
  // Of the stall's two seconds the game owes only its cap (less the one
  // refresh the steady page owed at that tick too), then goes on at its rate.
  EXPECT_LE(stalled.frames - steady.frames, BrowserClock::most_owed);
  EXPECT_GE(stalled.frames - steady.frames, BrowserClock::most_owed - 1000.0 / 60);
}

TEST(BrowserClock, AHiddenPageHoldsStillAndOwesNothing) {
  Page page;
  page.play(1000);
  const double game_time = page.time.now();
  const int before = page.frames;
  page.time.hide();
  page.real += 5000;
  page.time.run_due_frames([&] { return page.frame(); });  // a browser that still ticks now and then
  page.real += 5000;
  page.time.show();
  page.time.run_due_frames([&] { return page.frame(); });
  EXPECT_LE(page.frames - before, 2) << "no burst on showing again";
  EXPECT_LE(page.time.now() - game_time, 2 * 16.0);
  page.play(1000);
  EXPECT_NEAR(page.frames - before, 1000.0 / 16, 3);
}

TEST(BrowserClock, AnEndedGameStopsTheLoopOnceItsLastWaitHasPassed) {
  Page page;
  int frames = 0;
  const auto last_frame = [&] {
    ++frames;
    page.time.sleep_until(page.time.now() + 3000);
    return false;
  };
  EXPECT_TRUE(page.time.run_due_frames(last_frame));
  page.real += 2990;
  EXPECT_TRUE(page.time.run_due_frames(last_frame));
  page.real += 20;
  EXPECT_FALSE(page.time.run_due_frames(last_frame));
  EXPECT_EQ(frames, 1);
}

// Only the last frame of a tick is shown, so the others need not be drawn:
// with frames that cost the same each time, the last is always told it will
// show, and the rest, once the frames' length is known, that they will not.
TEST(BrowserClock, OnlyTheFrameATickEndsOnIsToldItWillShow) {
  struct Case {
    std::int64_t fps;
    double work;
  };
  for (const Case& run : {Case{60, 0.25}, Case{260, 0.25}, Case{1000, 0.25}, Case{1010, 0.5}, Case{1000, 5}}) {
    Page page;
    page.fps = run.fps;
    page.work = run.work;
    int undrawn_shown = 0;
    int drawn_hidden = 0;  // frames told they will show that did not, less the first tick's
    for (int tick = 0; tick < 120; ++tick) {
      std::vector<bool> told;
      page.time.run_due_frames([&] {
        told.push_back(page.time.frame_will_show());
        return page.frame();
      });
      if (!told.empty() && !told.back()) ++undrawn_shown;
      if (tick > 0 && !told.empty()) drawn_hidden += static_cast<int>(std::count(told.begin(), told.end() - 1, true));
      page.real += 1000.0 / 60;
    }
    EXPECT_EQ(undrawn_shown, 0) << run.fps << " fps, frames of " << run.work << " ms";
    EXPECT_EQ(drawn_hidden, 0) << run.fps << " fps, frames of " << run.work << " ms";
  }
}

// The real game on the browser clock: its frames and its field advance at
// the rule's rate.
TEST(BrowserClock, AGameRunsAtItsFrameRate) {
  for (const std::int64_t score : {0, 44}) {
    Canvas canvas;
    ScriptedRandom random;
    std::ostringstream out;
    double real = 0;
    BrowserClock time([&] { return real; });
    QueuedEvents events;
    Game game(canvas.renderer(), time, random, events, out);
    game.now_time = 1'000'000;  // keep obstacles away
    game.score_value = score;
    for (; real < 2000; real += 1000.0 / 60) {
      time.run_due_frames([&] {
        game.frame();
        return game.run;
      });
    }
    const auto period = static_cast<double>(1000 / game.fps);
    EXPECT_NEAR(static_cast<double>(game.frames_presented), 2000 / period, 1000.0 / 60 / period + 2)
        << "score " << score;
  }
}

}  // namespace
