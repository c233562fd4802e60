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
    const double started = frame_start_;  // frame_start_ moves on at a wait
    const double game_start = game_;
    // Judged as if this frame were the last one again: the next is due by
    // the time this one ends, and the tick has the time left to run it.
    const double end = started + last_cost_;
    const bool next_runs = last_length_ >= 0 && game_ + last_length_ <= end && end - tick_start < most_per_tick;
    will_show_ = !next_runs;
    ended_ = !frame();
    game_ = now();
    last_length_ = game_ - game_start;
    last_cost_ = real() - started;
    in_frame_ = false;
  }
  will_show_ = true;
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
