// The game's benchmarks: the real game module drawing with a real renderer,
// on a clock that never waits except where pacing itself is measured.
//
//   game_bench [--video=dummy|x11|wayland] [--renderer=software|default|shared-memory] [--density=N] [--in-points]
//              [--smoke]
//              [--summary=FILE] [--data-dir=DIR] [--only-scenes] [benchmark flags]
//
// --video picks SDL's video driver (dummy by default; x11 needs DISPLAY,
// wayland WAYLAND_DISPLAY),
// --renderer the renderer of the window: SDL's software renderer (the
// default on the dummy driver), or what SDL_CreateRenderer(window, -1, 0)
// gives, as the game asks for it, or on Wayland SDL's software renderer
// drawing into memory shared with the compositor, as the game draws there
// with no GPU (shared-memory). --density draws the game's logical pixels
// into a window N times as large each way, as on a screen at N x, with the
// art for that scale. --in-points opens the window at 600 x 750 in the
// display's points instead, with SDL_WINDOW_ALLOW_HIGHDPI, as the game does
// on Wayland: the density is then the output's scale. --smoke runs every
// benchmark once, and the long ones shortened: the test suite does that so
// that they cannot rot.
// --summary writes each figure as ms and as a ratio to the floor of the same
// run, --data-dir the pacing periods and memory samples for plotting, and
// --only-scenes leaves out pacing and memory.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "pacing.h"
#include "replay.h"
#include "resident_memory.h"
#include "shared_memory_screen.h"

namespace {

struct Options {
  std::string video = "dummy";
  std::string renderer = "software";
  bool renderer_given = false;
  bool smoke = false;
  bool only_scenes = false;
  int density = 1;
  bool in_points = false;
  std::string summary;
  std::string data_dir;
};

Options options;
SDL_Renderer* screen = nullptr;
std::unique_ptr<SharedMemoryScreen> shared;

// Hands a frame presented to the compositor, where the game does so itself.
void shown() {
  if (shared) shared->show();
}
// One frame of the game, shown.
void play(Game& game) {
  game.frame();
  shown();
}

// Scales a long benchmark down in smoke mode.
int frames_for(int full, int smoke) { return options.smoke ? smoke : full; }

void present() {
  SDL_RenderPresent(screen);
  shown();
}

// ---- 1. floor: the field at a scroll offset, presented ----

// Frames of the field alone, scrolling as in the game, with `extra` drawn on
// the field before each is presented. Text and the parts of a frame are
// measured this way too: a picture updated twice between presents would make
// an accelerated renderer wait for its first use, which the game never does.
template <typename Extra>
void field_frames(benchmark::State& state, Extra extra) {
  bench::BenchGame setup(screen);
  Game& game = setup.game;
  for (auto _ : state) {
    TurnedImage(game.bg, 0).draw(screen, 0, game.field_scroll);
    extra(game);
    present();
    game.scroll_field();
  }
}

void floor_frame(benchmark::State& state) {
  field_frames(state, [](Game&) {});
}

// ---- 2. the start-up scene ----

void start_up_scene(benchmark::State& state) {
  bench::BenchGame setup(screen);
  Game& game = setup.game;
  bench::hold_start_up_scene(game);
  play(game);  // the renderer's copies of the pictures are made
  for (auto _ : state) {
    bench::hold_start_up_scene(game);
    play(game);
  }
  if (game.frames_presented != static_cast<std::int64_t>(state.iterations()) + 1) {
    state.SkipWithError("a frame was not presented");
  }
}

// The very first frame of a new game: every picture's renderer copy is made.
void first_frame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto setup = std::make_unique<bench::BenchGame>(screen);
    state.ResumeTiming();
    play(setup->game);
    state.PauseTiming();
    setup.reset();
    state.ResumeTiming();
  }
}

// ---- 3. the busy scene ----

