// The Windows game as a player gets it: unpacked from its zip into a folder
// whose name has spaces and a letter beyond ASCII, and run under Wine in a
// private Xvfb with a window manager, as on a desktop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bot.h"
#include "game_process.h"
#include "image.h"
#include "pixel_statistics.h"
#include "process.h"
#include "waiting.h"
#include "x_client.h"
#include "xvfb_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

const fs::path windows_zip = MOWLARK_WINDOWS_ZIP;
const std::string package_folder = fs::path(windows_zip).stem().string();

// Wine as the build runs it (quiet, cmake/wine.cmake), in the build's own
// prefix, and SDL on its software renderer: its default, Direct3D, reaches
// Mesa through Wine's GL and burns cores for nothing here. A UTF-8 locale,
// as a desktop session has, lets Wine read the folder's name.
std::vector<std::string> wine_environment(const fs::path& prefix = MOWLARK_WINE_PREFIX) {
  std::vector<std::string> environment{"WINEPREFIX=" + prefix.string(), "SDL_RENDER_DRIVER=software", "LANG=C.UTF-8"};
  std::istringstream quiet(MOWLARK_WINE_QUIET);
  for (std::string setting; quiet >> setting;) environment.push_back(setting);
  return environment;
}

// Ends the prefix's Wine server, and waits until it has gone: Wine finds a
// prefix's server by the folder's inode, and the next test's copy of the
// prefix, made where this one's was deleted, has the same one, so a server
// still ending would answer it, for a prefix that is gone.
void end_wine_server(const std::vector<std::string>& environment) {
  run_tool({"wineserver", "--kill"}, environment);
  run_tool({"wineserver", "--wait"}, environment);
}

// How Wine names a Linux path to a Windows program: through its drive Z:.
std::string windows_path(const fs::path& path) {
  std::string name = "Z:" + path.string();
  std::ranges::replace(name, '/', '\\');
  return name;
}

// Unpacks the zip into `folder`, as a player would; returns the game's folder.
fs::path unpack_zip(const fs::path& folder) {
  fs::create_directories(folder);
  const auto run = run_tool({MOWLARK_CMAKE_COMMAND, "-E", "chdir", folder.string(), MOWLARK_CMAKE_COMMAND, "-E",
                             "tar", "xf", windows_zip.string()});
  if (!run.status.exited_with(0)) throw std::runtime_error("cannot unpack " + windows_zip.string() + ": " + run.errors);
  return folder / package_folder;
}

std::set<std::string> files_under(const fs::path& root) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) paths.insert(entry.path().lexically_relative(root).generic_string());
  }
  return paths;
}

// The subsystem a PE executable asks Windows for: 2 is a window program, 3 a console one.
int pe_subsystem(const fs::path& executable) {
  const std::string bytes = read_file(executable);
  const auto at = [&](std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
  };
  const std::size_t header = at(0x3C, 4);
  if (bytes.compare(header, 4, std::string("PE\0\0", 4)) != 0) return -1;
  return static_cast<int>(at(header + 24 + 68, 2));  // in the optional header, after the file header
}

// Text as it sits in a Windows resource: UTF-16, little-endian.
std::string utf16(const std::string& ascii) {
  std::string wide;
  for (const char c : ascii) wide += std::string{c, '\0'};
  return wide;
}

