// Takes a picture of the game for the README: starts a private Xvfb, runs
// the built game on it, optionally holds keys, and saves the window as a PNG.
//
//   screenshot_tool OUT.png [--wait-ms MS] [--hold KEY:MS]... [--game PATH]
//
// --wait-ms  how long to let the game run after its first frame (2500)
// --hold     presses an X key ("Right", "Left", "a") for MS milliseconds;
//            holds run in turn, and the picture is taken while the last
//            one is still held
// --game     the executable to run (the one this tool was built with)
#include <charconv>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace {

struct Hold {
  std::string key;
  e2e::Milliseconds duration;
};

struct Request {
  std::filesystem::path output;
  e2e::Milliseconds wait = std::chrono::milliseconds(2500);
  std::vector<Hold> holds;
  std::filesystem::path game = e2e::game_executable();
};

constexpr std::string_view usage =
    "usage: screenshot_tool OUT.png [--wait-ms MS] [--hold KEY:MS]... [--game PATH]\n";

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
  return request;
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
  if (!e2e::wait_for_game_frame(x, *window, std::chrono::seconds(10))) {
    throw std::runtime_error("the game drew no frame");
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
