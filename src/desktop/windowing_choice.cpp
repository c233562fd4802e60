#include "windowing_choice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "media.h"

namespace {

std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// What is missing of each windowing system whose environment is plainly
// absent: with no X11 display named, or no Wayland socket to connect to,
// trying one only brings its library's own complaint to stderr.
struct Windowing {
  std::string driver;
  std::string missing;  // empty when it may be there
};

std::vector<Windowing> windowing_systems() {
  const std::string runtime = environment_value("XDG_RUNTIME_DIR");
  std::string socket = environment_value("WAYLAND_DISPLAY");
  if (socket.empty()) socket = "wayland-0";
  const auto socket_path = std::filesystem::path(runtime) / socket;
  std::error_code unreadable;
  const bool wayland_there = (!runtime.empty() || socket_path.is_absolute()) &&
                             std::filesystem::exists(socket_path, unreadable);
  return {
      {"x11", environment_value("DISPLAY").empty() ? "no X11 display (DISPLAY is not set)" : ""},
      {"wayland", wayland_there ? "" : "no Wayland display"},
  };
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : std::string(separator)) + part;
  return text;
}

}  // namespace

bool is_headless(std::string_view driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

std::vector<std::string> requested_video_drivers() {
  std::vector<std::string> requested;
  std::stringstream names(environment_value("SDL_VIDEODRIVER"));
  for (std::string name; std::getline(names, name, ',');) {
    if (name.empty()) continue;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      if (SDL_strcasecmp(name.c_str(), SDL_GetVideoDriver(i)) == 0) name = SDL_GetVideoDriver(i);
    }
    requested.push_back(name);
  }
  return requested;
}

void choose_video_drivers(const std::vector<std::string>& requested) {
  std::vector<std::string> drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) drivers.emplace_back(SDL_GetVideoDriver(i));
  if (requested.empty()) {
    for (const auto& system : windowing_systems()) {
      if (!system.missing.empty()) std::erase(drivers, system.driver);
    }
    // SDL 2 tries X11 first: on a Wayland desktop that is a window through
    // Xwayland, stretched as a bitmap at any scale but 1. SDL 3 tries
    // Wayland first, as here; X11 stays for where it does not start.
    if (const auto wayland = std::ranges::find(drivers, "wayland"); wayland != drivers.end()) {
      std::rotate(drivers.begin(), wayland, std::next(wayland));
    }
  } else {
    drivers = requested;
  }
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, joined(drivers, ",").c_str(), SDL_HINT_OVERRIDE);
}

void require_a_display(const std::vector<std::string>& requested) {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver != nullptr ? driver : "";
  if (!is_headless(name) || std::ranges::find(requested, name) != requested.end()) return;
  std::vector<std::string> missing;
  for (const auto& system : windowing_systems()) {
    if (!system.missing.empty()) missing.push_back(system.missing);
  }
  if (missing.empty()) missing.push_back("no X11 or Wayland display answered");
  throw GameError("no display: " + joined(missing, " and "));
}
