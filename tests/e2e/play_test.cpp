// The real game played through its window: the mower answering the arrow
// keys, a falling log, the keys of the arrow stack, and closing the window in
// the two pauses of a full stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bot.h"
#include "game_process.h"
#include "image.h"
#include "pixel_statistics.h"
#include "waiting.h"
#include "x_client.h"
#include "xvfb_fixture.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int slow_stack = 14;  // the stack that slows the game under GAME OVER

std::filesystem::path picture_path(const std::string& name) { return build_directory() / "e2e-screenshots" / name; }

class Play : public XvfbTest {
 protected:
  // Starts the game and waits for its first frame, with the keyboard on its window.
  void start() {
    game_.emplace(GameProcess::Options{.display = display()});
    window_ = window_of(*game_);
    ASSERT_TRUE(window_) << describe(*game_);
    x().focus(*window_);
    ASSERT_TRUE(wait_for_game_frame(x(), *window_, 10s)) << describe(*game_);
    bot_.emplace(x(), *window_, *game_);
  }
  void TearDown() override {
    bot_.reset();
    game_.reset();
    XvfbTest::TearDown();
  }

  GameProcess& game() { return *game_; }
  [[nodiscard]] WindowId window() const { return *window_; }
  Bot& bot() { return *bot_; }
  std::string state() { return bot_->summary() + "\n" + describe(*game_); }

  // Clears the first arrow, then runs obstacles over until the stack holds
  // exactly fourteen arrows (clearing some when an ent's four would go past).
  void fill_stack_to_fourteen() {
    ASSERT_TRUE(bot().play({.keep_at_most = 0}, [](const Bot& b) { return b.stack_known() && b.stack() == 0; }, 20s))
        << "the first arrow was not cleared: " << state();
    ASSERT_TRUE(fill(slow_stack, 90s)) << "the stack never held " << slow_stack << " arrows: " << state();
  }

  bool fill(int arrows, Milliseconds timeout) {
    return bot().play({.max_stack = arrows},
                      [arrows](const Bot& b) { return (b.stack_known() && b.stack() == arrows) || paused(b); }, timeout);
  }

  // The game has shown no new frame for a while: it is in the long pause of
  // an overflowing stack (frames of the slow phase come three a second).
  static bool paused(const Bot& b) { return Clock::now() - b.last_new_frame() >= 1500ms; }

  // Keeps clear of obstacles until GAME OVER has stayed on three new frames
  // in a row, over most of a second: the slow phase, not the flash of an
  // obstacle that got away.
  bool wait_for_slow_phase(Milliseconds timeout) {
    int frames = 0;
    Clock::time_point first;
    return bot().play({.hit = false},
                      [&](const Bot& b) {
                        if (!b.new_frame()) return false;
                        if (!b.game_over_shown()) {
                          frames = 0;
                          return false;
                        }
                        if (frames++ == 0) first = Clock::now();
                        return frames >= 3 && Clock::now() - first >= 800ms;
                      },
                      timeout);
  }

 private:
  std::optional<GameProcess> game_;
  std::optional<WindowId> window_;
  std::optional<Bot> bot_;
};

// The red of the mower's body, which the grass does not share.
bool is_mower_colour(Rgb c) { return c.r >= 150 && c.r >= c.g + 100 && c.r >= c.b + 100; }

// The bottom rows where the mower drives, right of the strip where the
// orange arrows fall.
constexpr Box mower_rows{strip_width, game_window_size.height - 150, game_window_size.width - strip_width, 150};

