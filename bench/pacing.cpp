#include "pacing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "thread_cpu.h"

namespace bench {

Spread spread_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto at = [&](double fraction) {
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
  };
  return {at(0.5), at(0.99), values.front(), values.back()};
}

double rule_ms(std::int64_t fps) { return static_cast<double>(1000 / fps); }

int pacing_frames(std::int64_t fps) {
  const double rule = rule_ms(fps);
  return rule > 0 ? std::max(300, static_cast<int>(3000 / rule)) : 3000;
}

PacingRun run_limiter(Clock& clock, std::int64_t fps, int frames) {
  PacingRun run;
  run.periods.reserve(static_cast<std::size_t>(frames));
  WatchedClock time(clock);
  FrameLimiter limiter(time);
  limiter.tick(fps);  // the first period runs from the limiter's making
  double last = time.last_reading();
  const double cpu_start = thread_cpu_ms();
  for (int i = 0; i < frames; ++i) {
    limiter.tick(fps);
    run.periods.push_back(time.last_reading() - last);
    last = time.last_reading();
  }
  run.cpu_ms_per_frame = (thread_cpu_ms() - cpu_start) / frames;
  return run;
}

}  // namespace bench
