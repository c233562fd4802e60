#include "browser_clock.h"

#include <utility>

BrowserClock::BrowserClock(RealTime real_time) : real_time_(std::move(real_time)), origin_(real_time_()) {}

std::uint64_t BrowserClock::ticks() { return static_cast<std::uint64_t>(now()); }

double BrowserClock::now() { return in_frame_ ? game_ + (real() - frame_start_) : game_; }

void BrowserClock::sleep_until(double moment) {
  if (moment <= now()) return;
  game_ = moment;
  frame_start_ = real();
}

bool BrowserClock::run_due_frames(const std::function<bool()>& frame) {
  const double owed = real() - game_;
  if (owed > most_owed) origin_ += owed - most_owed;
  const double tick_start = real();
  while (!ended_ && due() && real() - tick_start < most_per_tick) {
    in_frame_ = true;
    frame_start_ = real();
    ended_ = !frame();
    game_ = now();
    in_frame_ = false;
  }
  // An ended game's last wait still runs out before the page says so.
  return !(ended_ && due());
}

void BrowserClock::hide() {
  if (hidden_) return;
  hidden_at_ = real_time_();
  hidden_ = true;
}

void BrowserClock::show() {
  if (!hidden_) return;
  origin_ += real_time_() - hidden_at_;
  hidden_ = false;
}

double BrowserClock::real() { return (hidden_ ? hidden_at_ : real_time_()) - origin_; }

bool BrowserClock::due() { return game_ <= real(); }
