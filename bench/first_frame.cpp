// Time from process start to the first presented frame of the real game,
// under the X server named by DISPLAY (scripts/bench starts an Xvfb).
//
//   first_frame GAME_EXECUTABLE [RUNS] [SUMMARY_FILE]
//
// Each run starts the game as a player's shell would (no argument, only
// PATH, HOME and DISPLAY in its environment), finds its window by its
// _NET_WM_PID and reads a few pixels of it until they show a drawn frame: the
// game's grey strip down the left edge. The time from just before the
// process is spawned until then is the figure; the game is then ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int ignore_x_errors(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

std::optional<pid_t> pid_of(Display* display, Window window, Atom wm_pid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success) {
    return std::nullopt;
  }
  std::optional<pid_t> pid;
  if (data != nullptr && type == XA_CARDINAL && format == 32 && count == 1) {
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return pid;
}

// The viewable top-level window of process `pid`, if there is one yet.
std::optional<Window> window_of(Display* display, pid_t pid, Atom wm_pid) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<Window> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    if (pid_of(display, children[i], wm_pid) == pid && XGetWindowAttributes(display, children[i], &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      found = children[i];
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The grey strip (50, 50, 50) the game draws down its left edge, right of
// where the arrows fall, from top to bottom.
bool shows_drawn_frame(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  const Visual* visual = attributes.visual;
  constexpr int x = 75;
  for (const int y : {10, 200, 400, 600, 740}) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const auto channel = [&](unsigned long mask) {
      int shift = 0;
      while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
      }
      return (pixel >> shift) & mask;
    };
    if (channel(visual->red_mask) != 50 || channel(visual->green_mask) != 50 || channel(visual->blue_mask) != 50) {
      return false;
    }
  }
  return true;
}

struct Result {
  double window_ms = -1;  // the window first seen viewable
  double frame_ms = -1;   // the first drawn frame seen
};

Result time_one_start(Display* display, const std::string& game) {
  const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  std::vector<std::string> environment{"DISPLAY=" + std::string(std::getenv("DISPLAY"))};
  for (const char* name : {"PATH", "HOME"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = game;
  std::vector<char*> argv{program.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  Result result;
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  const auto since_start = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };

  // The window is looked up afresh on every poll: SDL may replace the first
  // one it maps when it makes the renderer.
  while (since_start() < 10'000) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::cerr << "first_frame: the game ended before it showed a frame\n";
      return result;
    }
    if (const std::optional<Window> window = window_of(display, pid, wm_pid)) {
      if (result.window_ms < 0) result.window_ms = since_start();
      if (shows_drawn_frame(display, *window)) {
        result.frame_ms = since_start();
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::getenv("DISPLAY") == nullptr) {
    std::cerr << "usage: DISPLAY=:N first_frame GAME_EXECUTABLE [RUNS] [SUMMARY_FILE]\n";
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::cerr << "first_frame: cannot open display " << std::getenv("DISPLAY") << '\n';
    return 1;
  }
  XSetErrorHandler(ignore_x_errors);

  std::vector<double> frames;
  for (int run = 1; run <= runs; ++run) {
    const Result result = time_one_start(display, argv[1]);
    std::printf("run %2d: window viewable %7.1f ms, first frame %7.1f ms\n", run, result.window_ms, result.frame_ms);
    if (result.frame_ms < 0) return 1;
    frames.push_back(result.frame_ms);
  }
  XCloseDisplay(display);

  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::printf("first frame after process start: median %.1f ms, shortest %.1f ms, longest %.1f ms (%d runs)\n",
              median, sorted.front(), sorted.back(), runs);
  if (argc > 3) {
    std::ofstream summary(argv[3]);
    summary << "first_frame:median_ms\t" << median << "\t-\n";
    summary << "first_frame:shortest_ms\t" << sorted.front() << "\t-\n";
    summary << "first_frame:longest_ms\t" << sorted.back() << "\t-\n";
    summary << "first_frame:first_run_ms\t" << frames.front() << "\t-\n";
  }
  return 0;
}