void busy_scene(benchmark::State& state) {
  bench::BenchGame setup(screen);
  Game& game = setup.game;
  bench::BusyScene scene(game, frames_for(300, 5));
  for (auto _ : state) {
    scene.frame();
    shown();
  }
  if (game.arrow_group.size() != bench::BusyScene::arrows ||
      game.enemy_group.size() != bench::BusyScene::obstacles || game.mower->angle == 0 || !game.run) {
    state.SkipWithError("the busy scene did not hold");
  }
}

// ---- 3b. a recorded game, replayed: every frame of a real game in turn ----

// The game of a recording on the benchmark's renderer, with its seed.
struct ReplayedGame {
  ReplayedGame(SDL_Renderer* target, const replay::Recording& recording)
      : random(recording.seed),
        game(target, clock, random, events, out),
        keys(recording.events) {}

  FakeClock clock;
  EngineRandom random;
  QueuedEvents events;
  std::ostringstream out;
  Game game;
  replay::KeyFeed keys;
  std::int64_t frame = 0;
};

void replayed_game(benchmark::State& state) {
  std::ifstream file(MOWLARK_BENCH_GAME);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto recording = replay::parse_recording(text);
  auto replayed = std::make_unique<ReplayedGame>(screen, recording);
  for (auto _ : state) {
    // At the recording's end the game starts again, untimed.
    if (replayed->frame == recording.frames || !replayed->game.run) {
      state.PauseTiming();
      replayed.reset();
      replayed = std::make_unique<ReplayedGame>(screen, recording);
      state.ResumeTiming();
    }
    replayed->keys.queue_due(replayed->frame++, replayed->events);
    play(replayed->game);
  }
  state.counters["frames_of_the_game"] = static_cast<double>(recording.frames);
}

// ---- 4. the reward frame: an ent hit (four arrows made) and an ent released ----

void reward_frame(benchmark::State& state) {
  bench::BenchGame setup(screen);
  Game& game = setup.game;
  play(game);
  const auto first_arrow = game.arrow_group.snapshot().front();
  std::int64_t hits = 0;
  std::int64_t releases = 0;
  for (auto _ : state) {
    // Untimed: the scene just before the hit, with the ent already drawn once
    // as it would have been while it fell.
    game.score_value = 10;  // a roll of 100 makes 1000: an ent
    game.now_time = static_cast<std::int64_t>(setup.clock.ticks()) - 10'000;
    for (const auto& arrow : game.arrow_group.snapshot()) {
      if (arrow != first_arrow) arrow->kill();
    }
    for (const auto& enemy : game.enemy_group.snapshot()) enemy->kill();
    first_arrow->rect.y = 100;
    auto ent = std::make_shared<Enemy>(game.mower->rect.x, game.mower->rect.y - 50, obstacle_kind_named("ent"), game.art);
    ent->image().draw(screen, ent->rect.x, ent->rect.y);
    SDL_RenderFlush(screen);
    game.enemy_group.add(ent);

    const auto start = std::chrono::steady_clock::now();
    play(game);
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());

    hits += ent->alive() ? 0 : 1;
    releases += static_cast<std::int64_t>(game.enemy_group.size());
  }
  const auto n = static_cast<std::int64_t>(state.iterations());
  if (hits != n || releases != n || game.arrow_group.size() != 5) {
    state.SkipWithError("the frame was not a hit and a release");
  }
}

// ---- 5. text: the floor frame with one show_score() or one game_over() ----

void show_score(benchmark::State& state) {
  field_frames(state, [](Game& game) {
    game.score_value = 12;
    game.show_score();
  });
}

void game_over(benchmark::State& state) {
  field_frames(state, [](Game& game) { game.game_over(); });
}

// ---- parts of a frame, each drawn on the floor frame, to know where the time goes ----

void tilted_mower(benchmark::State& state) {
  field_frames(state, [](Game& game) { TurnedImage(game.mower->images.front(), 30).draw(screen, 60, 605); });
}

