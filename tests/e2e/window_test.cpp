// The game's window as a player's desktop sees it: its caption and size,
// and closing it.
#include <gtest/gtest.h>

#include "game_process.h"
#include "x_client.h"
#include "xvfb_fixture.h"

namespace e2e {
namespace {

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

}  // namespace
}  // namespace e2e
