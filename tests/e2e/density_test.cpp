// The game's window at the desktop's scale, filled by its picture drawn at
// that density: X11 desktops that say their scale in Xft.dpi or GDK_SCALE,
// a Wayland desktop (weston) at 1 x and 2 x with an X11 display beside it,
// as GNOME's session has, where the game takes Wayland unless told, and
// sway at 1.5 x, and a change of its scale, where it runs (Debian 12's
// will not run as root, nor offers fractional scales).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "bot.h"
#include "game_process.h"
#include "image.h"
#include "pixel_statistics.h"
#include "wayland_desktops.h"
#include "x_client.h"
#include "xvfb_fixture.h"

namespace e2e {
namespace {

Size scaled(Size size, double scale) {
  return {static_cast<int>(std::lround(size.width * scale)), static_cast<int>(std::lround(size.height * scale))};
}

// What is wrong with the game's frame, `scale` times 600 x 750 in `frame`'s
// pixels from its top-left corner, if anything: it should show the strip's
// grey down its left, the lawn to its far corner and, above 1 x, the fine
// detail of the denser art.
std::string density_fault(const Image& frame, Box game, double scale) {
  const auto at = [scale](int logical) { return static_cast<int>(logical * scale); };
  // Right of where the stack's arrows (64 wide) fall, inside the strip.
  const Box strip{game.x + at(66), game.y + at(field_top), at(strip_width) - at(66) - 1, at(400)};
  if (spread_of(frame, strip, [](Rgb c) { return c == strip_grey; }).count != strip.width * strip.height) {
    return "the strip is not its grey throughout";
  }
  const Box far_corner{game.x + game.width - at(60), game.y + game.height - at(60), at(60), at(60)};
  if (spread_of(frame, far_corner, is_lawn).count <= far_corner.width * far_corner.height * 8 / 10) {
    return "the frame does not reach the window's far corner";
  }
  if (scale > 1) {
    const Box field{game.x + at(strip_width + 10), game.y + at(field_top), at(480), at(500)};
    if (const double detail = fine_detail(frame, field); detail <= dense_field_detail) {
      return "the field is drawn with the 1 x art (fine detail " + std::to_string(detail) + ")";
    }
  }
  return "";
}

void expect_filled_at_density(const Image& frame, Box game, double scale, const std::string& picture) {
  EXPECT_EQ(density_fault(frame, game, scale), "") << "see " << picture;
}

// X11 desktops: the window at 600 x 750 times the scale their settings say,
// fixed at that size, and filled at that density.
class X11Scale : public XvfbTest {
 protected:
  void expect_window_at(double scale, const std::string& name, const std::vector<std::string>& environment = {}) {
    auto game = GameProcess({.environment = environment, .display = display()});
    const auto window = window_of(game);
    ASSERT_TRUE(window) << describe(game);
    const Size expected = scaled(game_window, scale);
    EXPECT_EQ(x().size_of(*window), expected);
    const SizeHints hints = x().size_hints_of(*window);
    ASSERT_TRUE(hints.minimum && hints.maximum) << "the window leaves its size to the window manager";
    EXPECT_EQ(*hints.minimum, expected);
    EXPECT_EQ(*hints.maximum, expected);
    const auto frame = wait_for_game_frame(x(), *window, 10s);
    ASSERT_TRUE(frame) << describe(game);
    const std::string picture = "x11-" + name + ".png";
    frame->save_png(build_directory() / "e2e-screenshots" / picture);
    ASSERT_EQ(frame->width(), expected.width);
    expect_filled_at_density(*frame, {0, 0, expected.width, expected.height}, scale, picture);
  }
};

constexpr const char* big_screen = "1600x1700x24";

class X11AtXftDpi192 : public X11Scale {
 protected:
  static void SetUpTestSuite() { start_server({.screen = big_screen, .resources = "Xft.dpi: 192"}); }
};
TEST_F(X11AtXftDpi192, OpensAt1200By1500WithTheDenseArt) { expect_window_at(2, "xft-dpi-192"); }
// GDK_SCALE wins over Xft.dpi, as in GTK.
TEST_F(X11AtXftDpi192, WithGdkScaleOneOpensAt600By750) { expect_window_at(1, "gdk-scale-1", {"GDK_SCALE=1"}); }

class X11AtXftDpi144 : public X11Scale {
 protected:
  static void SetUpTestSuite() { start_server({.screen = big_screen, .resources = "Xft.dpi: 144"}); }
};
TEST_F(X11AtXftDpi144, OpensAt900By1125WithTheDenseArt) { expect_window_at(1.5, "xft-dpi-144"); }

class X11AtXftDpi96 : public X11Scale {
 protected:
  static void SetUpTestSuite() { start_server({.screen = big_screen, .resources = "Xft.dpi: 96"}); }
};
TEST_F(X11AtXftDpi96, OpensAt600By750) { expect_window_at(1, "xft-dpi-96"); }
TEST_F(X11AtXftDpi96, WithGdkScaleTwoOpensAt1200By1500WithTheDenseArt) {
  expect_window_at(2, "gdk-scale-2", {"GDK_SCALE=2"});
}

// What is wrong with the title bar above the frame `game` (nothing when it
// is whole, as libdecor draws it): across the whole width of the window,
// its caption in the middle and its buttons at the right, light on dark
// or, unfocused, grey on grey.
std::string title_bar_fault(const Image& shot, Box game, int scale) {
  int height = 0;
  while (height < 60 * scale && game.y - height - 1 >= 0 &&
         shot.at(game.x + 2, game.y - height - 1) != WestonServer::background) {
    ++height;
  }
  if (height < 16 * scale) return "no title bar above the window";
  const int middle = game.y - height / 2;
  const auto in_bar = [](Rgb c) { return c != WestonServer::background; };
  if (spread_of(shot, {game.x, middle, game.width, 1}, in_bar).count != game.width) {
    return "the title bar does not span the window";
  }
  const Rgb bar = shot.at(game.x + 2, middle);
  const auto drawn_on_bar = [bar](Rgb c) { return std::abs((c.r + c.g + c.b) - (bar.r + bar.g + bar.b)) > 3 * 50; };
  const Box top{game.x, game.y - height, game.width, height};
  const auto drawn_in = [&](int from, int width) {
    return spread_of(shot, {from, top.y, width, top.height}, drawn_on_bar).count >= 20 * scale * scale;
  };
  if (!drawn_in(top.x + top.width / 3, top.width / 3)) return "no caption in the title bar";
  if (!drawn_in(top.x + top.width * 4 / 5, top.width / 5)) return "no buttons at the title bar's right";
  const int cut = top.x + top.width / 2;  // where a bar drawn at half the scale ends
  const auto differs_across_cut = [&](int y) { return shot.at(cut - 2, y) != shot.at(cut + 2, y); };
  if (differs_across_cut(middle) && differs_across_cut(top.y + 1)) {
    return "the title bar is two bars, its left half drawn at another scale";
  }
  return "";
}

class WaylandDesktop : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    try {
      weston_.emplace(GetParam());
    } catch (const std::exception& error) {
      FAIL() << "no weston: " << error.what();
    }
  }
  [[nodiscard]] int scale() const { return GetParam(); }
  [[nodiscard]] std::string name(const std::string& what) const {
    return "wayland-" + std::to_string(scale()) + "x-" + what + ".png";
  }

