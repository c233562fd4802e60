// A virtual X server of the tests' own (Xvfb), with a window manager and X
// resources when asked for, as a desktop's session would have them.
#pragma once

#include <optional>
#include <string>

#include "process.h"

namespace e2e {

struct XvfbOptions {
  std::string screen = "1024x768x24";
  // A window manager (openbox) on the server, as on a desktop: Wine waits
  // seconds for one on a close when there is none.
  bool window_manager = false;
  Milliseconds start_timeout = 10s;
  // X resources (as "Xft.dpi: 192"), merged into the server's resource
  // manager with xrdb as a desktop's session does; none when empty.
  std::string resources{};
};

// A virtual X server of its own (Xvfb) on a free display number, ready for
// clients once constructed, with its window manager running when asked
// for; stopped on destruction.
class XvfbServer {
 public:
  explicit XvfbServer(const XvfbOptions& options = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  [[nodiscard]] const std::string& display() const { return display_; }  // e.g. ":93"

 private:
  void start_window_manager(Milliseconds timeout);

  TempDir logs_;
  std::optional<ChildProcess> process_;
  std::optional<ChildProcess> window_manager_;  // declared last: it ends before its server
  std::string display_;
};

}  // namespace e2e
