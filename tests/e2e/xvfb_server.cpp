#include "xvfb_server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "failure.h"
#include "xlib_calls.h"

namespace e2e {

namespace {

// Reads the number Xvfb writes on its -displayfd descriptor once it is ready.
std::optional<std::string> read_display_number(int fd, Milliseconds timeout) {
  const auto deadline = WaitClock::now() + timeout;
  std::string number;
  while (WaitClock::now() < deadline) {
    const auto left = std::chrono::duration_cast<Milliseconds>(deadline - WaitClock::now());
    pollfd waiting{fd, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char c = 0;
    const auto got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the server closed it: it has exited
    if (c == '\n') return number.empty() ? std::nullopt : std::optional(number);
    number.push_back(c);
  }
  return std::nullopt;
}

}  // namespace

XvfbServer::XvfbServer(const XvfbOptions& options) {
  const Milliseconds start_timeout = options.start_timeout;
  Pipe ready;
  const int ready_fd = ready.write_end.get();
  const auto log = logs_.path() / "xvfb.log";
  process_.emplace(SpawnOptions{
      .arguments = {"Xvfb", "-displayfd", std::to_string(ready_fd), "-screen", "0", options.screen, "-nolisten",
                    "tcp", "-noreset"},
      .environment = clean_environment(std::nullopt),
      .working_directory = logs_.path(),
      .stdout_file = {},
      .stderr_file = log,
      .inherited_descriptors = {ready_fd},
  });
  ready.write_end.reset();  // now only the server holds it: end of file means it died

  const auto number = read_display_number(ready.read_end.get(), start_timeout);
  if (!number) {
    process_->stop(2s);
    fail("Xvfb reported no display within " + std::to_string(start_timeout.count()) + " ms: " + read_file(log));
  }
  display_ = ":" + *number;
  Display* probe = open_display_within(display_, start_timeout);
  if (probe == nullptr) {
    process_->stop(2s);
    fail("Xvfb on " + display_ + " accepts no connection: " + read_file(log));
  }
  XCloseDisplay(probe);
  if (!options.resources.empty()) {
    const auto file = logs_.path() / "resources";
    std::ofstream(file) << options.resources << '\n';
    const auto merged = run_tool({"xrdb", "-merge", file.string()}, {"DISPLAY=" + display_});
    if (!merged.status.exited_with(0)) fail("xrdb could not merge the resources: " + merged.errors);
  }
  if (options.window_manager) start_window_manager(start_timeout);
}

// Openbox is ready once it names itself on the root window, as the window
// manager standard has it.
void XvfbServer::start_window_manager(Milliseconds timeout) {
  const auto log = logs_.path() / "openbox.log";
  window_manager_.emplace(SpawnOptions{
      .arguments = {"openbox", "--sm-disable"},
      .environment = clean_environment(display_),
      .working_directory = logs_.path(),
      .stdout_file = log,
      .stderr_file = log,
      .inherited_descriptors = {},
  });
  Display* x = open_display_within(display_, timeout);
  if (x == nullptr) fail("the X server on " + display_ + " went away");
  const auto deadline = WaitClock::now() + timeout;
  while (!cardinal_property(x, XDefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)) {
    if (window_manager_->wait_for_exit(0ms) || WaitClock::now() >= deadline) {
      XCloseDisplay(x);
      fail("openbox did not start on " + display_ + ": " + read_file(log));
    }
    sleep_for(20ms);
  }
  XCloseDisplay(x);
}

XvfbServer::~XvfbServer() {
  if (window_manager_) window_manager_->stop(2s);
  if (process_) process_->stop(2s);  // a clean stop removes its lock file and socket
}

}  // namespace e2e