void quarter_turned_arrow(benchmark::State& state) {
  field_frames(state, [](Game& game) {
    TurnedImage(game.arrow_group.snapshot().front()->images.front(), 90).draw(screen, 0, 300);
  });
}

void load_arrow_frames(benchmark::State& state) {
  const ArtDoor art(screen);
  for (auto _ : state) benchmark::DoNotOptimize(art.frames(Arrow::frames_folder, Arrow::frame_count));
}

// ---- 6. pacing: the real clock, and the spinning one it replaced ----

// The game's clock as it was before its waits slept to the deadline: it
// slept with SDL_Delay to 2 ms before the deadline and spun the rest. Kept
// here only to be measured beside the real one, in the same run.
class SpinningClock final : public Clock {
 public:
  std::uint64_t ticks() override { return SDL_GetTicks64(); }
  double now() override { return static_cast<double>(SDL_GetPerformanceCounter() - start_) / counts_per_ms_; }
  void sleep_until(double moment) override {
    constexpr double spin_margin = 2.0;
    for (double left = moment - now(); left > 0; left = moment - now()) {
      if (left > spin_margin) SDL_Delay(static_cast<Uint32>(left - spin_margin));
    }
  }

 private:
  Uint64 start_ = SDL_GetPerformanceCounter();
  double counts_per_ms_ = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
};

// Keeps every core of the machine busy while it lives, at the same priority
// as the game: the load a machine building something in the background puts
// on a game.
class CoreLoad {
 public:
  CoreLoad() {
    for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i) {
      burners_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
    }
  }
  ~CoreLoad() {
    stop_ = true;
    for (auto& burner : burners_) burner.join();
  }
  CoreLoad(const CoreLoad&) = delete;
  CoreLoad& operator=(const CoreLoad&) = delete;

 private:
  std::atomic<bool> stop_ = false;
  std::vector<std::thread> burners_;
};

void write_column(const std::string& name, const std::vector<double>& values) {
  if (options.data_dir.empty()) return;
  std::ofstream file(std::filesystem::path(options.data_dir) / name);
  for (const double value : values) file << value << '\n';
}

enum class Pacer { spinning, sleeping };
enum class Load { idle, busy };

// The limiter alone, a few seconds of periods at one rate, on the real
// clock or the spinning one, on a quiet machine or a busy one.
void pacing(benchmark::State& state, Pacer pacer, Load load) {
  const std::int64_t fps = state.range(0);
  const int frames = frames_for(bench::pacing_frames(fps), 5);
  bench::PacingRun run;
  for (auto _ : state) {
    SpinningClock spinning;
    SystemClock sleeping;
    std::optional<CoreLoad> busy;
    if (load == Load::busy) busy.emplace();
    run = bench::run_limiter(pacer == Pacer::spinning ? static_cast<Clock&>(spinning) : sleeping, fps, frames);
  }
  const bench::Spread spread = bench::spread_of(run.periods);
  state.counters["median_ms"] = spread.median;
  state.counters["p99_ms"] = spread.p99;
  state.counters["shortest_ms"] = spread.shortest;
  state.counters["longest_ms"] = spread.longest;
  state.counters["rule_ms"] = bench::rule_ms(fps);
  state.counters["cpu_ms_per_frame"] = run.cpu_ms_per_frame;
  const std::string kind = std::string(pacer == Pacer::spinning ? "spinning" : "sleeping") +
                           (load == Load::busy ? "-busy" : "");
  write_column("pacing-" + kind + "-" + std::to_string(fps) + ".txt", run.periods);
}

// ---- 7. memory over many busy frames ----

// Read as the soak test reads it (resident_memory.h): the allocator hands
// back the free pages it keeps first, so that what grows is what the game
// holds. Its budget: a growth of at most a MiB either way over the run.
constexpr double memory_budget_kib = 1024;

