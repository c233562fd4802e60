// How the game starts and how it refuses to: what it prints, where it looks
// for its art, what it does with spoiled art, and without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "asset_faults.h"
#include "game_process.h"
#include "process.h"
#include "waiting.h"
#include "xvfb_fixture.h"

namespace e2e {
namespace {

class Startup : public XvfbTest {};

TEST_F(Startup, PrintsTheLaunchDirectoryThenItsOwnAndNothingElse) {
  expect_runs_from_its_own_folder(game_executable());
}

// A copy of the build with one piece of the art spoiled, started from
// outside it: the game must name the file and stop before drawing a frame,
// with no crash and no hang.
using SpoiledCase = std::tuple<std::string, Fault>;
class SpoiledAsset : public XvfbTest, public testing::WithParamInterface<SpoiledCase> {};

TEST_P(SpoiledAsset, StopsWithOneLineNamingTheFile) {
  const auto [file, fault] = GetParam();
  const std::string asset = "Assets/" + file;
  const TempDir place;
  const auto copy = place.path() / "game";
  std::filesystem::create_directory(copy);
  std::filesystem::copy_file(game_executable(), copy / game_executable().filename());
  std::filesystem::copy(build_directory() / "Assets", copy / "Assets", std::filesystem::copy_options::recursive);
  ASSERT_TRUE(std::filesystem::is_regular_file(copy / asset)) << asset << " is not in the build";
  spoil(copy / asset, fault);

  GameProcess game({.executable = copy / game_executable().filename(),
                    .working_directory = place.path(),
                    .display = display()});
  ASSERT_NO_FATAL_FAILURE(expect_stops_naming(game, asset));
  // Only the two directories: it never reached a frame or a key.
  EXPECT_EQ(game.standard_output(), place.path().string() + "\n" + copy.string() + "\n");
}

std::string case_name(const testing::TestParamInfo<SpoiledCase>& info) {
  return name_of_asset(std::get<0>(info.param)) + "_" + name_of(std::get<1>(info.param));
}

// Everything the game loads before its first frame, spoiled every way that
// fits it.
std::vector<SpoiledCase> art_loaded_at_start() {
  std::vector<SpoiledCase> cases;
  for (const std::string file :
       {"Field.png", "OpenSans-Bold.ttf", "player/0.png", "player/1.png", "arrows/0.png", "arrows/1.png"}) {
    for (const Fault fault : faults_for(file)) cases.emplace_back(file, fault);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ArtLoadedAtStart, SpoiledAsset, testing::ValuesIn(art_loaded_at_start()), case_name);

// With no display the game says what is missing in one line of its own; a
// driver that draws nowhere, asked for by name, runs the game as a display
// would, until SDL turns a SIGTERM into a quit request.
struct HeadlessCase {
  std::string name;
  std::optional<std::string> video_driver;  // nothing: SDL_VIDEODRIVER is left unset
  bool runs = false;
  std::string error;  // the one line a refusal writes
};

void PrintTo(const HeadlessCase& row, std::ostream* out) { *out << row.name; }

class StartupWithoutDisplay : public testing::TestWithParam<HeadlessCase> {};

TEST_P(StartupWithoutDisplay, RunsOnADriverAskedForByNameAndOtherwiseSaysWhatIsMissing) {
  const HeadlessCase& c = GetParam();
  std::vector<std::string> environment;
  if (c.video_driver) environment.push_back("SDL_VIDEODRIVER=" + *c.video_driver);
  GameProcess game({.environment = environment, .runtime_directory = false, .display = std::nullopt});
  const std::string directories = build_directory().string() + "\n" + build_directory().string() + "\n";

  if (c.runs) {
    const auto started = std::chrono::steady_clock::now() + 10s;
    while (game.standard_output() != directories && std::chrono::steady_clock::now() < started) sleep_for(20ms);
    sleep_for(500ms);  // well into its frames
    ASSERT_FALSE(game.wait_for_exit(0ms)) << describe(game);
    // Under qemu the game takes a while to end: 2 s on an idle machine, and
    // up to 6 s on a loaded one, where 5 s once cut it short.
    game.stop(20s);
    EXPECT_TRUE(game.wait_for_exit(0ms)->exited_with(0)) << describe(game);
    EXPECT_EQ(game.standard_error(), "") << describe(game);
  } else {
    const auto status = game.wait_for_exit(10s);
    ASSERT_TRUE(status) << describe(game);
    EXPECT_TRUE(status->exited_with(1)) << describe(game);
    EXPECT_EQ(game.error_lines(), std::vector<std::string>{c.error}) << describe(game);
  }
  EXPECT_EQ(game.standard_output(), directories) << describe(game);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, StartupWithoutDisplay,
    testing::Values(
        HeadlessCase{"Unset", std::nullopt, false,
                     "mowlark: no display: no X11 display (DISPLAY is not set) and no Wayland display"},
        HeadlessCase{"Dummy", "dummy", true, ""},
        HeadlessCase{"Offscreen", "offscreen", true, ""},
        HeadlessCase{"DummyInCapitals", "DUMMY", true, ""},
        HeadlessCase{"OffscreenAfterX11", "x11,offscreen", true, ""},
        HeadlessCase{"X11WithoutAServer", "x11", false, "mowlark: no display: x11 not available"}),
    [](const testing::TestParamInfo<HeadlessCase>& row) { return row.param.name; });

}  // namespace
}  // namespace e2e