TEST(WindowsZip, HoldsOneWindowProgramWithItsIconAndVersionTheArtTheLicencesAndAReadme) {
  const TempDir place;
  const fs::path game = unpack_zip(place.path());
  std::set<std::string> expected = {"mowlark.exe", "README.txt"};
  for (const char* licence : {"SDL2", "SDL2-hidapi", "SDL2-yuv2rgb", "SDL2_image", "SDL2_ttf", "stb", "FreeType",
                              "HarfBuzz", "mingw-w64-runtime", "gcc-runtime", "OpenSans", "Apache-2.0"}) {
    expected.insert("licenses/" + std::string(licence) + ".txt");
  }
  for (const auto& art : files_under(build_directory() / "Assets")) expected.insert("Assets/" + art);
  EXPECT_EQ(files_under(game), expected) << "no DLL: everything is linked in";

  const fs::path exe = game / "mowlark.exe";
  EXPECT_EQ(pe_subsystem(exe), 2) << "a console program opens a console window from Explorer";
  const auto resources = run_tool({"wrestool", "--list", exe.string()});
  ASSERT_TRUE(resources.status.exited_with(0)) << resources;
  EXPECT_THAT(resources.output, HasSubstr("[type=group_icon")) << resources;
  const auto version = run_tool({"wrestool", "--extract", "--raw", "--type=16", exe.string()});
  ASSERT_TRUE(version.status.exited_with(0)) << version;
  EXPECT_THAT(version.output, HasSubstr(utf16("ProductVersion") + std::string(2, '\0') + utf16(MOWLARK_VERSION)));

  const std::string readme = read_file(game / "README.txt");
  EXPECT_THAT(readme, HasSubstr("A, S, D, W")) << readme;
  EXPECT_THAT(readme, HasSubstr("\r\n")) << "Notepad's line ends";
  EXPECT_THAT(read_file(game / "licenses/FreeType.txt"), HasSubstr("The FreeType Project LICENSE"));
  EXPECT_THAT(read_file(game / "licenses/HarfBuzz.txt"), HasSubstr("HarfBuzz is licensed"));
  EXPECT_THAT(read_file(game / "licenses/stb.txt"), HasSubstr("MIT License"));
  EXPECT_THAT(read_file(game / "licenses/Apache-2.0.txt"), HasSubstr("Apache License"));
}

class WineGame : public XvfbTest {
 protected:
  // Tall enough for the 750-row window under its title bar.
  static void SetUpTestSuite() { start_server({.screen = "1280x1024x24", .window_manager = true}); }

  void SetUp() override {
    XvfbTest::SetUp();
    ASSERT_NO_THROW(game_folder_ = unpack_zip(place_.path() / "Mowlark für alle"));
  }
  void TearDown() override {
    game_.reset();
    // Wine keeps its server and desktop for a moment after the last program;
    // the next test's comes up on its own display.
    end_wine_server(wine_environment());
    XvfbTest::TearDown();
  }

  [[nodiscard]] fs::path executable() const { return game_folder_ / "mowlark.exe"; }

  // Started by `wine mowlark.exe`, the game's standard streams are the files
  // the harness gives it.
  GameProcess& start(const fs::path& working_directory, std::vector<std::string> launcher = {"wine"}) {
    game_.emplace(GameProcess::Options{.executable = executable(),
                                       .working_directory = working_directory,
                                       .environment = wine_environment(),
                                       .display = display(),
                                       .launcher = std::move(launcher)});
    return *game_;
  }

  // Started as Explorer starts a program: Wine's start hands it no standard
  // streams at all, and waits for it, ending with its status.
  GameProcess& start_as_explorer_does(const fs::path& working_directory) {
    return start(working_directory, {"wine", "start", "/wait", "/unix"});
  }

  // The words of the controls in the windows captioned `caption`, a line
  // each, read by the Windows build's window_texts.exe once there are any;
  // nothing when none come within `timeout`, or the game has ended.
  std::vector<std::string> texts_in_windows(const std::string& caption, Milliseconds timeout) {
    auto environment = wine_environment();
    environment.push_back("DISPLAY=" + display());
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto run = run_tool({"wine", MOWLARK_WINDOW_TEXTS, caption}, environment);
      auto lines = split_lines(run.output);
      if (run.status.exited_with(0) && !lines.empty()) return lines;
      if (game_->wait_for_exit(0ms) || std::chrono::steady_clock::now() >= deadline) return {};
      sleep_for(100ms);
    }
  }

  // Starts the game and waits for its first frame, with the keyboard on its window.
  WindowId start_playing() {
    GameProcess& game = start(game_folder_);
    const auto window = window_of(game);
    if (!window) throw std::runtime_error("no window\n" + describe(game));
    x().focus(*window);
    if (!wait_for_game_frame(x(), *window, 10s)) throw std::runtime_error("no frame\n" + describe(game));
    return *window;
  }

  TempDir place_;
  fs::path game_folder_;
  std::optional<GameProcess> game_;
};