TEST_F(Play, HoldingRightSteersTheMowerRightAndTiltsIt) {
  auto game = start_game();
  const auto window = window_of(game);
  ASSERT_TRUE(window) << describe(game);
  x().focus(*window);
  const auto before = wait_for_game_frame(x(), *window, 10s);
  ASSERT_TRUE(before) << describe(game);

  const auto pictures = build_directory() / "e2e-screenshots";
  before->save_png(pictures / "mower-at-start.png");
  const PixelSpread start = spread_of(*before, mower_rows, is_mower_colour);
  ASSERT_GT(start.count, 500) << "no mower in " << (pictures / "mower-at-start.png");
  EXPECT_NEAR(start.mean_x, game_window_size.width / 2, 15) << "the mower starts centred";

  // Held until the mower has gone well right, tilted: turned by 30 degrees,
  // it spans a wider box than when it goes straight.
  x().press("Right");
  const auto holding = wait_for_grab(
      x(), *window,
      [&](const Image& grab) {
        const PixelSpread steered = spread_of(grab, mower_rows, is_mower_colour);
        return steered.count > 500 && steered.mean_x > start.mean_x + 100 &&
               steered.bounds.width > start.bounds.width + 15;
      },
      10s);
  const Image last = holding ? *holding : x().grab(*window);
  x().release("Right");
  last.save_png(pictures / "mower-holding-right.png");
  EXPECT_TRUE(holding) << "held Right for 10 s, the mower did not go right tilted: see "
                       << (pictures / "mower-holding-right.png");
}

// The first obstacle is always a log: ents come from a score of 4.
TEST_F(Play, AFallingLogShowsOnTheField) {
  start();
  const auto deadline = Clock::now() + 15s;
  std::optional<Image> seen;
  std::optional<Obstacle> log;
  while (!log && Clock::now() < deadline) {
    Image grab = x().grab(window());
    for (const Obstacle& obstacle : find_obstacles(grab)) {
      // Wholly in view: below the score, right of the strip (obstacles are
      // looked for only right of the arrows), above the mower, and left of
      // the window's edge (a log released right of x 506 runs past it).
      const bool whole = obstacle.seen.y >= 100 && obstacle.seen.x >= strip_width && obstacle.bottom() <= 560 &&
                         obstacle.seen.x + obstacle.seen.width < game_window_size.width;
      if (obstacle.kind == Obstacle::Kind::log && whole) log = obstacle;
    }
    if (log) seen = std::move(grab);
    sleep_for(20ms);
  }
  ASSERT_TRUE(log) << "no log showed wholly in 15 s\n" << describe(game());
  seen->save_png(picture_path("falling-log.png"));

  // Its bark is 88 x 32 in a 100 x 44 picture released with its left edge at x 50 to 550.
  EXPECT_NEAR(log->seen.width, 88, 6);
  EXPECT_NEAR(log->seen.height, 32, 6);
  EXPECT_GE(log->seen.x - 5, 50 - 3);
  EXPECT_LE(log->seen.x - 5, 550 + 3);

  // Soon after, the same log is lower.
  const auto lower = wait_for_grab(
      x(), window(),
      [&](const Image& grab) {
        return std::ranges::any_of(find_obstacles(grab), [&](const Obstacle& obstacle) {
          return std::abs(obstacle.centre_x() - log->centre_x()) <= 3 && obstacle.seen.y > log->seen.y;
        });
      },
      5s);
  const Image later = lower ? *lower : x().grab(window());
  later.save_png(picture_path("falling-log-later.png"));
  EXPECT_TRUE(lower) << "the log did not fall within 5 s: see " << picture_path("falling-log-later.png");
}

