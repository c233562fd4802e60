// The replay's front end, for tests only:
//
//   replay play GAME              writes every frame's line
//   replay check GAME EXPECTED [DENSITY]
//                                 replays and compares with EXPECTED, naming
//                                 the first frame that differs (status 1);
//                                 at a DENSITY of 2, on a picture of 1200 x
//                                 1500 with the art at 2 x, its state only
//   replay record SEED FRAMES PLAYER_SEED [HOARD_FROM]
//                                 plays with the scripted player and writes
//                                 the recorded game
//   replay summary GAME           what the game goes through
//   replay picture GAME FRAME OUT.bmp
//                                 saves the picture of one frame
//
// It reads the Assets folder below the working directory.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "replay.h"

namespace {

std::string read_file(const std::string& path) {
  std::size_t size = 0;
  const std::unique_ptr<void, decltype(&SDL_free)> data(SDL_LoadFile(path.c_str(), &size), &SDL_free);
  if (!data) fail_with_sdl_error(path);
  return {static_cast<const char*>(data.get()), size};
}

replay::Recording read_recording(const std::string& path) {
  try {
    return replay::parse_recording(read_file(path));
  } catch (const GameError& error) {
    throw GameError(path + ": " + error.what());
  }
}

void play(const replay::Recording& recording) {
  replay::Playback playback(recording.seed);
  replay::play(recording, playback, [](const std::string& line) {
    std::cout << line << '\n';
    return true;
  });
}

// Counts what the game goes through: hits and escapes of each kind, keys
// matched and wrong, frames with a full stack, the best frame rate and how
// it ended.
void summarise(const replay::Recording& recording) {
  replay::Playback playback(recording.seed);
  std::map<std::string, int> counts;
  std::int64_t best_fps = 0;
  std::map<const Enemy*, std::pair<std::string, int>> obstacles;  // kind and last top edge
  std::set<const Arrow*> arrows;
  replay::play(recording, playback, [&](const std::string& line) {
    Game& game = playback.game();
    best_fps = std::max(best_fps, game.fps);
    std::map<const Enemy*, std::pair<std::string, int>> now;
    for (const auto& enemy : game.enemy_group.snapshot()) now[enemy.get()] = {enemy->folder, enemy->rect.y};
    for (const auto& [enemy, seen] : obstacles) {
      if (!now.contains(enemy)) ++counts[seen.first + (seen.second > 900 ? " escaped" : " hit")];
    }
    obstacles = std::move(now);
    std::set<const Arrow*> held;
    for (const auto& arrow : game.arrow_group.snapshot()) held.insert(arrow.get());
    const auto cleared = std::count_if(arrows.begin(), arrows.end(), [&](const Arrow* arrow) { return !held.contains(arrow); });
    arrows = std::move(held);
    const std::string written = line.substr(line.find(' ') + 1, line.find(' ', line.find(' ') + 1) - line.find(' ') - 1);
    const auto keys = written == "-" ? 0 : std::count(written.begin(), written.end(), ',') + 1;
    counts["keys matched"] += static_cast<int>(cleared);
    counts["keys wrong"] += static_cast<int>(keys - cleared);
    if (game.arrow_group.size() == 14) ++counts["frames with 14 arrows"];
    return true;
  });
  for (const auto& [what, count] : counts) std::cout << what << ": " << count << '\n';
  std::cout << "best fps: " << best_fps << '\n'
            << "frames: " << playback.frames_played() << '\n'
            << "score: " << playback.game().score_value << '\n'
            << "ended by overflow: " << (playback.game().run ? "no" : "yes") << '\n';
}

void save_picture(const replay::Recording& recording, std::int64_t frame, const std::string& path) {
  replay::Playback playback(recording.seed);
  replay::play(recording, playback, [&](const std::string&) { return playback.frames_played() <= frame; });
  if (SDL_SaveBMP(playback.picture(), path.c_str()) != 0) fail_with_sdl_error(path);
}

int run(const std::vector<std::string>& arguments) {
  const auto count = arguments.size();
  const std::string command = count > 0 ? arguments[0] : "";
  if (command == "play" && count == 2) {
    play(read_recording(arguments[1]));
  } else if (command == "check" && (count == 3 || count == 4)) {
    const auto recording = read_recording(arguments[1]);
    const int density = count == 4 ? std::stoi(arguments[3]) : 1;
    if (!replay::check(recording, read_file(arguments[2]), std::cout, density)) return 1;
    std::cout << arguments[1] << ": every frame" << (density == 1 ? "" : "'s state at " + arguments[3] + " x")
              << " agrees with " << arguments[2] << '\n';
  } else if (command == "record" && (count == 4 || count == 5)) {
    replay::PlayerStyle style;
    style.seed = std::stoull(arguments[3]);
    if (count == 5) style.hoard_from = std::stoll(arguments[4]);
    std::cout << replay::format_recording(replay::record(std::stoull(arguments[1]), std::stoll(arguments[2]), style));
  } else if (command == "summary" && count == 2) {
    summarise(read_recording(arguments[1]));
  } else if (command == "picture" && count == 4) {
    save_picture(read_recording(arguments[1]), std::stoll(arguments[2]), arguments[3]);
  } else {
    std::cerr << "usage: replay play GAME | check GAME EXPECTED [DENSITY] | record SEED FRAMES PLAYER_SEED [HOARD_FROM]"
                 " | summary GAME | picture GAME FRAME OUT.bmp\n";
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // No window and no display: the game draws into a picture in memory.
  if (SDL_Init(SDL_INIT_EVENTS) != 0 || TTF_Init() != 0) {
    std::cerr << "replay: cannot start SDL: " << SDL_GetError() << '\n';
    return 1;
  }
  int status = 1;
  try {
    status = run({argv + 1, argv + argc});
  } catch (const std::exception& error) {
    std::cerr << "replay: " << error.what() << '\n';
  }
  TTF_Quit();
  SDL_Quit();
  return status;
}