TEST_F(WineGame, OpensMowlarkOneFixedAt600By750AndDrawsTheFieldAndTheStrip) {
  const TempDir elsewhere;
  const auto started = std::chrono::steady_clock::now();
  GameProcess& game = start(elsewhere.path());
  const auto window = window_of(game);
  ASSERT_TRUE(window) << describe(game);
  const auto frame = wait_for_game_frame(x(), *window, 10s);
  ASSERT_TRUE(frame) << describe(game);
  const auto first_frame = std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - started);
  RecordProperty("first_frame_ms", std::to_string(first_frame.count()));
  frame->save_png(build_directory() / "e2e-screenshots" / "wine-first-frame.png");

  expect_fixed_game_window(*window);
  const Box field{strip_width, field_top, game_window.width - strip_width, 480};
  const PixelSpread lawn = spread_of(*frame, field, is_lawn);
  EXPECT_GT(lawn.count, field.width * field.height * 8 / 10) << "the field is not drawn: see wine-first-frame.png";
  // The folder it was started in, then its own, where its art is: each in Windows' form.
  EXPECT_EQ(game.output_lines(), (std::vector<std::string>{windows_path(elsewhere.path()), windows_path(game_folder_)}))
      << describe(game);
}

TEST_F(WineGame, ClosingItEndsTheGameWithStatusZeroWithinASecond) {
  const WindowId window = start_playing();
  x().request_close(window);
  const auto status = game_->wait_for_exit(1s);
  ASSERT_TRUE(status) << "still running a second after WM_DELETE_WINDOW\n" << describe(*game_);
  EXPECT_TRUE(status->exited_with(0)) << describe(*game_);
}

TEST_F(WineGame, HoldingRightMovesTheMowerRight) {
  const WindowId window = start_playing();
  const auto before = find_mower(x().grab(window));
  ASSERT_TRUE(before) << "no mower at the start";
  x().press("Right");
  const auto holding = wait_for_grab(
      x(), window,
      [&](const Image& grab) {
        const auto mower = find_mower(grab);
        return mower && *mower > *before + 100;
      },
      10s);
  const Image last = holding ? *holding : x().grab(window);
  x().release("Right");
  last.save_png(build_directory() / "e2e-screenshots" / "wine-holding-right.png");
  EXPECT_TRUE(holding) << "held Right for 10 s, the mower did not go right: see wine-holding-right.png";
}

// A, S, D and W in turn, until one clears the single arrow of the start:
// each prints the bottom arrow's direction, the same every time.
TEST_F(WineGame, LetterKeysPrintTheBottomArrowsDirection) {
  const WindowId window = start_playing();
  Bot bot(x(), window, *game_);
  const Plan keep_clear{.hit = false};
  const std::array<std::string, 4> keys{"a", "s", "d", "w"};
  std::vector<int> printed;
  for (const std::string& key : keys) {
    const auto direction = bot.press(key, keep_clear, 5s);
    ASSERT_TRUE(direction) << "nothing printed for " << key << "\n" << describe(*game_);
    printed.push_back(*direction);
    if (key == keys.at(static_cast<std::size_t>(std::clamp(*direction, 1, 4) - 1))) break;
  }
  ASSERT_FALSE(printed.empty());
  EXPECT_THAT(printed.front(), testing::AllOf(testing::Ge(1), testing::Le(4)));
  EXPECT_EQ(printed, std::vector<int>(static_cast<std::size_t>(printed.front()), printed.front()))
      << "each key printed the one arrow's direction, up to the one that cleared it\n"
      << describe(*game_);
}

// With its standard error in a file the game writes its line there and
// shows no box: it ends by itself, with nobody there to close one.
TEST_F(WineGame, AMissingFieldPictureStopsItWithOneLineNamingTheFile) {
  fs::remove(game_folder_ / "Assets" / "Field.png");
  const TempDir elsewhere;
  expect_stops_naming(start(elsewhere.path()), "Assets/Field.png");
}