// A, S, D and W are tried in that order until one clears the single arrow
// at the start: each prints its direction, a wrong one leaves it in the
// strip, the matching one empties the strip, and from then on, with the
// stack empty, no key prints anything. The bot keeps the mower clear of
// obstacles all the while, so that no hit brings arrows.
TEST_F(Play, LetterKeysPrintTheBottomArrowAndTheMatchingOneClearsIt) {
  start();
  const Plan keep_clear{.hit = false};
  ASSERT_GT(arrow_pixels(bot().frame()), 300) << "no arrow at the start";
  const std::vector<std::string> keys{"a", "s", "d", "w"};
  std::optional<int> direction;
  std::size_t presses = 0;
  for (const std::string& key : keys) {
    const auto printed = bot().press(key, keep_clear, 5s);
    ++presses;
    ASSERT_TRUE(printed) << "nothing printed for " << key << "\n" << state();
    ASSERT_TRUE(*printed >= 1 && *printed <= 4) << state();
    if (!direction) direction = *printed;
    EXPECT_EQ(*printed, *direction) << "the bottom arrow changed";
    if (key == keys[static_cast<std::size_t>(*direction - 1)]) break;
    // A wrong key: the arrow stays.
    bot().play(keep_clear, [](const Bot&) { return false; }, 150ms);
    EXPECT_GT(arrow_pixels(bot().frame()), 300) << "a wrong key took the arrow";
  }
  ASSERT_TRUE(direction);
  EXPECT_EQ(presses, static_cast<std::size_t>(*direction)) << "the matching key did not clear it";

  // An obstacle crossing the strip's right edge may hide that it is empty for a moment.
  const bool emptied = bot().play(keep_clear, [](const Bot& b) { return strip_is_empty(b.frame()); }, 5s);
  bot().frame().save_png(picture_path("empty-strip.png"));
  EXPECT_TRUE(emptied) << "the strip still shows an arrow: see " << picture_path("empty-strip.png");

  for (const std::string& key : keys) {
    EXPECT_FALSE(bot().press(key, keep_clear, 500ms)) << key << " printed a line with the stack empty";
  }
  bot().let_go();
  x().request_close(window());
  const auto status = game().wait_for_exit(5s);
  ASSERT_TRUE(status) << describe(game());
  EXPECT_TRUE(status->exited_with(0)) << describe(game());
  const auto lines = game().output_lines();
  ASSERT_GE(lines.size(), 2U) << describe(game());
  const std::vector<std::string> reports(lines.begin() + 2, lines.end());
  EXPECT_EQ(reports, std::vector<std::string>(presses, std::to_string(*direction))) << describe(game());
}

// Fourteen arrows pause every frame for 300 ms; a close waits in the queue
// through the pause and ends the game at the next event pass.
TEST_F(Play, ClosingWhileFourteenArrowsSlowTheGameEndsIt) {
  start();
  fill_stack_to_fourteen();
  ASSERT_TRUE(wait_for_slow_phase(20s)) << "no lasting GAME OVER with " << slow_stack << " arrows: " << state();
  bot().frame().save_png(picture_path("fourteen-arrows.png"));

  bot().let_go();
  x().request_close(window());
  const auto status = game().wait_for_exit(3s);
  ASSERT_TRUE(status) << "still running 3 s after the close\n" << state();
  EXPECT_TRUE(status->exited_with(0)) << state();
}

// A fifteenth arrow pauses 3.3 s and ends the game without another frame;
// a close sent during that pause changes nothing: it exits when the pause
// is over, with status 0.
TEST_F(Play, ClosingDuringThePauseOfAnOverflowingStackEndsTheGameWhenItIsOver) {
  start();
  fill_stack_to_fourteen();
  ASSERT_TRUE(wait_for_slow_phase(20s)) << "no lasting GAME OVER with " << slow_stack << " arrows: " << state();

  // In the slow phase obstacles keep coming at the usual interval of real
  // time, so they crowd into a file at the top. The bot runs over anything
  // it can; when none comes near, it clears room for the lowest, goes back
  // to full speed, and runs that one over to be at fourteen again with the
  // file right behind it.
  const auto deadline = Clock::now() + 120s;
  bool overflowed = false;
  while (!overflowed && Clock::now() < deadline) {
    overflowed = bot().play({}, paused, 10s);
    if (!overflowed && !bot().game_ended()) {
      fill(slow_stack, 30s);
      overflowed = paused(bot());
    }
    if (bot().game_ended()) break;
  }
  ASSERT_TRUE(overflowed) << "the game never stopped showing frames: " << state();
  const auto hit = bot().last_new_frame();
  bot().frame().save_png(picture_path("overflowing-stack.png"));

  x().request_close(window());
  const auto status = game().wait_for_exit(std::chrono::duration_cast<Milliseconds>(hit + 6s - Clock::now()));
  ASSERT_TRUE(status) << "still running 6 s after its last frame\n" << state();
  EXPECT_TRUE(status->exited_with(0)) << state();
}

}  // namespace
}  // namespace e2e
