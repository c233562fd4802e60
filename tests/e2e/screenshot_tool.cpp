// Takes a picture of the game for the README: starts a private Xvfb, runs
// the built game on it, optionally plays it or holds keys, and saves the
// window as a PNG.
//
//   screenshot_tool OUT.png [--wait-ms MS] [--play-ms MS] [--hold KEY:MS]... [--game PATH]
//
// --wait-ms  how long to let the game run after its first frame (2500)
// --play-ms  instead, play it with the bot for MS milliseconds, keeping a
//            few arrows in the stack; then, once an obstacle shows, steer
//            for a moment and take the picture while the mower tilts
// --hold     presses an X key ("Right", "Left", "a") for MS milliseconds;
//            holds run in turn, and the picture is taken while the last
//            one is still held
// --game     the executable to run (the one this tool was built with)
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bot.h"
#include "game_process.h"
#include "image.h"
#include "pixel_statistics.h"
#include "waiting.h"
#include "x_client.h"
#include "xvfb_server.h"

namespace {

struct Hold {
  std::string key;
  e2e::Milliseconds duration;
};

struct Request {
  std::filesystem::path output;
  e2e::Milliseconds wait = std::chrono::milliseconds(2500);
  std::optional<e2e::Milliseconds> play;
  std::vector<Hold> holds;
  std::filesystem::path game = e2e::game_executable();
};

constexpr std::string_view usage =
    "usage: screenshot_tool OUT.png [--wait-ms MS] [--play-ms MS] [--hold KEY:MS]... [--game PATH]\n";

std::optional<e2e::Milliseconds> parse_ms(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return e2e::Milliseconds(value);
}

std::optional<Request> parse(const std::vector<std::string_view>& arguments) {
  Request request;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    const bool has_value = i + 1 < arguments.size();
    if (argument == "--wait-ms" && has_value) {
      const auto wait = parse_ms(arguments[++i]);
      if (!wait) return std::nullopt;
      request.wait = *wait;
    } else if (argument == "--play-ms" && has_value) {
      request.play = parse_ms(arguments[++i]);
      if (!request.play) return std::nullopt;
    } else if (argument == "--hold" && has_value) {
      const std::string_view hold = arguments[++i];
      const auto colon = hold.rfind(':');
      if (colon == std::string_view::npos || colon == 0) return std::nullopt;
      const auto duration = parse_ms(hold.substr(colon + 1));
      if (!duration) return std::nullopt;
      request.holds.push_back({std::string(hold.substr(0, colon)), *duration});
    } else if (argument == "--game" && has_value) {
      request.game = arguments[++i];
    } else if (!argument.starts_with("--") && request.output.empty()) {
      request.output = argument;
    } else {
      return std::nullopt;
    }
  }
  if (request.output.empty()) return std::nullopt;
  if (request.play && !request.holds.empty()) return std::nullopt;
  return request;
}

// Five arrows or more show in the strip, three of them in its lower part.
bool piled(const e2e::Image& picture) {
  constexpr int arrow = 500;  // pixels of an arrow's yellow, a little less than it has
  return e2e::arrow_pixels(picture) >= 5 * arrow && e2e::arrow_pixels(picture, 250) >= 3 * arrow;
}

// A picture worth showing: a pile of arrows, an obstacle well inside the
// field, the mower tilted, and no GAME OVER.
bool shows_mid_game(const e2e::Image& picture, const e2e::Image& straight_mower) {
  const auto obstacles = e2e::find_obstacles(picture);
  const bool one_in_view = std::ranges::any_of(obstacles, [](const e2e::Obstacle& obstacle) {
    return obstacle.kind != e2e::Obstacle::Kind::unsure && obstacle.seen.y >= 110 && obstacle.bottom() <= 520;
  });
  const auto red = [](e2e::Rgb c) { return c.r >= 150 && c.r >= c.g + 100 && c.r >= c.b + 100; };
  const e2e::Box mower_rows{e2e::strip_width, 560, e2e::game_window.width - e2e::strip_width, 190};
  const int tilted = e2e::spread_of(picture, mower_rows, red).bounds.width;
  const int straight = e2e::spread_of(straight_mower, mower_rows, red).bounds.width;
  return one_in_view && tilted >= straight + 15 && piled(picture) && !e2e::shows_game_over(picture);
}

