// The clock of every test front end: time moves only when the game waits,
// a wait being over at once, or when a test moves it on.
#pragma once

#include <cstdint>
#include <vector>

#include "clock.h"

class FakeClock final : public Clock {
 public:
  std::uint64_t ticks() override { return static_cast<std::uint64_t>(moment_); }
  double now() override { return moment_; }
  void sleep_until(double moment) override {
    if (moment <= moment_) return;
    sleeps.push_back(moment - moment_);
    moment_ = moment;
  }
  void advance(double ms) { moment_ += ms; }

  std::vector<double> sleeps;  // every wait the game asked for, in ms

 private:
  double moment_ = 0;
};
