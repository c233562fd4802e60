// The real game's main-thread CPU while it plays at a score of 0 in a
// window under an Xvfb of its own: what a player's machine pays for a game
// that mostly waits.
//
//   game_cpu [SECONDS] [EXECUTABLE...]
//
// Each executable (the build's game by default) is started as a player's
// desktop would, left until its window shows a drawn frame, and then its
// main thread's time on a CPU (from /proc, in nanoseconds) is read over
// SECONDS (10 by default) of untouched play.
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

// Nanoseconds the thread `tid` of process `pid` has run on a CPU.
double cpu_ns_of(pid_t pid, pid_t tid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
  double ns = 0;
  schedstat >> ns;
  return ns;
}

int measure(const std::filesystem::path& executable, double seconds) {
  const e2e::XvfbServer server;
  e2e::XClient x(server.display());
  e2e::GameProcess game({.executable = executable,
                         .working_directory = executable.parent_path(),
                         .display = server.display()});
  const auto window = x.wait_for_window("Mowlark 1", game.pid(), e2e::Milliseconds(10'000));
  if (!window || !e2e::wait_for_game_frame(x, *window, e2e::Milliseconds(10'000))) {
    std::cerr << "game_cpu: no frame from " << executable << '\n' << e2e::describe(game);
    return 1;
  }
  const double start = cpu_ns_of(game.pid(), game.pid());
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double used_ms = (cpu_ns_of(game.pid(), game.pid()) - start) / 1e6;
  if (game.wait_for_exit(e2e::Milliseconds(0))) {
    std::cerr << "game_cpu: the game ended while measured\n" << e2e::describe(game);
    return 1;
  }
  std::printf("%s: main thread %.1f ms of CPU over %.0f s, %.2f %% of a core\n", executable.c_str(), used_ms, seconds,
              used_ms / (seconds * 10));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  std::vector<std::filesystem::path> games;
  for (int i = 2; i < argc; ++i) games.emplace_back(std::filesystem::absolute(argv[i]));
  if (games.empty()) games.push_back(e2e::game_executable());
  try {
    for (const auto& game : games) {
      if (const int status = measure(game, seconds); status != 0) return status;
    }
  } catch (const std::exception& error) {
    std::cerr << "game_cpu: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