// Started from Explorer there is nowhere to write the line: the player sees
// it in a box, and the game ends once they have closed that.
TEST_F(WineGame, AMissingFieldPictureStartedAsFromExplorerShowsTheLineInABoxAndEndsOnceItIsClosed) {
  fs::remove(game_folder_ / "Assets" / "Field.png");
  const TempDir elsewhere;
  GameProcess& game = start_as_explorer_does(elsewhere.path());
  // The game's own window, under the same caption, shows for a moment
  // before the field is loaded: the box is the window with words in it.
  const auto texts = texts_in_windows(game_caption, 30s);
  ASSERT_FALSE(texts.empty()) << "no box captioned " << game_caption << "\n" << describe(game);
  EXPECT_THAT(texts, testing::Contains(testing::AllOf(testing::StartsWith("mowlark: "), HasSubstr("Assets/Field.png"))));
  EXPECT_THAT(texts, testing::Contains("OK"));
  const auto box = x().wait_for_window(game_caption, std::nullopt, 10s);
  ASSERT_TRUE(box) << "the box is not on the display\n" << describe(game);
  EXPECT_NE(x().size_of(*box), game_window_size) << "the game's window, not its box";
  x().grab(*box).save_png(build_directory() / "e2e-screenshots" / "wine-start-failure-box.png");
  EXPECT_FALSE(game.wait_for_exit(0ms)) << "it ended before its box was closed\n" << describe(game);

  x().focus(*box);
  x().tap("Return");
  const auto status = game.wait_for_exit(10s);
  ASSERT_TRUE(status) << "still running 10 s after Enter on its box\n" << describe(game);
  EXPECT_TRUE(status->exited_with(1)) << describe(game);
}

// The frame as the game's 600 x 750 logical pixels, read from a grab of a
// window `scale` times as large each way: the pixel at each one's centre.
Image logical_view(const Image& grab, double scale) {
  Image view(game_window.width, game_window.height);
  for (int y = 0; y < view.height(); ++y) {
    for (int x = 0; x < view.width(); ++x) {
      view.set(x, y, grab.at(static_cast<int>((x + 0.5) * scale), static_cast<int>((y + 0.5) * scale)));
    }
  }
  return view;
}

// Windows at 150 % and 200 % (Wine's dpi, in a prefix of the test's own),
// drawn by the renderer the game chooses itself (SDL's software one, as
// Wine's only OpenGL here is Mesa's llvmpipe) and by each one named in
// SDL_RENDER_DRIVER.
struct DpiCase {
  int dpi;
  std::string renderer;  // empty: the game's own choice
};

void PrintTo(const DpiCase& row, std::ostream* out) {
  *out << row.dpi << " dpi, " << (row.renderer.empty() ? "the game's own renderer" : row.renderer);
}

class WineGameAtDpi : public XvfbTest, public testing::WithParamInterface<DpiCase> {
 protected:
  // Tall enough for the 1500-row window under its title bar.
  static void SetUpTestSuite() { start_server({.screen = "1600x1700x24", .window_manager = true}); }

  void SetUp() override {
    XvfbTest::SetUp();
    ASSERT_NO_THROW(game_folder_ = unpack_zip(place_.path() / "Mowlark"));
    // A copy of the build's prefix is a prefix in seconds, where a new one
    // takes Wine half a minute.
    fs::copy(MOWLARK_WINE_PREFIX, prefix_.path() / "wine", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const auto set = run_tool({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                               "REG_DWORD", "/d", std::to_string(GetParam().dpi), "/f"},
                              environment());
    ASSERT_TRUE(set.status.exited_with(0)) << set;
    run_tool({"wineserver", "--wait"}, environment());
  }
  void TearDown() override {
    game_.reset();
    end_wine_server(environment());
    XvfbTest::TearDown();
  }

  // The window once the mower in it has set off and then stood still for
  // 300 ms, or after 20 s. Its red's middle wavers by a pixel with the
  // mower's two frames (the blades turn over the body); a mower that moves
  // goes 20 or more meanwhile.
  [[nodiscard]] Image grab_once_moved_and_still(WindowId window) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    const auto start = find_mower(logical_view(x().grab(window), scale()));
    auto mower = start;
    bool moved = false;
    for (;;) {
      sleep_for(300ms);
      Image later = x().grab(window);
      const auto mower_later = find_mower(logical_view(later, scale()));
      moved = moved || (start && mower_later && std::abs(*mower_later - *start) > 10);
      const bool still = mower && mower_later && std::abs(*mower_later - *mower) <= 3;
      if ((moved && still) || std::chrono::steady_clock::now() >= deadline) return later;
      mower = mower_later;
    }
  }

