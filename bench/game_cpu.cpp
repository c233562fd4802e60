// The real game's CPU while it plays at a score of 0 in a window on a
// desktop of its own: what a player's machine pays for a game that mostly
// waits. On a machine with no GPU the "accelerated" renderer is Mesa's
// software rasterizer, whose own threads cost more than the game's: so the
// whole process is read beside the main thread.
//
//   game_cpu [SECONDS] [--on=x11-1|x11-2|wayland-1|wayland-2|sway-1.5] [NAME=value...] [EXECUTABLE...]
//
// Each executable (the build's game by default) is started as a player's
// desktop would, with the NAME=value entries added to its environment (an
// SDL_RENDER_DRIVER, say), left until its window shows a drawn frame, and
// then its CPU time (from /proc) is read over SECONDS (10 by default) of
// untouched play. --on picks the desktop and its scale: an Xvfb at 96 dpi
// (x11-1, the default) or with Xft.dpi 192 (x11-2), weston at 1 x or 2 x
// with an X11 display beside it, as GNOME's session has, or sway at 1.5 x
// (where sway will not run as root it says so, and measures nothing).
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop.h"
#include "game_process.h"
#include "waiting.h"
#include "wayland_desktops.h"
#include "x_client.h"

namespace {

// Nanoseconds the thread `tid` of process `pid` has run on a CPU.
double thread_cpu_ns(pid_t pid, pid_t tid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
  double ns = 0;
  schedstat >> ns;
  return ns;
}

// Nanoseconds all of the process's threads, living or ended, have run on a
// CPU: the user and system times of /proc/PID/stat, in clock ticks.
double process_cpu_ns(pid_t pid) {
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat_file, line);
  // The fields after the command's name, which may hold spaces, in brackets.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int skipped = 0; skipped < 11; ++skipped) fields >> field;  // state .. cmajflt
  double user_ticks = 0;
  double system_ticks = 0;
  fields >> user_ticks >> system_ticks;
  return (user_ticks + system_ticks) * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int measure(const std::string& desktop, const std::filesystem::path& executable,
            const std::vector<std::string>& environment, double seconds) {
  std::optional<bench::Desktop> on;
  try {
    on.emplace(desktop);
  } catch (const e2e::DesktopRefused& refused) {
    std::printf("%s on %s: not measured, %s\n", executable.c_str(), desktop.c_str(), refused.what());
    return 0;
  }
  std::vector<std::string> game_environment = on->environment();
  game_environment.insert(game_environment.end(), environment.begin(), environment.end());
  e2e::GameProcess game({.executable = executable,
                         .working_directory = executable.parent_path(),
                         .environment = game_environment,
                         .runtime_directory = !on->has_runtime_directory(),
                         .display = on->x_display()});
  if (!on->wait_for_game_frame(game.pid(), e2e::Milliseconds(10'000))) {
    std::cerr << "game_cpu: no frame from " << executable << " on " << desktop << '\n' << e2e::describe(game);
    return 1;
  }
  const double main_start = thread_cpu_ns(game.pid(), game.pid());
  const double process_start = process_cpu_ns(game.pid());
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double main_ms = (thread_cpu_ns(game.pid(), game.pid()) - main_start) / 1e6;
  const double process_ms = (process_cpu_ns(game.pid()) - process_start) / 1e6;
  if (game.wait_for_exit(e2e::Milliseconds(0))) {
    std::cerr << "game_cpu: the game ended while measured\n" << e2e::describe(game);
    return 1;
  }
  std::string settings;
  for (const auto& entry : environment) settings += " " + entry;
  std::printf("%s on %s%s: whole process %.1f ms of CPU over %.0f s, %.2f %% of a core; main thread %.1f ms, %.2f %%\n",
              executable.c_str(), desktop.c_str(), settings.empty() ? "" : (" with" + settings).c_str(), process_ms,
              seconds, process_ms / (seconds * 10), main_ms, main_ms / (seconds * 10));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  std::string desktop = "x11-1";
  std::vector<std::string> environment;
  std::vector<std::filesystem::path> games;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.starts_with("--on=")) {
      desktop = argument.substr(5);
    } else if (argument.find('=') != std::string::npos) {
      environment.push_back(argument);
    } else {
      games.emplace_back(std::filesystem::absolute(argument));
    }
  }
  if (games.empty()) games.push_back(e2e::game_executable());
  try {
    for (const auto& game : games) {
      if (const int status = measure(desktop, game, environment, seconds); status != 0) return status;
    }
  } catch (const std::exception& error) {
    std::cerr << "game_cpu: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
