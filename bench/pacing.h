// The frame limiter alone on a clock: the periods between two of its own
// returns, which its rule bounds from below, and the CPU time its waits cost
// the pacing thread. The benchmarks and the pacing probe share it; the probe
// needs no benchmark library, so it also builds for Windows.
#pragma once

#include <cstdint>
#include <vector>

#include "clock.h"

namespace bench {

// A clock that passes every call on to another and remembers the last
// reading it gave: after FrameLimiter::tick() returns, that is the moment the
// limiter took as its return, the one its rule counts from.
class WatchedClock final : public Clock {
 public:
  explicit WatchedClock(Clock& inner) : inner_(inner) {}
  std::uint64_t ticks() override { return inner_.ticks(); }
  double now() override { return last_reading_ = inner_.now(); }
  void sleep_until(double moment) override { inner_.sleep_until(moment); }
  [[nodiscard]] double last_reading() const { return last_reading_; }

 private:
  Clock& inner_;
  double last_reading_ = 0;
};

struct Spread {
  double median = 0;
  double p99 = 0;
  double shortest = 0;
  double longest = 0;
};

Spread spread_of(std::vector<double> values);

// The rule's period at `fps`, in whole ms, as the limiter keeps it.
double rule_ms(std::int64_t fps);

// Frames enough for a few seconds at `fps`: at least 300, at most 3,000.
int pacing_frames(std::int64_t fps);

struct PacingRun {
  std::vector<double> periods;  // ms
  double cpu_ms_per_frame = 0;
};

// Ticks a fresh limiter on `clock` at `fps`, `frames` times.
PacingRun run_limiter(Clock& clock, std::int64_t fps, int frames);

}  // namespace bench
