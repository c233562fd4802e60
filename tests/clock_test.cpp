#include "clock.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "fake_clock.h"

namespace {

constexpr double reading = 0.001;  // what reading the fake system's time takes, in ms

// A system whose sleeps wake late by scripted amounts (then by `usual`),
// and whose every reading moves time on by a microsecond.
class LateTimer final : public Timer {
 public:
  explicit LateTimer(double usual_ms) : usual_(usual_ms) {}
  double now() override { return moment_ += reading; }
  void sleep_to(double moment) override {
    double late = usual_;
    if (!lateness.empty()) {
      late = lateness.front();
      lateness.pop_front();
    }
    asked.push_back(moment);
    moment_ = moment + late;
  }

  std::deque<double> lateness;
  std::vector<double> asked;  // where each sleep was asked to end

 private:
  double usual_;
  double moment_ = 0;
};

// Waits `count` frames of 16 ms, each from where the last one ended.
void wait_frames(PreciseWait& wait, Timer& timer, int count) {
  for (int i = 0; i < count; ++i) wait.until(timer.now() + 16);
}

TEST(WakeMargin, StartsAtItsCapThenFollowsAHighPercentileOfWhatItSaw) {
  WakeMargin margin;
  EXPECT_DOUBLE_EQ(margin.ms(), WakeMargin::cap_ms) << "no wake-up seen yet";
  margin.observe(0.4);
  for (int i = 0; i < 98; ++i) margin.observe(0.1);
  EXPECT_DOUBLE_EQ(margin.ms(), 0.4) << "one wake-up in 99 this late sets the margin";
  margin.observe(0.1);
  EXPECT_DOUBLE_EQ(margin.ms(), 0.1) << "one in 100 is the rare one that may come late";
}

TEST(WakeMargin, StaysBetweenItsFloorAndItsCap) {
  struct Case {
    double lateness, margin;
  };
  for (const auto& c : {Case{0.0, WakeMargin::floor_ms}, Case{-1.0, WakeMargin::floor_ms},
                        Case{0.2, 0.2}, Case{7.0, WakeMargin::cap_ms}}) {
    WakeMargin margin;
    for (std::size_t i = 0; i < WakeMargin::window; ++i) margin.observe(c.lateness);
    EXPECT_DOUBLE_EQ(margin.ms(), c.margin) << c.lateness;
  }
}

TEST(WakeMargin, ForgetsWhatLiesBeyondItsWindow) {
  WakeMargin margin;
  for (int i = 0; i < 50; ++i) margin.observe(0.45);  // a busy spell
  for (std::size_t i = 0; i < WakeMargin::window - 3; ++i) margin.observe(0.08);
  EXPECT_DOUBLE_EQ(margin.ms(), 0.45) << "three wake-ups of the spell are still in the window";
  margin.observe(0.08);
  EXPECT_DOUBLE_EQ(margin.ms(), 0.08) << "two in the window are the rare ones";
}

TEST(PreciseWait, NeverReturnsEarlyAndLearnsItsMarginFromHowLateItWoke) {
  LateTimer timer(0.07);
  PreciseWait wait(timer);
  for (int i = 0; i < 300; ++i) {
    const double deadline = timer.now() + 16;
    wait.until(deadline);
    EXPECT_GE(timer.now(), deadline);
  }
  EXPECT_NEAR(wait.margin_ms(), 0.07, 2 * reading) << "an idle machine: a small margin";
  const double start = timer.now();
  wait.until(start + 16);
  EXPECT_NEAR(timer.asked.back(), start + 16 - 0.07, 2 * reading) << "sleeps to its margin before the deadline";

  // A loaded machine wakes late by milliseconds: the margin grows to its cap
  // and no further, and the late frames are simply late.
  timer.lateness.assign(300, 3.0);
  wait_frames(wait, timer, 300);
  EXPECT_DOUBLE_EQ(wait.margin_ms(), WakeMargin::cap_ms);
  // Quiet again: within a window the margin is back to what the machine needs.
  wait_frames(wait, timer, static_cast<int>(WakeMargin::window));
  EXPECT_NEAR(wait.margin_ms(), 0.07, 2 * reading);
}

TEST(PreciseWait, DoesNotSleepWhenLessThanTheMarginIsLeft) {
  LateTimer timer(0.0);
  PreciseWait wait(timer);
  wait.until(timer.now() + WakeMargin::cap_ms / 2);
  wait.until(timer.now() - 5);  // already past
  EXPECT_TRUE(timer.asked.empty());
}

TEST(SystemClock, NeverReturnsBeforeTheMomentItWasGiven) {
  SystemClock real;
  for (const double wait : {0.0, 0.3, 1.0, 2.5}) {
    const double moment = real.now() + wait;
    real.sleep_until(moment);
    EXPECT_GE(real.now(), moment) << wait;
  }
}

TEST(FrameLimiter, WaitsTheTruncatedPeriodSinceItsLastReturn) {
  struct Case {
    std::int64_t fps;
    double period;
  };
  for (const auto& c : {Case{60, 16}, Case{70, 14}, Case{100, 10}, Case{1000, 1}, Case{1010, 0}}) {
    FakeClock time;
    FrameLimiter limiter(time);
    time.advance(3);  // work done this frame
    limiter.tick(c.fps);
    EXPECT_DOUBLE_EQ(time.now(), c.period > 3 ? c.period : 3) << c.fps;
    time.advance(c.period + 5);  // a slow frame: no wait at all
    const double before = time.now();
    limiter.tick(c.fps);
    EXPECT_DOUBLE_EQ(time.now(), before) << c.fps;
  }
}

}  // namespace
