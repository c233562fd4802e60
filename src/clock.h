// Time for the game: the clock it reads, the frame limiter that paces it, and
// the real clock with its frugal waits.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

// The game's sense of time: the media layer's millisecond tick count for the
// release timer, and a finer reading in milliseconds for pacing and pauses.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t ticks() = 0;
  virtual double now() = 0;
  // Returns at once when `moment` (in the units of now()) has passed.
  virtual void sleep_until(double moment) = 0;
};

// Paces frames: each tick returns once 1000 / fps whole milliseconds have
// passed since the previous tick returned.
class FrameLimiter {
 public:
  explicit FrameLimiter(Clock& time) : time_(time), last_return_(time.now()) {}
  void tick(std::int64_t fps);

 private:
  Clock& time_;
  double last_return_;
};

// How long before a deadline a wait stops sleeping and spins. A sleep wakes
// late by however long the system takes, so the margin follows the lateness
// actually seen: a high percentile of the last few hundred wake-ups, so that
// all but the rarest of them still leave time to spin to the deadline. It is
// never less than a floor, and never more than a cap, because on a loaded
// machine the late wake-ups come from the scheduler, and spinning longer only
// burns the core without making frames any more punctual.
class WakeMargin {
 public:
  static constexpr double floor_ms = 0.05;
  static constexpr double cap_ms = 0.5;
  static constexpr std::size_t window = 256;
  static constexpr double percentile = 0.99;

  [[nodiscard]] double ms() const { return margin_; }
  void observe(double lateness_ms);

 private:
  std::array<double, window> seen_{};
  std::size_t count_ = 0;  // wake-ups observed, of which the last `window` are kept
  double margin_ = cap_ms;  // nothing seen yet: the most a wait may spin
};

// What a precise wait needs of the system: a steady reading and a sleep that
// may wake late but never early.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual double now() = 0;
  virtual void sleep_to(double moment) = 0;
};

// Sleeps most of a wait and spins only its last margin, learning the margin
// from how late each sleep woke.
class PreciseWait {
 public:
  explicit PreciseWait(Timer& timer) : timer_(timer) {}
  void until(double moment);
  [[nodiscard]] double margin_ms() const { return margin_.ms(); }

 private:
  Timer& timer_;
  WakeMargin margin_;
};

// The system's steady clock, in milliseconds since it was made, and its
// sleep to an absolute moment.
class SteadyTimer final : public Timer {
 public:
  SteadyTimer();
  double now() override;
  void sleep_to(double moment) override;

 private:
  std::chrono::steady_clock::time_point start_;
};

// The real clock: SDL's ticks, and the steady clock's readings and waits.
class SystemClock final : public Clock {
 public:
  std::uint64_t ticks() override;
  double now() override { return timer_.now(); }
  void sleep_until(double moment) override { wait_.until(moment); }

 private:
  SteadyTimer timer_;
  PreciseWait wait_{timer_};
};
