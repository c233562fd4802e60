// A desktop of its own for a benchmark, by name: x11-1 (an Xvfb at 96 dpi),
// x11-2 (one with Xft.dpi 192), wayland-1 and wayland-2 (weston at that
// scale, with an X11 display beside it as GNOME's session has), sway-1.5
// (sway at 1.5 x, with no X11). Where sway will not run as this user,
// making it throws e2e::DesktopRefused.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bot.h"
#include "image.h"
#include "waiting.h"
#include "wayland_desktops.h"
#include "x_client.h"
#include "xvfb_server.h"

namespace bench {

class Desktop {
 public:
  explicit Desktop(const std::string& name) {
    const double scale = std::stod(name.substr(name.find('-') + 1));
    if (name.starts_with("x11-")) {
      const int dpi = static_cast<int>(96 * scale);
      xvfb_.emplace(e2e::XvfbOptions{.screen = "1600x1600x24", .resources = "Xft.dpi: " + std::to_string(dpi)});
    } else if (name.starts_with("wayland-")) {
      weston_.emplace(static_cast<int>(scale));
    } else if (name.starts_with("sway-")) {
      sway_.emplace(scale);
    } else {
      throw std::invalid_argument("no desktop " + name);
    }
  }

  // What a client there adds to its clean environment: the Wayland
  // compositor's runtime directory and socket, on Wayland.
  [[nodiscard]] std::vector<std::string> environment() const {
    if (weston_) return weston_->environment();
    if (sway_) return sway_->environment();
    return {};
  }
  [[nodiscard]] bool has_runtime_directory() const { return weston_ || sway_; }
  // The X display, where there is one: on weston, the one beside it.
  [[nodiscard]] std::optional<std::string> x_display() const {
    if (xvfb_) return xvfb_->display();
    if (weston_) return weston_->x_display();
    return std::nullopt;
  }

  // Whether the game of process `pid` shows a drawn frame within `timeout`:
  // on X11 in its window, on Wayland in the output's screenshot.
  bool wait_for_game_frame(pid_t pid, e2e::Milliseconds timeout) {
    if (xvfb_) {
      e2e::XClient x(xvfb_->display());
      const auto window = x.wait_for_window("Mowlark 1", pid, timeout);
      return window && e2e::wait_for_game_frame(x, *window, timeout);
    }
    const auto screenshot = [this] { return weston_ ? weston_->screenshot() : sway_->screenshot(); };
    const auto drawn = [](const e2e::Image& shot) { return e2e::find_game_frame(shot).has_value(); };
    return e2e::take_until(screenshot, drawn, timeout, std::chrono::milliseconds(100)).shows;
  }

 private:
  std::optional<e2e::XvfbServer> xvfb_;
  std::optional<e2e::WestonServer> weston_;
  std::optional<e2e::SwayServer> sway_;
};

}  // namespace bench