  // The game, with DISPLAY set to the X11 display beside weston's.
  GameProcess start_game(std::vector<std::string> environment = {}, bool session_bus = true) {
    const auto own = weston_->environment();
    environment.insert(environment.end(), own.begin(), own.end());
    return GameProcess({.environment = environment,
                        .runtime_directory = false,
                        .session_bus = session_bus,
                        .display = weston_->x_display()});
  }

  // A screenshot once the game's frame shows whole in it, under a whole
  // title bar where `with_title_bar`, with where the frame is; the last
  // one taken when that does not come within `timeout`.
  std::pair<Image, std::optional<Box>> wait_for_game(Milliseconds timeout, bool with_title_bar = false) {
    Taken shot = take_until([this] { return weston_->screenshot(); }, [&](const Image& picture) {
      const auto game = find_game_frame(picture);
      const bool whole = game && game->height >= game_window.height * scale() - 2;
      return whole && (!with_title_bar || title_bar_fault(picture, *game, scale()).empty());
    }, timeout, 100ms);
    auto game = find_game_frame(shot.picture);
    return {std::move(shot.picture), game};
  }

  void expect_game_window_filled(GameProcess& game, const std::string& picture) {
    auto [shot, found] = wait_for_game(10s);
    shot.save_png(build_directory() / "e2e-screenshots" / picture);
    ASSERT_TRUE(found) << "no game frame in " << picture << "\n" << describe(game);
    const Size expected = scaled(game_window, scale());
    EXPECT_NEAR(found->width, expected.width, 2) << "see " << picture;
    EXPECT_NEAR(found->height, expected.height, 2) << "see " << picture;
    expect_filled_at_density(shot, *found, scale(), picture);
  }

