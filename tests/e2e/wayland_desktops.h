// The Wayland desktops the game is run on: weston on an Xvfb of its own,
// and sway, headless; each with a runtime directory of its own and its
// output's picture as its screenshot tool takes it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image.h"
#include "process.h"
#include "xvfb_server.h"

namespace e2e {

// A Wayland desktop: weston, on an Xvfb of its own through its X11 backend,
// its output `scale` times `size` in pixels, with a runtime directory of its
// own and no panel. Stopped on destruction.
class WestonServer {
 public:
  explicit WestonServer(int scale, Size size = {1000, 900}, Milliseconds start_timeout = 10s);
  ~WestonServer();
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;

  // For a client: XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
  [[nodiscard]] std::vector<std::string> environment() const;
  // The X display weston shows its output on (a client there is no Wayland one).
  [[nodiscard]] const std::string& x_display() const { return x_.display(); }
  // The whole output, in its pixels, as weston-screenshooter takes it.
  Image screenshot();

  // The colour of the desktop behind every window.
  static constexpr Rgb background{0x10, 0x20, 0x30};

 private:
  XvfbServer x_;
  TempDir runtime_;
  std::optional<ChildProcess> process_;  // declared last: it ends before its folders go
};

// A wlroots desktop: sway, headless and drawing on the CPU, with one output
// of `size` pixels at `scale` (fractional where sway offers it), each
// window floating at its own size without borders, no X11 beside it and a
// runtime directory of its own. Stopped on destruction. Where sway will not
// run as this user (Debian 12's refuses root), it throws DesktopRefused.
class SwayServer {
 public:
  explicit SwayServer(double scale, Size size = {1500, 1500}, Milliseconds start_timeout = 10s);
  ~SwayServer();
  SwayServer(const SwayServer&) = delete;
  SwayServer& operator=(const SwayServer&) = delete;

  // For a client: XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
  [[nodiscard]] std::vector<std::string> environment() const;
  // The whole output, in its pixels, as grim takes it.
  Image screenshot();
  // Gives the output another scale, and centres the windows on it again,
  // as a window moved to a monitor of that scale is placed there.
  void set_scale(double scale);

 private:
  TempDir runtime_;
  std::string socket_;
  std::optional<ChildProcess> process_;  // declared last: it ends before its folders go
};

// A desktop that will not start for this user, and why.
class DesktopRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace e2e
