// How the game starts and how it refuses to: what it prints, where it looks
// for its art, and what it does without a display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "harness.h"
#include "xvfb_fixture.h"

namespace e2e {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

class Startup : public XvfbTest {};

TEST_F(Startup, PrintsTheLaunchDirectoryThenItsOwnAndNothingElse) {
  const TempDir elsewhere;
  auto game = start_game(elsewhere.path());
  const auto window = window_of(game);
  ASSERT_TRUE(window) << describe(game);
  ASSERT_TRUE(wait_for_game_frame(x(), *window, 10s)) << describe(game);
  sleep_for(1s);
  x().request_close(*window);
  const auto status = game.wait_for_exit(5s);
  ASSERT_TRUE(status) << describe(game);

  EXPECT_TRUE(status->exited_with(0)) << describe(game);
  const auto own_directory = std::filesystem::canonical(game_executable()).parent_path();
  EXPECT_EQ(game.standard_output(), elsewhere.path().string() + "\n" + own_directory.string() + "\n");
}

// A copy of the build with one piece of the art taken away, started from
// outside it: the game must name what is missing and stop before drawing.
class MissingAsset : public XvfbTest, public testing::WithParamInterface<const char*> {};

TEST_P(MissingAsset, StopsWithStatusOneAndOneLineNamingTheFile) {
  const std::string asset = std::string("Assets/") + GetParam();
  const TempDir place;
  const auto copy = place.path() / "game";
  std::filesystem::create_directory(copy);
  std::filesystem::copy_file(game_executable(), copy / game_executable().filename());
  std::filesystem::copy(build_directory() / "Assets", copy / "Assets", std::filesystem::copy_options::recursive);
  ASSERT_TRUE(std::filesystem::remove(copy / asset)) << asset << " is not in the build";

  GameProcess game({.executable = copy / game_executable().filename(),
                    .working_directory = place.path(),
                    .display = display()});
  const auto status = game.wait_for_exit(10s);
  ASSERT_TRUE(status) << describe(game);

  EXPECT_TRUE(status->exited_with(1)) << describe(game);
  const auto errors = game.error_lines();
  ASSERT_EQ(errors.size(), 1U) << describe(game);
  EXPECT_THAT(errors.front(), StartsWith("mowlark: "));
  EXPECT_THAT(errors.front(), HasSubstr(asset));
  // Only the two directories: it never reached a frame or a key.
  EXPECT_EQ(game.standard_output(), place.path().string() + "\n" + copy.string() + "\n");
}

std::string test_name_of(const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
  }
  return name;
}

// Everything the game loads before its first frame.
INSTANTIATE_TEST_SUITE_P(ArtLoadedAtStart, MissingAsset,
                         testing::Values("Field.png", "OpenSans-Bold.ttf", "player/0.png", "player/1.png",
                                         "arrows/0.png", "arrows/1.png"),
                         test_name_of);

TEST(StartupWithoutDisplay, ExitsWithStatusOneAndOneLineSayingSo) {
  GameProcess game({.display = std::nullopt});
  const auto status = game.wait_for_exit(10s);
  ASSERT_TRUE(status) << describe(game);

  EXPECT_TRUE(status->exited_with(1)) << describe(game);
  const auto errors = game.error_lines();
  ASSERT_EQ(errors.size(), 1U) << describe(game);
  EXPECT_THAT(errors.front(), StartsWith("mowlark: no display"));
}

}  // namespace
}  // namespace e2e