// Plays for a while, then waits for a good moment and steers while it grabs.
e2e::Image play_and_take(e2e::XClient& x, e2e::WindowId window, e2e::GameProcess& game,
                         e2e::Milliseconds duration, const e2e::Image& first_frame) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  e2e::Bot bot(x, window, game);
  // It runs over everything it can, clearing arrows to make room, until the
  // score is in two figures; then it lets the stack grow to eleven and only
  // dodges, so that the game stays at that speed.
  const auto start = Clock::now();
  const e2e::Plan scoring{.max_stack = 11};
  const e2e::Plan filling{.max_stack = 11, .make_room = false};
  bot.play(scoring, [](const e2e::Bot& b) { return b.stack_known() && b.score() >= 10; }, duration);
  const auto played = std::chrono::duration_cast<e2e::Milliseconds>(Clock::now() - start);
  if (played < duration) bot.play(filling, [](const e2e::Bot&) { return false; }, duration - played);
  const auto good_moment = [](const e2e::Bot& b) {
    const bool in_view = std::ranges::any_of(b.obstacles(), [](const e2e::Obstacle& obstacle) {
      return obstacle.kind != e2e::Obstacle::Kind::unsure && obstacle.seen.y >= 130 && obstacle.bottom() <= 420;
    });
    return in_view && b.stack_known() && b.stack() >= 5 && b.score() > 0 && !b.game_over_shown() &&
           b.mower().has_value() && piled(b.frame());
  };
  const auto deadline = Clock::now() + 60s;
  while (Clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<e2e::Milliseconds>(deadline - Clock::now());
    if (!bot.play(filling, good_moment, left)) break;
    bot.let_go();
    const std::string key = *bot.mower() < e2e::game_window.width / 2 ? "Right" : "Left";
    x.press(key);
    e2e::sleep_for(100ms);
    e2e::Image picture = x.grab(window);
    x.release(key);
    if (shows_mid_game(picture, first_frame)) {
      std::cerr << "screenshot_tool: score " << bot.score() << ", " << bot.stack() << " arrows\n";
      return picture;
    }
  }
  throw std::runtime_error("no good moment for a picture came: " + bot.summary());
}

void take(const Request& request) {
  const e2e::XvfbServer server;
  e2e::XClient x(server.display());
  e2e::GameProcess game({.executable = request.game,
                         .working_directory = request.game.parent_path(),
                         .display = server.display()});
  const auto window = x.wait_for_window("Mowlark 1", game.pid(), std::chrono::seconds(10));
  if (!window) throw std::runtime_error("the game showed no window: " + game.standard_error());
  x.focus(*window);
  const auto first_frame = e2e::wait_for_game_frame(x, *window, std::chrono::seconds(10));
  if (!first_frame) throw std::runtime_error("the game drew no frame");
  if (request.play) {
    play_and_take(x, *window, game, *request.play, *first_frame).save_png(request.output);
    x.request_close(*window);
    game.wait_for_exit(std::chrono::seconds(5));
    return;
  }
  e2e::sleep_for(request.wait);
  for (std::size_t i = 0; i < request.holds.size(); ++i) {
    x.press(request.holds[i].key);
    e2e::sleep_for(request.holds[i].duration);
    if (i + 1 < request.holds.size()) x.release(request.holds[i].key);
  }
  const e2e::Image picture = x.grab(*window);
  if (!request.holds.empty()) x.release(request.holds.back().key);
  picture.save_png(request.output);
  x.request_close(*window);
  game.wait_for_exit(std::chrono::seconds(2));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const auto request = parse(arguments);
  if (!request) {
    std::cerr << usage;
    return 2;
  }
  try {
    take(*request);
  } catch (const std::exception& error) {
    std::cerr << "screenshot_tool: " << error.what() << '\n';
    return 1;
  }
  std::cout << request->output.string() << '\n';
  return 0;
}
