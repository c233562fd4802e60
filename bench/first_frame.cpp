// Time from process start to the first presented frame of the real game,
// under an Xvfb of its own.
//
//   first_frame [RUNS] [SUMMARY_FILE]
//
// Each run starts the game as a player's desktop would (no argument; PATH,
// HOME, DISPLAY and a runtime directory), finds its window by its
// _NET_WM_PID and grabs it until it shows a drawn frame: the game's grey
// strip down the left edge. The time from just before the process is
// started until then is the figure; the game is then ended.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "game_process.h"
#include "pixel_statistics.h"
#include "waiting.h"
#include "x_client.h"
#include "xvfb_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
  double window_ms = -1;  // the window first seen viewable
  double frame_ms = -1;   // the first drawn frame seen
};

Result time_one_start(e2e::XClient& x, const std::string& display) {
  Result result;
  const auto start = Clock::now();
  e2e::GameProcess game({.display = display});
  const auto since_start = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };

  while (since_start() < 10'000) {
    if (game.wait_for_exit(e2e::Milliseconds(0))) {
      std::cerr << "first_frame: the game ended before it showed a frame\n" << e2e::describe(game);
      return result;
    }
    // The window is looked up afresh on every poll: SDL may replace the
    // first one it maps when it makes the renderer.
    if (const auto window = x.wait_for_window("Mowlark 1", game.pid(), e2e::Milliseconds(0))) {
      if (result.window_ms < 0) result.window_ms = since_start();
      try {
        if (e2e::shows_game_frame(x.grab(*window))) {
          result.frame_ms = since_start();
          break;
        }
      } catch (const std::exception&) {
        // it went away while being grabbed: the next poll finds its successor
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return result;  // the game is ended with `game`
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  std::vector<double> frames;
  try {
    const e2e::XvfbServer server;
    e2e::XClient x(server.display());
    for (int run = 1; run <= runs; ++run) {
      const Result result = time_one_start(x, server.display());
      std::printf("run %2d: window viewable %7.1f ms, first frame %7.1f ms\n", run, result.window_ms, result.frame_ms);
      if (result.frame_ms < 0) return 1;
      frames.push_back(result.frame_ms);
    }
  } catch (const std::exception& error) {
    std::cerr << "first_frame: " << error.what() << '\n';
    return 1;
  }

  std::vector<double> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::printf("first frame after process start: median %.1f ms, shortest %.1f ms, longest %.1f ms (%d runs)\n",
              median, sorted.front(), sorted.back(), runs);
  if (argc > 2) {
    std::ofstream summary(argv[2]);
    summary << "first_frame:median_ms\t" << median << "\t-\n";
    summary << "first_frame:shortest_ms\t" << sorted.front() << "\t-\n";
    summary << "first_frame:longest_ms\t" << sorted.back() << "\t-\n";
    summary << "first_frame:first_run_ms\t" << frames.front() << "\t-\n";
  }
  return 0;
}