  std::optional<WestonServer> weston_;
};

TEST_P(WaylandDesktop, TheGameTakesWaylandBeforeX11AndFillsItsWindowAtTheOutputsDensity) {
  auto game = start_game();
  expect_game_window_filled(game, name("first-frame"));
  XClient x(weston_->x_display());
  EXPECT_FALSE(x.wait_for_window(game_caption, game.pid(), 0ms)) << "the game opened an X11 window";
}

// A session that names no bus, as a compositor started from a console with
// Xwayland beside it: libdbus, asked by SDL, would start a bus on the X
// display through dbus-launch (where dbus-x11 is installed), which outlives
// the game, and the settings portal that bus starts on demand answers the
// cursor's theme libdecor and SDL ask for before the window, or holds the
// start up for 25 s a question where it hangs. The game starts no bus.
TEST_P(WaylandDesktop, InASessionWithNoBusTheGameStartsNoneAndDrawsAtOnce) {
  auto game = start_game({}, false);
  expect_game_window_filled(game, name("no-bus-first-frame"));
  XClient x(weston_->x_display());
  EXPECT_FALSE(x.has_session_bus()) << "the game had a session bus started on the X display";
}

// libdecor's, with its caption and buttons, which the game's window needs
// to be moved and closed where the compositor draws no bar (weston, GNOME).
// Debian 12's draws it whole, then at times cut in half for good: it must
// stay whole.
TEST_P(WaylandDesktop, TheTitleBarIsWholeAndStaysWhole) {
  auto game = start_game();
  auto [shot, found] = wait_for_game(10s, true);
  const std::string picture = name("title-bar");
  shot.save_png(build_directory() / "e2e-screenshots" / picture);
  ASSERT_TRUE(found) << "no game frame in " << picture << "\n" << describe(game);
  ASSERT_EQ(title_bar_fault(shot, *found, scale()), "") << "see " << picture;
  const auto until = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < until) {
    const Image later = weston_->screenshot();
    const std::string fault = title_bar_fault(later, *found, scale());
    if (!fault.empty()) {
      later.save_png(build_directory() / "e2e-screenshots" / picture);
      FAIL() << fault << " a moment after it was whole: see " << picture;
    }
  }
}

// Where SDL's software renderer is named, it draws at 1 x, and still fills.
TEST_P(WaylandDesktop, TheSoftwareRendererNamedFillsTheWindow) {
  auto game = start_game({"SDL_RENDER_DRIVER=software"});
  auto [shot, found] = wait_for_game(10s);
  const std::string picture = name("software");
  shot.save_png(build_directory() / "e2e-screenshots" / picture);
  ASSERT_TRUE(found) << "no game frame in " << picture << "\n" << describe(game);
  const Size expected = scaled(game_window, scale());
  EXPECT_NEAR(found->width, expected.width, 2) << "see " << picture;
  EXPECT_NEAR(found->height, expected.height, 2) << "see " << picture;
}