void memory(benchmark::State& state) {
  const int frames = frames_for(100'000, 200);
  std::vector<double> samples;
  for (auto _ : state) {
    bench::BenchGame setup(screen);
    bench::BusyScene scene(setup.game, 1);
    const long start = resident_memory().bytes;
    long settled = start;  // after the first thousand frames
    for (int i = 1; i <= frames; ++i) {
      scene.frame();
      shown();
      // The clock's record of waits would grow with every frame and count
      // against the game's memory.
      setup.clock.sleeps.clear();
      if (i % 1000 == 0) {
        const long now = resident_memory().bytes;
        samples.push_back(static_cast<double>(now - start) / 1024.0);
        if (i == 1000) settled = now;
      }
    }
    const long end = resident_memory().bytes;
    state.counters["frames"] = frames;
    state.counters["rss_start_MiB"] = static_cast<double>(start) / (1 << 20);
    state.counters["rss_end_MiB"] = static_cast<double>(end) / (1 << 20);
    state.counters["rss_growth_KiB"] = static_cast<double>(end - start) / 1024.0;
    state.counters["rss_growth_after_1000_KiB"] = static_cast<double>(end - settled) / 1024.0;
    state.counters["budget_KiB"] = memory_budget_kib;
  }
  write_column("memory.txt", samples);
  if (const ResidentMemory reading = resident_memory(); !reading.unreadable_because.empty()) {
    state.SkipWithError(reading.unreadable_because.c_str());
  }
}

// ---- the scenes, each named once, with its budget where it has one ----

// A frame's budget against the floor's frame of the same run: at most
// `times_floor` times the floor, and `plus_ms` more.
struct Budget {
  double times_floor = 1;
  double plus_ms = 0;
  [[nodiscard]] double target_ms(double floor_ms) const { return times_floor * floor_ms + plus_ms; }
};

// Every scene, in the order the summary and the plot give them (the floor
// first: the others are weighed against it). The reward frame times its
// own frame alone, over a fixed number of frames.
struct Scene {
  const char* name;
  void (*function)(benchmark::State&);
  std::optional<Budget> budget = std::nullopt;
  bool timed_by_hand = false;
};
const std::array scenes{
    Scene{"floor", floor_frame},
    Scene{"start_up_scene", start_up_scene, Budget{.times_floor = 1.2}},
    Scene{"busy_scene", busy_scene, Budget{.times_floor = 1.5}},
    Scene{"replayed_game", replayed_game},
    Scene{"reward_frame", reward_frame, Budget{.plus_ms = 1}, true},
    Scene{"text/show_score", show_score},
    Scene{"text/game_over", game_over},
    Scene{"parts/tilted_mower", tilted_mower},
    Scene{"parts/quarter_turned_arrow", quarter_turned_arrow},
    Scene{"parts/load_arrow_frames", load_arrow_frames},
    Scene{"parts/first_frame", first_frame},
};

// A scene's place in the table (past its end: not a scene).
std::size_t place_of(const std::string& name) {
  return static_cast<std::size_t>(
      std::ranges::find_if(scenes, [&](const Scene& each) { return name == each.name; }) - scenes.begin());
}

std::optional<Budget> budget_of(const std::string& name) {
  const std::size_t place = place_of(name);
  return place < scenes.size() ? scenes.at(place).budget : std::nullopt;
}

// ---- the summary: every figure as ms and as a ratio to the floor ----

// A benchmark that gave up with SkipWithError: Google Benchmark 1.7
// (Debian 12) flags it error_occurred, 1.8 and later (Debian 13) skipped.
template <typename BenchmarkRun>
bool gave_up(const BenchmarkRun& run) {
  if constexpr (requires { run.skipped; }) {
    return static_cast<int>(run.skipped) != 0;
  } else {
    return run.error_occurred;
  }
}

class SummaryReporter final : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal, as Google Benchmark's own reporter does.
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (gave_up(run)) {
        failed_ = true;
        continue;
      }
      // With repetitions, the median stands for the benchmark, and the
      // shortest repetition is kept beside it.
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      const std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      const double ms = run.GetAdjustedRealTime() * to_ms(run.time_unit);
      if (aggregate && run.aggregate_name == "min") {
        figures_[name].shortest_ms = ms;
        continue;
      }
      if (aggregate && run.aggregate_name != "median") continue;
      if (!aggregate && medians_.contains(name)) continue;
      Figure& figure = figures_[name];
      figure.ms = ms;
      if (!aggregate) figure.shortest_ms = ms;
      for (const auto& [key, counter] : run.counters) figure.counters[key] = counter.value;
      if (aggregate) medians_[name] = true;
      order_.erase(std::remove(order_.begin(), order_.end(), name), order_.end());
      order_.push_back(name);
    }
    ConsoleReporter::ReportRuns(reports);
  }

  [[nodiscard]] bool failed() const { return failed_; }

  void write(const std::string& path, const std::string& renderer) const {
    std::ofstream file(path);
    const auto floor = figures_.find("floor");
    const double floor_ms = floor != figures_.end() ? floor->second.ms : 0;
    const double floor_shortest = floor != figures_.end() ? floor->second.shortest_ms : 0;
    const auto ratio = [](double ms, double base) { return base > 0 ? ms / base : 0; };
    file << "# renderer " << renderer << ", " << std::thread::hardware_concurrency() << " cores\n";
    file << "# name\tmedian_ms\tratio_to_floor\tshortest_ms\tratio_to_shortest_floor\ttarget_ms\n";
    // The scenes in the table's order, whatever order they ran in; then the rest.
    std::vector<std::string> order;
    for (const Scene& scene : scenes) {
      if (std::ranges::find(order_, scene.name) != order_.end()) order.emplace_back(scene.name);
    }
    for (const auto& name : order_) {
      if (place_of(name) == scenes.size()) order.push_back(name);
    }
    for (const auto& name : order) {
      const Figure& figure = figures_.at(name);
      const auto budget = budget_of(name);
      file << name << '\t' << figure.ms << '\t' << ratio(figure.ms, floor_ms) << '\t' << figure.shortest_ms << '\t'
           << ratio(figure.shortest_ms, floor_shortest) << '\t'
           << (budget ? std::to_string(budget->target_ms(floor_ms)) : std::string("-")) << '\n';
      for (const auto& [key, value] : figure.counters) file << name << ':' << key << '\t' << value << "\t-\n";
    }
  }

 private:
  struct Figure {
    double ms = 0;
    double shortest_ms = 0;
    std::map<std::string, double> counters;
  };
  static double to_ms(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-6;
      case benchmark::kMicrosecond: return 1e-3;
      case benchmark::kMillisecond: return 1;
      case benchmark::kSecond: return 1e3;
    }
    return 1;
  }
  std::map<std::string, Figure> figures_;
  std::map<std::string, bool> medians_;
  std::vector<std::string> order_;
  bool failed_ = false;
};

