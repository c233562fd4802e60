#include "clock.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "system_sleep.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// A hint to the processor that this thread is spinning.
void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

}  // namespace

void FrameLimiter::tick(std::int64_t fps) {
  const auto period = static_cast<double>(1000 / fps);
  time_.sleep_until(last_return_ + period);
  last_return_ = time_.now();
}

void WakeMargin::observe(double lateness_ms) {
  seen_[count_ % window] = std::max(lateness_ms, 0.0);
  ++count_;
  const std::size_t kept = std::min(count_, window);
  std::array<double, window> sorted = seen_;
  const auto rank = static_cast<std::size_t>(std::ceil(percentile * static_cast<double>(kept))) - 1;
  const auto at = sorted.begin() + static_cast<std::ptrdiff_t>(rank);
  std::nth_element(sorted.begin(), at, sorted.begin() + static_cast<std::ptrdiff_t>(kept));
  margin_ = std::clamp(*at, floor_ms, cap_ms);
}

void PreciseWait::until(double moment) {
  const double wake = moment - margin_.ms();
  if (timer_.now() < wake) {
    timer_.sleep_to(wake);
    margin_.observe(timer_.now() - wake);
  }
  while (timer_.now() < moment) spin_pause();
}

SteadyTimer::SteadyTimer() : start_(std::chrono::steady_clock::now()) { system_sleep::prefer_punctual_wakeups(); }

double SteadyTimer::now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
}

void SteadyTimer::sleep_to(double moment) {
  const auto offset = std::chrono::duration<double, std::milli>(moment);
  system_sleep::until(start_ + std::chrono::ceil<std::chrono::steady_clock::duration>(offset));
}

std::uint64_t SystemClock::ticks() { return SDL_GetTicks64(); }
