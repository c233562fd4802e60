// A test fixture with one Xvfb for each test suite, an X connection for each
// test, and helpers to start the game on that display. A suite that wants
// another server declares its own SetUpTestSuite, which calls start_server.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "game_process.h"
#include "image.h"
#include "pixel_statistics.h"
#include "process.h"
#include "waiting.h"
#include "x_client.h"
#include "xvfb_server.h"

namespace e2e {

inline constexpr const char* game_caption = "Mowlark 1";
inline constexpr Size game_window_size{600, 750};

class XvfbTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { start_server({}); }
  static void start_server(const XvfbOptions& options) {
    try {
      server_ = std::make_unique<XvfbServer>(options);
    } catch (const std::exception& error) {
      start_error_ = error.what();
    }
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(server_) << "no X server for the test: " << start_error_;
    x_.emplace(server_->display());
  }
  void TearDown() override { x_.reset(); }

  [[nodiscard]] static const std::string& display() { return server_->display(); }
  XClient& x() { return *x_; }

  static GameProcess start_game(const std::filesystem::path& working_directory = build_directory(),
                                const std::filesystem::path& executable = game_executable()) {
    return GameProcess({.executable = executable, .working_directory = working_directory, .display = display()});
  }

  // The game's window once it shows a frame of the game; nothing when it has
  // not within a few seconds. SDL makes the window anew when its OpenGL
  // renderer starts, so a window found just before that is gone a moment
  // later, before anything is drawn in it: the game's is then looked for again.
  std::optional<WindowId> window_of(const GameProcess& game) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto window = x().wait_for_window(game_caption, game.pid(), 10s);
      if (!window) return std::nullopt;
      while (std::chrono::steady_clock::now() < deadline) {
        const auto grabbed = x().grab_if_shown(*window);
        if (!grabbed) break;  // made anew: look for the new one
        if (shows_game_frame(*grabbed)) return window;
        sleep_for(30ms);
      }
    }
    return std::nullopt;
  }

  // Starts `executable` from an unrelated folder and checks what a player
  // sees: the window under its caption with a frame drawn in it, the two
  // folders on stdout (that one, then the one the real executable sits in,
  // where its art is), and a close that ends the game with status 0.
  void expect_runs_from_its_own_folder(const std::filesystem::path& executable) {
    const TempDir elsewhere;
    auto game = start_game(elsewhere.path(), executable);
    const auto window = window_of(game);
    ASSERT_TRUE(window) << describe(game);
    ASSERT_TRUE(wait_for_game_frame(x(), *window, 10s)) << describe(game);
    sleep_for(1s);
    x().request_close(*window);
    const auto status = game.wait_for_exit(5s);
    ASSERT_TRUE(status) << describe(game);

    EXPECT_TRUE(status->exited_with(0)) << describe(game);
    const auto own_directory = std::filesystem::canonical(executable).parent_path();
    EXPECT_EQ(game.standard_output(), elsewhere.path().string() + "\n" + own_directory.string() + "\n");
  }

  // The window as a player's desktop sees it: its caption, its size, and a
  // size the window manager may not change.
  void expect_fixed_game_window(WindowId window) {
    EXPECT_EQ(x().name_of(window), game_caption);
    EXPECT_EQ(x().size_of(window), game_window_size);
    const SizeHints hints = x().size_hints_of(window);
    ASSERT_TRUE(hints.minimum && hints.maximum) << "the window leaves its size to the window manager";
    EXPECT_EQ(*hints.minimum, game_window_size);
    EXPECT_EQ(*hints.maximum, game_window_size);
  }

  // A game whose art at `asset` ("Assets/...") is spoiled stops within 30 s,
  // with no crash, a status other than 0 and one line naming the file.
  static void expect_stops_naming(GameProcess& game, const std::string& asset) {
    const auto status = game.wait_for_exit(30s);
    ASSERT_TRUE(status) << "still running after 30 s\n" << describe(game);
    EXPECT_FALSE(status->signalled) << describe(game);
    EXPECT_NE(status->value, 0) << describe(game);
    const auto errors = game.error_lines();
    ASSERT_EQ(errors.size(), 1U) << describe(game);
    EXPECT_THAT(errors.front(), testing::StartsWith("mowlark: "));
    EXPECT_THAT(errors.front(), testing::HasSubstr(asset));
  }

 private:
  inline static std::unique_ptr<XvfbServer> server_;
  inline static std::string start_error_;
  std::optional<XClient> x_;
};

}  // namespace e2e
