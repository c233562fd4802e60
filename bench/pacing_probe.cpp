// The frame limiter alone on the real clock, where there is no benchmark
// library (the Windows build, on Windows or under Wine): for each rate, a few
// seconds of periods between the limiter's own returns and the CPU time its
// waits cost, one row each, all in ms.
//
//   pacing_probe [--smoke] [FPS...]     (60 260 510 1010 when none is given)
//
// --smoke ticks five frames at each rate: the test suite does that so that
// the probe cannot rot.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "clock.h"
#include "pacing.h"

int main(int argc, char** argv) {
  bool smoke = false;
  std::vector<std::int64_t> rates;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--smoke") {
      smoke = true;
    } else if (const long long fps = std::atoll(argv[i]); fps > 0) {
      rates.push_back(fps);
    } else {
      std::fprintf(stderr, "usage: pacing_probe [--smoke] [FPS...]\n");
      return 2;
    }
  }
  if (rates.empty()) rates = {60, 260, 510, 1010};

  std::printf("fps\trule\tmedian\tp99\tshortest\tlongest\tcpu_per_frame\n");
  for (const std::int64_t fps : rates) {
    SystemClock clock;
    const bench::PacingRun run = bench::run_limiter(clock, fps, smoke ? 5 : bench::pacing_frames(fps));
    const bench::Spread spread = bench::spread_of(run.periods);
    std::printf("%lld\t%g\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\n", static_cast<long long>(fps), bench::rule_ms(fps),
                spread.median, spread.p99, spread.shortest, spread.longest, run.cpu_ms_per_frame);
  }
  return 0;
}
