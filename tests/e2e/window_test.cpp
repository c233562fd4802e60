// The game's window as a player's desktop sees it: its caption and size,
// the mower answering the arrow keys, and closing it.
#include <gtest/gtest.h>

#include "harness.h"
#include "xvfb_fixture.h"

namespace e2e {
namespace {


// The red of the mower's body, which the grass does not share.
bool is_mower_colour(Rgb c) { return c.r >= 150 && c.r >= c.g + 100 && c.r >= c.b + 100; }

// The bottom rows where the mower drives, right of the strip where the
// orange arrows fall.
constexpr int strip_width = 85;
constexpr Box mower_rows{strip_width, game_window_size.height - 150, game_window_size.width - strip_width, 150};

class GameWindow : public XvfbTest {};

TEST_F(GameWindow, IsTitledMowlarkOneAndFixedAt600By750) {
  auto game = start_game();
  const auto window = x().wait_for_window("", game.pid(), 10s);
  ASSERT_TRUE(window) << describe(game);

  expect_fixed_game_window(*window);
}

TEST_F(GameWindow, ClosingItEndsTheGameWithStatusZero) {
  auto game = start_game();
  const auto window = window_of(game);
  ASSERT_TRUE(window) << describe(game);
  ASSERT_TRUE(wait_for_game_frame(x(), *window, 10s)) << describe(game);

  x().request_close(*window);
  const auto status = game.wait_for_exit(1s);
  ASSERT_TRUE(status) << "still running a second after WM_DELETE_WINDOW\n" << describe(game);
  EXPECT_TRUE(status->exited_with(0)) << describe(game);
}

TEST_F(GameWindow, HoldingRightSteersTheMowerRightAndTiltsIt) {
  auto game = start_game();
  const auto window = window_of(game);
  ASSERT_TRUE(window) << describe(game);
  x().focus(*window);
  const auto before = wait_for_game_frame(x(), *window, 10s);
  ASSERT_TRUE(before) << describe(game);

  x().press("Right");
  sleep_for(700ms);
  const Image holding = x().grab(*window);
  x().release("Right");

  const auto pictures = build_directory() / "e2e-screenshots";
  before->save_png(pictures / "mower-at-start.png");
  holding.save_png(pictures / "mower-holding-right.png");

  const PixelSpread start = spread_of(*before, mower_rows, is_mower_colour);
  const PixelSpread steered = spread_of(holding, mower_rows, is_mower_colour);
  ASSERT_GT(start.count, 500) << "no mower in " << (pictures / "mower-at-start.png");
  ASSERT_GT(steered.count, 500) << "no mower in " << (pictures / "mower-holding-right.png");
  EXPECT_NEAR(start.mean_x, game_window_size.width / 2, 15) << "the mower starts centred";
  EXPECT_GT(steered.mean_x, start.mean_x + 100) << "the mower did not move right";
  // Turned by 30 degrees, the mower spans a wider box than when it goes straight.
  EXPECT_GT(steered.bounds.width, start.bounds.width + 15) << "the mower did not tilt";
}

}  // namespace
}  // namespace e2e