void register_benchmarks() {
  const auto shortest = [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); };
  for (const Scene& scene : scenes) {
    auto* registered = benchmark::RegisterBenchmark(scene.name, scene.function)
                           ->Unit(benchmark::kMicrosecond)
                           ->ComputeStatistics("min", shortest);
    if (scene.timed_by_hand) {
      registered->UseManualTime()->Iterations(options.smoke ? 1 : 300);
    } else {
      registered->UseRealTime();
      if (options.smoke) registered->Iterations(1);
    }
  }
  if (options.only_scenes) return;
  for (const Load load : {Load::idle, Load::busy}) {
    for (const Pacer pacer : {Pacer::spinning, Pacer::sleeping}) {
      const std::string name = std::string("pacing/") + (pacer == Pacer::spinning ? "spinning" : "sleeping") + "/" +
                               (load == Load::busy ? "busy" : "idle");
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { pacing(state, pacer, load); })
          ->Arg(60)
          ->Arg(260)
          ->Arg(510)
          ->Arg(1010)
          ->ArgName("fps")
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(1)
          ->Repetitions(1);
    }
  }
  benchmark::RegisterBenchmark("memory/busy_frames", memory)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(1);
}

// Takes this program's own arguments out of argv, leaving Google Benchmark's.
void parse_options(int& argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto value_of = [&](std::string_view prefix) { return std::string(argument.substr(prefix.size())); };
    if (argument == "--smoke") {
      options.smoke = true;
    } else if (argument == "--only-scenes") {
      options.only_scenes = true;
    } else if (argument.starts_with("--video=")) {
      options.video = value_of("--video=");
    } else if (argument.starts_with("--renderer=")) {
      options.renderer = value_of("--renderer=");
      options.renderer_given = true;
    } else if (argument.starts_with("--density=")) {
      options.density = std::stoi(value_of("--density="));
    } else if (argument == "--in-points") {
      options.in_points = true;
    } else if (argument.starts_with("--summary=")) {
      options.summary = value_of("--summary=");
    } else if (argument.starts_with("--data-dir=")) {
      options.data_dir = value_of("--data-dir=");
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  if (!options.renderer_given) options.renderer = options.video == "dummy" ? "software" : "default";
}

int run(int argc, char** argv) {
  // Relative paths are taken before moving beside the Assets.
  for (std::string* path : {&options.summary, &options.data_dir}) {
    if (!path->empty()) *path = std::filesystem::absolute(*path).string();
  }
  const std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), &SDL_free);
  if (base) std::filesystem::current_path(base.get());

  SDL_SetHint(SDL_HINT_VIDEODRIVER, options.video.c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0 || TTF_Init() != 0) {
    std::cerr << "cannot start SDL: " << SDL_GetError() << '\n';
    return 1;
  }
  int status = 0;
  {
    const int size = options.in_points ? 1 : options.density;
    const WindowPtr window(SDL_CreateWindow("Mowlark benchmark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            Game::WIDTH * size, Game::HEIGHT * size,
                                            options.in_points ? SDL_WINDOW_ALLOW_HIGHDPI : 0));
    if (!window) {
      std::cerr << "cannot make a window: " << SDL_GetError() << '\n';
      return 1;
    }
    RendererPtr renderer;
    if (options.renderer == "shared-memory") {
      shared = SharedMemoryScreen::open(window.get());
      if (!shared) {
        std::cerr << "no memory shared with a Wayland compositor\n";
        return 1;
      }
      screen = shared->renderer();
    } else {
      const Uint32 flags = options.renderer == "software" ? SDL_RENDERER_SOFTWARE : 0;
      renderer.reset(SDL_CreateRenderer(window.get(), -1, flags));
      if (!renderer) {
        std::cerr << "cannot make a renderer: " << SDL_GetError() << '\n';
        return 1;
      }
      screen = renderer.get();
      if (SDL_RenderSetLogicalSize(screen, Game::WIDTH, Game::HEIGHT) != 0) {
        std::cerr << "cannot draw in logical pixels: " << SDL_GetError() << '\n';
        return 1;
      }
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(screen, &info);
    int output_width = 0;
    SDL_GetRendererOutputSize(screen, &output_width, nullptr);
    const std::string renderer_name = std::string(SDL_GetCurrentVideoDriver()) + "/" + info.name +
                                      (shared ? " in shared memory" : "") + " at " +
                                      std::to_string(output_width / Game::WIDTH) + " x";
    benchmark::AddCustomContext("renderer", renderer_name);
    benchmark::AddCustomContext("cores", std::to_string(std::thread::hardware_concurrency()));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    register_benchmarks();
    SummaryReporter reporter;
    if (benchmark::RunSpecifiedBenchmarks(&reporter) == 0 || reporter.failed()) status = 1;
    if (!options.summary.empty()) reporter.write(options.summary, renderer_name);
    benchmark::Shutdown();
    shared.reset();  // before its window
  }
  TTF_Quit();
  SDL_Quit();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  parse_options(argc, argv);
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "game_bench: " << error.what() << '\n';
    return 1;
  }
}