  [[nodiscard]] std::vector<std::string> environment() const {
    auto environment = wine_environment(prefix_.path() / "wine");
    std::erase(environment, std::string("SDL_RENDER_DRIVER=software"));
    if (!GetParam().renderer.empty()) environment.push_back("SDL_RENDER_DRIVER=" + GetParam().renderer);
    return environment;
  }
  [[nodiscard]] double scale() const { return GetParam().dpi / 96.0; }

  TempDir place_;
  TempDir prefix_;
  fs::path game_folder_;
  std::optional<GameProcess> game_;
};

TEST_P(WineGameAtDpi, OpensItsWindowAtTheDisplaysScaleFilledByTheFrameAndSteersToTheBounds) {
  game_.emplace(GameProcess::Options{.executable = game_folder_ / "mowlark.exe",
                                     .working_directory = game_folder_,
                                     .environment = environment(),
                                     .display = display(),
                                     .launcher = {"wine"}});
  const auto window = window_of(*game_);
  ASSERT_TRUE(window) << describe(*game_);
  const Size expected{static_cast<int>(game_window.width * scale()), static_cast<int>(game_window.height * scale())};
  EXPECT_EQ(x().size_of(*window), expected);
  x().focus(*window);
  const auto frame = wait_for_game_frame(x(), *window, 10s);
  ASSERT_TRUE(frame) << describe(*game_);
  const std::string name = "wine-" + std::to_string(GetParam().dpi) + "dpi-" +
                           (GetParam().renderer.empty() ? "own-choice" : GetParam().renderer);
  frame->save_png(build_directory() / "e2e-screenshots" / (name + "-first-frame.png"));

  // The picture fills the window: the strip down its left, the lawn to its
  // right and bottom edges, where a 600 x 750 frame in its corner leaves black.
  ASSERT_EQ(frame->width(), expected.width);
  // Right of where the stack's arrows (64 wide) fall, inside the strip.
  const auto at_scale = [this](int logical) { return static_cast<int>(logical * scale()); };
  const Box strip{at_scale(66), at_scale(field_top), at_scale(strip_width) - at_scale(66) - 1, at_scale(400)};
  EXPECT_EQ(spread_of(*frame, strip, [](Rgb c) { return c == strip_grey; }).count, strip.width * strip.height)
      << "see " << name << "-first-frame.png";
  const Box far_corner{expected.width - 150, expected.height - 150, 150, 150};
  EXPECT_GT(spread_of(*frame, far_corner, is_lawn).count, 150 * 150 * 8 / 10) << "see " << name << "-first-frame.png";
  const Box field{at_scale(strip_width + 10), at_scale(field_top), at_scale(480), at_scale(500)};
  EXPECT_GT(fine_detail(*frame, field), dense_field_detail)
      << "drawn with the 1 x art: see " << name << "-first-frame.png";

  // Held until the mower stops, each key takes it to its bound. On a
  // loaded machine Wine draws so large a window below the game's frame rate,
  // and the mower crosses the field the slower: so no time is fixed for it.
  for (const auto& [key, bound] : {std::pair{"Right", mower_rightmost}, std::pair{"Left", mower_leftmost}}) {
    x().press(key);
    const auto held = grab_once_moved_and_still(*window);
    x().release(key);
    held.save_png(build_directory() / "e2e-screenshots" / (name + "-holding-" + key + ".png"));
    const auto mower = find_mower(logical_view(held, scale()));
    ASSERT_TRUE(mower) << "no mower in " << name << "-holding-" << key << ".png";
    // The red body's middle sits off its tilted box's centre.
    EXPECT_NEAR(*mower, bound, 25) << "holding " << key;
  }
}

INSTANTIATE_TEST_SUITE_P(WindowsScales, WineGameAtDpi,
                         testing::Values(DpiCase{144, ""}, DpiCase{192, ""}, DpiCase{144, "software"},
                                         DpiCase{192, "software"}, DpiCase{192, "direct3d"}, DpiCase{192, "opengl"}),
                         [](const testing::TestParamInfo<DpiCase>& row) {
                           return std::to_string(row.param.dpi) + "dpi" +
                                  (row.param.renderer.empty() ? "OwnChoice" : row.param.renderer);
                         });

}  // namespace
}  // namespace e2e
