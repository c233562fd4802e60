// How the harness waits: every wait is for a state, with a deadline on one
// clock, and a pause between looks.
#pragma once

#include <chrono>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;
// The clock every deadline of the harness is measured on.
using WaitClock = std::chrono::steady_clock;

inline void sleep_for(Milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace e2e