TEST_P(WaylandDesktop, SdlVideoDriverX11GivesAnX11Window) {
  auto game = start_game({"SDL_VIDEODRIVER=x11"});
  XClient x(weston_->x_display());
  EXPECT_TRUE(x.wait_for_window(game_caption, game.pid(), 10s)) << describe(game);
}

class SwayDesktop : public testing::Test {
 protected:
  void SetUp() override {
    try {
      sway_.emplace(1.5);
    } catch (const DesktopRefused& refused) {
      GTEST_SKIP() << refused.what();
    }
    game_.emplace(GameProcess::Options{.environment = sway_->environment(), .runtime_directory = false,
                                       .display = std::nullopt});
  }

  // Waits for the game's frame to fill the window's 600 x 750 points at
  // `scale`, drawn at that density, in the output's screenshot: the
  // compositor shows a frame of the old density stretched to the new size
  // until the game's next frame after it has taken the change. The last
  // screenshot, kept as `picture`, says what is wrong when that does not
  // come within 10 s.
  void expect_frame_at(double scale, const std::string& picture) {
    const Size expected = scaled(game_window, scale);
    const auto fault_in = [&](const Image& shot) -> std::string {
      const auto game = find_game_frame(shot);
      if (!game) return "no game frame";
      if (std::abs(game->width - expected.width) > 2 || std::abs(game->height - expected.height) > 2) {
        return "the frame is " + std::to_string(game->width) + " x " + std::to_string(game->height) + ", not " +
               std::to_string(expected.width) + " x " + std::to_string(expected.height);
      }
      return density_fault(shot, *game, scale);
    };
    const Taken shot = take_until([this] { return sway_->screenshot(); },
                                  [&](const Image& taken) { return fault_in(taken).empty(); }, 10s, 100ms);
    shot.picture.save_png(build_directory() / "e2e-screenshots" / picture);
    EXPECT_EQ(fault_in(shot.picture), "") << "see " << picture << "\n" << describe(*game_);
  }

  std::optional<SwayServer> sway_;
  std::optional<GameProcess> game_;
};

// A fractional scale: the window's 600 x 750 points in 900 x 1125 pixels,
// drawn at that density.
TEST_F(SwayDesktop, AtOnePointFiveTheGameFillsItsWindowAtThatDensity) {
  expect_frame_at(1.5, "sway-1.5x-first-frame.png");
}

// The output's scale changed under the window, as when it is moved to a
// monitor of another scale: its frame follows, at the new density. With an
// SDL that binds no fractional scale (before 2.28: Debian 12's, which the
// arm64 build's tests run on under qemu) sway scales the window's buffers
// itself, and the density there is the compositor's.
TEST_F(SwayDesktop, AChangeOfTheOutputsScaleIsFollowedAtTheNewDensity) {
  SDL_version sdl{};
  SDL_GetVersion(&sdl);
  if (SDL_VERSIONNUM(sdl.major, sdl.minor, sdl.patch) < SDL_VERSIONNUM(2, 28, 0)) {
    GTEST_SKIP() << "SDL " << int{sdl.major} << "." << int{sdl.minor} << "." << int{sdl.patch}
                 << " here binds no fractional scale";
  }
  expect_frame_at(1.5, "sway-1.5x-before-the-change.png");
  sway_->set_scale(2);
  expect_frame_at(2, "sway-2x-after-the-change.png");
  sway_->set_scale(1);
  expect_frame_at(1, "sway-1x-after-the-change.png");
}

INSTANTIATE_TEST_SUITE_P(Scales, WaylandDesktop, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& scale) { return std::to_string(scale.param) + "x"; });

}  // namespace
}  // namespace e2e
