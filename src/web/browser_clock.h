// The browser's clock. A page cannot block, and every yield to the browser
// costs at least 4 ms, which at a high frame rate is longer than a frame. So
// in the browser the game keeps a time of its own: it flows with real time
// only while a frame runs, and a wait never blocks but moves it on to the
// moment waited for. The front end runs the frames that are due by the real
// time and lets the browser show the last one, so frames, movement, the
// release timer and the difficulty advance at the frame limiter's rate
// whatever the browser's refresh.
#pragma once

#include <cstdint>
#include <functional>

#include "clock.h"

class BrowserClock final : public Clock {
 public:
  // Reads the real time in milliseconds; only its differences matter.
  using RealTime = std::function<double()>;

  // After a stall the game owes at most this much time: a late frame is late,
  // not the start of a burst.
  static constexpr double most_owed = 100;
  // The longest a browser tick runs frames back to back, so that a game whose
  // frames cost more than their period still lets the page draw.
  static constexpr double most_per_tick = 12;

  explicit BrowserClock(RealTime real_time);

  std::uint64_t ticks() override;
  double now() override;
  void sleep_until(double moment) override;

  // One browser tick: runs `frame` while the game's time has not passed the
  // real time, until it returns false (the game has ended). Returns false
  // once the game has ended and real time has caught up with its last wait.
  bool run_due_frames(const std::function<bool()>& frame);

  // Read by a running frame: false when another frame will follow it in the
  // same tick, so that the page will never show it. It judges by the frame
  // before (its length in the game's time and its real cost); the first
  // frame, and any after one that ended the game, will show. When the guess
  // is wrong the page shows the last frame drawn, a frame earlier.
  [[nodiscard]] bool frame_will_show() const { return will_show_; }

  // While the page is hidden the game holds still, owing nothing for the
  // time it was away.
  void hide();
  void show();

 private:
  double real();
  // True when the game's time has not passed the real time.
  bool due();

  RealTime real_time_;
  double origin_;
  double game_ = 0;          // the game's time between frames
  double frame_start_ = 0;   // the real time the running frame started at
  bool in_frame_ = false;
  bool ended_ = false;
  double hidden_at_ = 0;
  bool hidden_ = false;
  bool will_show_ = true;
  double last_length_ = -1;  // the last frame's length in the game's time; -1 before the first
  double last_cost_ = 0;     // and its real time
};
